// SPDX-License-Identifier: MIT
// A log receiver for tests: records every delivered text with its kind, answers
// OK/Cancel prompts from a script, and records error boxes and the end of the job.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "log/log_bridge.h"

namespace rz::test {

struct LogEntry {
  LogKind kind;
  std::string text;
};

class RecordingReceiver : public LogReceiver {
 public:
  // Installs itself as the log target; the previous target comes back on destruction.
  RecordingReceiver();
  ~RecordingReceiver() override;
  RecordingReceiver(const RecordingReceiver&) = delete;
  RecordingReceiver& operator=(const RecordingReceiver&) = delete;

  void Deliver(LogKind kind, const std::string& text) override;
  Answer Ask(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void JobEnded() override;
  bool AnswersAutomatically() const override;

  // Answers for the next prompts, in order; once used up every prompt gets
  // `fallback` (Cancel unless changed).
  void ScriptAnswers(std::vector<Answer> answers);
  void SetFallbackAnswer(Answer answer);
  // Whether the answers count as given in advance (as --yes gives them) rather than
  // by a person at the prompt; false unless changed.
  void SetAnswersAutomatically(bool automatic);

  std::vector<LogEntry> Entries() const;
  // The log as the user would have it: pieces joined, a line ended by "\n" and a
  // progress text by "\r".
  std::string Transcript() const;
  // The texts of the entries of kind Line and Progress, completed by any pieces that
  // went before them on the same line (without the ending character).
  std::vector<std::string> Lines() const;
  bool Contains(const std::string& piece) const;
  // How often `piece` occurs in the transcript.
  int Count(const std::string& piece) const;

  std::vector<std::string> Prompts() const;
  std::vector<std::string> ErrorBoxes() const;
  int JobEndCount() const;
  // Whether JobEnded arrived after every other delivery (the job's last act).
  bool JobEndWasLast() const;
  // Waits (without an upper bound that a test would rely on) until the job has ended.
  void WaitForJobEnd() const;

  void Clear();

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable ended_;
  LogReceiver* previous_ = nullptr;
  std::vector<LogEntry> entries_;
  std::deque<Answer> script_;
  Answer fallback_ = Answer::Cancel;
  bool automatic_ = false;
  std::vector<std::string> prompts_;
  std::vector<std::string> errorBoxes_;
  int jobEnds_ = 0;
  bool somethingAfterEnd_ = false;
};

}  // namespace rz::test
