// SPDX-License-Identifier: MIT
#include "support/recording_receiver.h"

namespace rz::test {

// Takes the place of the log target and stores what a job sends, so that a test can inspect it
// while the job runs on another thread. Deliveries and queries share one mutex, and queries return
// copies. JobEnded wakes WaitForJobEnd, and a text, prompt or error box arriving later sets the
// flag that JobEndWasLast checks.
RecordingReceiver::RecordingReceiver() : previous_(LogTarget()) { SetLogTarget(this); }

RecordingReceiver::~RecordingReceiver() {
  // A target installed after this one is left in place; nested receivers therefore need to go in
  // reverse order of creation.
  if (LogTarget() == this) SetLogTarget(previous_);
}

void RecordingReceiver::Deliver(LogKind kind, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back({kind, text});
  if (jobEnds_ > 0) somethingAfterEnd_ = true;
}

Answer RecordingReceiver::Ask(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  prompts_.push_back(text);
  if (jobEnds_ > 0) somethingAfterEnd_ = true;
  // The prompt has been recorded by now, whether its answer comes from the script or from the
  // fallback.
  if (script_.empty()) return fallback_;
  Answer a = script_.front();
  script_.pop_front();
  return a;
}

void RecordingReceiver::ShowError(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  errorBoxes_.push_back(text);
  if (jobEnds_ > 0) somethingAfterEnd_ = true;
}

void RecordingReceiver::JobEnded() {
  {
    // Counting under the lock keeps a waiter from missing the end between its check and its sleep;
    // notifying after the unlock lets it take the mutex straight away.
    std::lock_guard<std::mutex> lock(mutex_);
    ++jobEnds_;
  }
  ended_.notify_all();
}

bool RecordingReceiver::AnswersAutomatically() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return automatic_;
}

void RecordingReceiver::SetAnswersAutomatically(bool automatic) {
  std::lock_guard<std::mutex> lock(mutex_);
  automatic_ = automatic;
}

void RecordingReceiver::ScriptAnswers(std::vector<Answer> answers) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces whatever an earlier script had left instead of adding to it.
  script_.assign(answers.begin(), answers.end());
}

void RecordingReceiver::SetFallbackAnswer(Answer answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  fallback_ = answer;
}

std::vector<LogEntry> RecordingReceiver::Entries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_;
}

std::string RecordingReceiver::Transcript() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out;
  for (const auto& e : entries_) {
    out += e.text;
    if (e.kind == LogKind::Line) out += '\n';
    if (e.kind == LogKind::Progress) out += '\r';
  }
  return out;
}

std::vector<std::string> RecordingReceiver::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> lines;
  std::string current;
  for (const auto& e : entries_) {
    current += e.text;
    if (e.kind == LogKind::Line || e.kind == LogKind::Progress) {
      lines.push_back(current);
      current.clear();
    }
  }
  // Pieces with no ending yet still count as a last line.
  if (!current.empty()) lines.push_back(current);
  return lines;
}

bool RecordingReceiver::Contains(const std::string& piece) const {
  // No lock here: Transcript takes the mutex, which must not be locked twice by one thread.
  // Searching the joined text also finds a piece spread over several entries.
  return Transcript().find(piece) != std::string::npos;
}

int RecordingReceiver::Count(const std::string& piece) const {
  // An empty piece would be found at the same place forever, since the search advances by its
  // length.
  if (piece.empty()) return 0;
  const std::string t = Transcript();
  int n = 0;
  // Occurrences do not overlap: "aa" is counted twice in "aaaa".
  for (size_t at = t.find(piece); at != std::string::npos; at = t.find(piece, at + piece.size())) ++n;
  return n;
}

std::vector<std::string> RecordingReceiver::Prompts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return prompts_;
}

std::vector<std::string> RecordingReceiver::ErrorBoxes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return errorBoxes_;
}

int RecordingReceiver::JobEndCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobEnds_;
}

bool RecordingReceiver::JobEndWasLast() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A second JobEnded gives false as well, through the count and not the flag.
  return jobEnds_ == 1 && !somethingAfterEnd_;
}

void RecordingReceiver::WaitForJobEnd() const {
  std::unique_lock<std::mutex> lock(mutex_);
  ended_.wait(lock, [this] { return jobEnds_ > 0; });
}

// The fallback answer and the automatic setting survive. With the end count back at 0,
// WaitForJobEnd waits for the next job.
void RecordingReceiver::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
  script_.clear();
  prompts_.clear();
  errorBoxes_.clear();
  jobEnds_ = 0;
  somethingAfterEnd_ = false;
}

}  // namespace rz::test
