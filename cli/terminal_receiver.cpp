// SPDX-License-Identifier: MIT
#include "cli/terminal_receiver.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

namespace rz::cli {

namespace {

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool IsYes(const std::string& reply) {
  std::string r = Trim(reply);
  for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r == "y" || r == "yes" || r == "ok" || r == "はい";
}

}  // namespace

TerminalSetup DetectTerminal(bool assumeYes) {
  TerminalSetup s;
  s.outIsTerminal = ::isatty(STDOUT_FILENO) != 0;
  s.assumeYes = assumeYes;
  if (assumeYes) return s;
  int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty >= 0) {
    s.answerFd = tty;
    s.promptFd = s.outIsTerminal ? -1 : tty;
  } else if (::isatty(STDIN_FILENO)) {
    s.answerFd = STDIN_FILENO;
    s.promptFd = s.outIsTerminal ? -1 : STDERR_FILENO;
  }
  return s;
}

TerminalReceiver::TerminalReceiver(TerminalSetup setup) : setup_(setup) {
  ownsAnswerFd_ = setup_.answerFd > STDERR_FILENO;
}

TerminalReceiver::~TerminalReceiver() {
  if (ownsAnswerFd_) ::close(setup_.answerFd);
}

void TerminalReceiver::EmitLine(const std::string& line) {
  std::fputs(line.c_str(), setup_.out);
  std::fputc('\n', setup_.out);
  std::fflush(setup_.out);
}

void TerminalReceiver::EmitProgress(const std::string& line) {
  if (setup_.outIsTerminal) {
    // The cursor is at the start of a line here: a progress line before this one
    // has just been erased, or ended.
    std::fputs(line.c_str(), setup_.out);
    std::fflush(setup_.out);
    progressOnScreen_ = true;
  } else if (line != lastProgress_) {
    // Without a terminal a run of progress lines shows each different text once.
    EmitLine(line);
    lastProgress_ = line;
  }
}

// The progress line stays as it is and the next output starts on a line of its own.
void TerminalReceiver::LeaveProgressLine() {
  if (progressOnScreen_) {
    std::fputc('\n', setup_.out);
    std::fflush(setup_.out);
    progressOnScreen_ = false;
  }
}

void TerminalReceiver::Deliver(LogKind kind, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (progressFlag_) {
    // The next message with text replaces the progress line; one without text
    // leaves it in place.
    if (!text.empty() && progressOnScreen_) {
      std::fputs("\r\x1b[K", setup_.out);
      progressOnScreen_ = false;
    }
    LeaveProgressLine();
    progressFlag_ = false;
  }
  switch (kind) {
    case LogKind::Partial:
      pending_ += text;
      break;
    case LogKind::Progress: {
      std::string line = pending_ + text;
      pending_.clear();
      EmitProgress(line);
      progressFlag_ = true;
      break;
    }
    case LogKind::Line: {
      std::string line = pending_ + text;
      pending_.clear();
      EmitLine(line);
      lastLine_ = line;
      lastProgress_.clear();
      break;
    }
    case LogKind::JobEnd:
      break;
  }
}

Answer TerminalReceiver::ReadAnswer(bool& lineEnded) {
  std::string reply;
  lineEnded = false;
  for (;;) {
    if (StopRequested()) return Answer::Cancel;
    pollfd p{setup_.answerFd, POLLIN, 0};
    int r = ::poll(&p, 1, 200);  // wakes now and then to notice Ctrl-C
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return Answer::Cancel;
    if (r == 0) continue;
    char c = 0;
    ssize_t n = ::read(setup_.answerFd, &c, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Answer::Cancel;  // end of input: nobody to say OK
    if (c == '\n') {
      lineEnded = true;
      break;
    }
    reply += c;
  }
  return IsYes(reply) ? Answer::Ok : Answer::Cancel;
}

Answer TerminalReceiver::Ask(const std::string& text) {
  std::unique_lock<std::mutex> lock(mutex_);
  LeaveProgressLine();
  progressFlag_ = false;
  // AskUser shows the text just logged as a line; it is not repeated on stdout.
  const bool shownOnStdout = !lastLine_.empty() && text == lastLine_;
  if (!shownOnStdout) EmitLine(text);
  lastLine_.clear();

  if (setup_.assumeYes) {
    EmitLine("-> OK (--yes)");
    return Answer::Ok;
  }
  if (setup_.answerFd < 0) {
    EmitLine("-> Cancel (no terminal to ask on; pass --yes to answer OK)");
    return Answer::Cancel;
  }
  if (setup_.promptFd >= 0) {
    WriteAll(setup_.promptFd, text + "\n[y/N] ");
  } else {
    std::fputs("[y/N] ", setup_.out);
    std::fflush(setup_.out);
  }
  bool lineEnded = false;
  Answer answer = ReadAnswer(lineEnded);
  if (setup_.promptFd >= 0) {
    // The log on stdout gets the answer too, since the terminal's echo is not in it.
    EmitLine(answer == Answer::Ok ? "-> OK" : "-> Cancel");
  } else if (!lineEnded) {
    // Ctrl-C or the end of input left the cursor behind "[y/N] ".
    std::fputc('\n', setup_.out);
    EmitLine("-> Cancel");
  }
  return answer;
}

void TerminalReceiver::ShowError(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  LeaveProgressLine();
  progressFlag_ = false;
  std::fflush(setup_.out);
  std::fprintf(setup_.err, "rudazezu2-cli: %s\n", text.c_str());
  std::fflush(setup_.err);
}

void TerminalReceiver::JobEnded() {
  std::lock_guard<std::mutex> lock(mutex_);
  ended_ = true;
  endedCv_.notify_all();
}

void TerminalReceiver::Finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  LeaveProgressLine();
  progressFlag_ = false;
  if (!pending_.empty()) {
    EmitLine(pending_);
    pending_.clear();
  }
  std::fflush(setup_.out);
}

bool TerminalReceiver::jobEnded() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_;
}

void TerminalReceiver::WaitForJobEnd() const {
  std::unique_lock<std::mutex> lock(mutex_);
  endedCv_.wait(lock, [this] { return ended_; });
}

std::string TerminalReceiver::lastLine() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastLine_;
}

}  // namespace rz::cli
