// SPDX-License-Identifier: MIT
#include "log/log_bridge.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "log/text_language.h"

namespace rz {

std::atomic<bool> verboseOn{false};

namespace {

// The bridge's own state: the receiver, the last text and the stop request.
std::atomic<LogReceiver*> logTarget{nullptr};
std::atomic<bool> stopRequested{false};
std::mutex logMutex;  // one job writes at a time; keeps tests and tools race-free
char logText[kLogTextSize] = {};
// A line has been started with pieces and not yet completed.
std::atomic<bool> lineOpen{false};
std::atomic<int> linkFailure{0};

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

void SetLogTarget(LogReceiver* target) {
  logTarget.store(target);
  lineOpen.store(false);  // a new receiver starts on a line of its own
}
LogReceiver* LogTarget() { return logTarget.load(); }

LogKind ClassifyLogText(std::string& text) {
  LogKind kind = LogKind::Partial;
  if (!text.empty() && text.back() == '\n') {
    kind = LogKind::Line;
    text.pop_back();
  } else if (!text.empty() && text.back() == '\r') {
    kind = LogKind::Progress;
    text.pop_back();
  }
  while (!text.empty() && IsControl(static_cast<unsigned char>(text.back()))) text.pop_back();
  return kind;
}

int LogPrint(const char* format, ...) {
  char buffer[kLogTextSize];
  va_list args;
  va_start(args, format);
  // The format as a whole is the text to translate: its conversions stay the same.
  int n = std::vsnprintf(buffer, sizeof buffer, Translate(format), args);
  va_end(args);
  if (n < 0) buffer[0] = '\0';
  std::string text(buffer);  // vsnprintf cuts an overlong text at the buffer's end
  LogKind kind = ClassifyLogText(text);
  std::lock_guard<std::mutex> lock(logMutex);
  std::memcpy(logText, text.c_str(), text.size() + 1);
  if (kind != LogKind::Partial) {
    lineOpen.store(false);
  } else if (!text.empty()) {
    lineOpen.store(true);
  }
  if (LogReceiver* target = logTarget.load()) target->Deliver(kind, text);
  return 0;
}

const char* LogText() { return logText; }

void EndOpenLine() {
  // A line cut short by a stop says so, so that no track's line is left without its
  // end ("Track  27:" alone).
  if (lineOpen.load()) LogPrint(StopRequested() ? " 中断.\n" : "\n");
}

Answer AskUser() {
  std::string text;
  {
    std::lock_guard<std::mutex> lock(logMutex);
    text = logText;
  }
  return AskUserText(text);
}

Answer AskUserText(const std::string& text) {
  if (StopRequested()) return Answer::Cancel;
  LogReceiver* target = logTarget.load();
  return target ? target->Ask(Translate(text)) : Answer::Cancel;
}

bool AnswersAutomatically() {
  LogReceiver* target = logTarget.load();
  return target != nullptr && target->AnswersAutomatically();
}

void ShowErrorBox(const std::string& text) {
  if (LogReceiver* target = logTarget.load()) target->ShowError(Translate(text));
}

void PostJobEnd() {
  lineOpen.store(false);  // the receiver ends what is left open when the job is over
  if (LogReceiver* target = logTarget.load()) target->JobEnded();
}

void RequestStop() { stopRequested.store(true); }
void ClearStop() { stopRequested.store(false); }
bool StopRequested() { return stopRequested.load(); }
const std::atomic<bool>* StopFlag() { return &stopRequested; }

namespace {
std::mutex diagnosisMutex;
std::string lineDiagnosis;
}  // namespace

void NoteLineDiagnosis(const std::string& text) {
  std::lock_guard<std::mutex> lock(diagnosisMutex);
  lineDiagnosis = text;
}

void ClearLineDiagnosis() {
  std::lock_guard<std::mutex> lock(diagnosisMutex);
  lineDiagnosis.clear();
}

std::string LastLineDiagnosis() {
  std::lock_guard<std::mutex> lock(diagnosisMutex);
  return lineDiagnosis;
}

void NoteLinkResult(int code) { linkFailure.store(code); }
void ClearLinkFailure() { linkFailure.store(0); }
int LastLinkFailure() { return linkFailure.load(); }

}  // namespace rz
