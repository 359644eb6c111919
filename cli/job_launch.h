// Runs a job's body on a worker thread while the main thread stays free to take
// Ctrl-C: the first one asks the job to stop cleanly, a second one ends the program.
#pragma once

#include <functional>
#include <string>

#include "cli/options.h"
#include "cli/terminal_receiver.h"
#include "jobs/job_runner.h"

namespace rz::cli {

struct JobResult {
  JobOutcome outcome = JobOutcome::Failed;
  bool interrupted = false;  // Ctrl-C asked the job to stop
};

// Installs `receiver` as the log target, runs `body` on a worker thread with the
// Ctrl-C handling in place, waits for it, and finishes the receiver's output.
JobResult RunOnWorker(TerminalReceiver& receiver, const std::function<JobOutcome()>& body);

// Runs the job runner with these settings (see RunOnWorker).
JobResult RunJobFromTerminal(TerminalReceiver& receiver, const JobSettings& settings);

// 0 done, 130 stopped by Ctrl-C, 1 otherwise.
int ExitStatusOf(const JobResult& result);

// The line on stderr after a job that did not do what was asked; `what` names the
// device and the file involved.
void ReportJobFailure(const std::string& command, const JobResult& result, const std::string& what);

}  // namespace rz::cli

namespace rz::cli {

// A job's settings with the line options filled in (port, rate, fast, verbose, device).
JobSettings SettingsForLine(const LinkOptions& link, int mode);

}  // namespace rz::cli
