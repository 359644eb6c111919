// SPDX-License-Identifier: MIT
#include "cli/toolbox_cli.h"

#include <cstdio>

#include "cli/commands.h"
#include "cli/job_launch.h"
#include "jobs/file_texts.h"
#include "log/log_bridge.h"

namespace rz::cli {

std::vector<std::string> WithLongOut(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  bool ended = false;
  for (const std::string& word : args) {
    if (word == "--") ended = true;
    words.push_back(!ended && word == "-o" ? "--out" : word);
  }
  return words;
}

bool ReadDiskNumber(const std::string& command, const ParsedArgs& parsed, int& disk, int& status) {
  if (!parsed.Has("disk")) {
    status = UsageError(command, "--disk N is needed");
    return false;
  }
  if (!ParseInt(parsed.Value("disk"), disk) || disk < 1) {
    status = UsageError(command, "--disk takes a disk number from 1: " + parsed.Value("disk"));
    return false;
  }
  return true;
}

int RunFileCommand(const std::string& command, const std::function<int(std::string& what)>& body) {
  TerminalReceiver receiver{TerminalSetup{}};
  int status = kExitFailed;
  std::string what;
  const JobResult result = RunOnWorker(receiver, [&] {
    status = body(what);
    // Flushed here, while the reason of a failed write is still known.
    if (!FlushStandardOutput(command) && status == kExitDone) status = kExitFailed;
    // Work that was complete when the signal came (every output in place) is done;
    // a body that only reads says kExitStopped itself when it was asked to stop.
    if (status == kExitDone) return JobOutcome::Done;
    return StopRequested() ? JobOutcome::Stopped : JobOutcome::Failed;
  });
  if (ExitStatusOf(result) > kExitFailed) {
    ReportJobFailure(command, result, what);
    return ExitStatusOf(result);
  }
  return status;
}

int ReportToolboxError(const std::string& command, const ToolboxError& error, const std::string& file) {
  const bool stopped = error.fault == ToolboxFault::WriteFailed && error.write.fault == SafeWriteFault::Stopped;
  if (stopped) return kExitStopped;
  std::fflush(stdout);
  std::fprintf(stderr, "%s %s: %s\n", kProgramName, command.c_str(), ToolboxErrorText(error, file).c_str());
  return kExitFailed;
}

int ReportChainDamage(const std::string& command, FileIO& file, const std::string& name) {
  DiskList list;
  const ToolboxError e = CheckChainOf(file, list);
  return e.ok() ? kExitDone : ReportToolboxError(command, e, name);
}

}  // namespace rz::cli
