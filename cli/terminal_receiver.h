// SPDX-License-Identifier: MIT
// The log bridge's receiver for a terminal: complete lines as they come, pieces
// kept until their line completes, progress lines overwriting each other on a
// terminal, OK/Cancel prompts answered on the terminal (or by --yes), error boxes
// on stderr.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "log/log_bridge.h"

namespace rz::cli {

struct TerminalSetup {
  FILE* out = stdout;
  FILE* err = stderr;
  // stdout is a terminal: a progress line is redrawn in place ("\r", clear to end).
  bool outIsTerminal = false;
  // Answer OK to every prompt without asking.
  bool assumeYes = false;
  // Where answers are read from (a terminal), or -1 when there is none.
  int answerFd = -1;
  // Where a prompt is shown for that terminal when stdout is not it; -1: stdout.
  int promptFd = -1;
};

// How the program finds its terminal: stdout's kind, and /dev/tty (or stdin when it
// is a terminal) for answers. The descriptor opened for /dev/tty is owned by the
// receiver built from the setup.
TerminalSetup DetectTerminal(bool assumeYes);

class TerminalReceiver : public LogReceiver {
 public:
  explicit TerminalReceiver(TerminalSetup setup);
  ~TerminalReceiver() override;
  TerminalReceiver(const TerminalReceiver&) = delete;
  TerminalReceiver& operator=(const TerminalReceiver&) = delete;

  void Deliver(LogKind kind, const std::string& text) override;
  Answer Ask(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void JobEnded() override;
  // --yes answers every prompt OK without anyone seeing it.
  bool AnswersAutomatically() const override { return setup_.assumeYes; }

  // Ends whatever is left open on the screen: pending pieces become a line, a
  // progress line drawn in place gets its line end. Called once the job is over.
  void Finish();

  bool jobEnded() const;
  void WaitForJobEnd() const;
  // The last complete (non-progress) line shown.
  std::string lastLine() const;

 private:
  void EmitLine(const std::string& line);
  void EmitProgress(const std::string& line);
  void LeaveProgressLine();
  Answer ReadAnswer(bool& lineEnded);

  TerminalSetup setup_;
  bool ownsAnswerFd_ = false;
  mutable std::mutex mutex_;
  mutable std::condition_variable endedCv_;
  std::string pending_;
  bool progressFlag_ = false;     // the last line is a progress line
  bool progressOnScreen_ = false; // ...drawn in place, without its line end yet
  std::string lastProgress_;      // the last progress text printed as a plain line
  std::string lastLine_;
  bool ended_ = false;
};

}  // namespace rz::cli
