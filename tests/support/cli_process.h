// SPDX-License-Identifier: MIT
// Runs the rudazezu2-cli binary as a child process for tests: arguments, working
// folder, captured stdout and stderr, exit status; and a running child that a test can
// watch and interrupt. The child runs in a session of its own, so it has no
// controlling terminal (no /dev/tty) and its stdin is /dev/null.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rz::test {

struct CliResult {
  int exitCode = -1;   // -1 when the child ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

// Runs the CLI with `args` in `folder` (empty: the current one) and waits for it.
CliResult RunCli(const std::vector<std::string>& args, const std::string& folder = {});

// The same with the child's standard output going to `stdoutPath` (a file it makes
// or a device such as /dev/full) instead of being captured.
CliResult RunCliWithStdout(const std::vector<std::string>& args, const std::string& folder,
                           const std::string& stdoutPath);

class CliChild {
 public:
  // `stdoutPath`, when given, takes the child's standard output instead of a pipe.
  // `pendingSignal`, when not 0, is blocked in the child and sent to it before it
  // execs the program, so that the program starts with it pending.
  CliChild(const std::vector<std::string>& args, const std::string& folder = {},
           const std::string& stdoutPath = {}, int pendingSignal = 0);
  ~CliChild();  // kills a child still running and reaps it
  CliChild(const CliChild&) = delete;
  CliChild& operator=(const CliChild&) = delete;

  bool started() const { return pid_ > 0; }
  // Reads stdout until it contains `text`; false when the child's stdout ended first.
  bool WaitForOutput(const std::string& text);
  void Signal(int sig);
  // Reads the rest of both streams and reaps the child.
  CliResult Finish();

 private:
  bool Pump(bool block);
  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  CliResult result_;
};

// Runs the CLI with the signal `sig` already pending when it starts (blocked until
// the program lets it through): a signal that comes at the first moment, before the
// command has changed anything, without any race with the command's progress.
CliResult RunCliWithPendingSignal(const std::vector<std::string>& args, const std::string& folder, int sig);

// A temporary folder removed with its contents at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

// True when the program's output holds `part`.
inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace rz::test
