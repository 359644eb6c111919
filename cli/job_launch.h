// SPDX-License-Identifier: MIT
// Runs a job's body on a worker thread while the main thread stays free to take
// Ctrl-C: the first one asks the job to stop cleanly, a second one ends the program.
#pragma once

#include <functional>
#include <string>

#include "cli/options.h"
#include "cli/terminal_receiver.h"
#include "jobs/job_runner.h"
#include "jobs/job_summary.h"

namespace rz::cli {

struct JobResult {
  JobOutcome outcome = JobOutcome::Failed;
  bool interrupted = false;  // a signal asked the job to stop
  int signal = 0;            // which one: SIGINT (Ctrl-C), SIGTERM or SIGHUP
};

// Installs `receiver` as the log target, runs `body` on a worker thread with the
// Ctrl-C handling in place (SIGTERM and SIGHUP are handled the same way), waits for
// it, and finishes the receiver's output.
JobResult RunOnWorker(TerminalReceiver& receiver, const std::function<JobOutcome()>& body);

// Runs the job runner with these settings (see RunOnWorker).
JobResult RunJobFromTerminal(TerminalReceiver& receiver, const JobSettings& settings);

// 0 done; 128 + the signal when stopped by one (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP);
// 1 otherwise.
int ExitStatusOf(const JobResult& result);

// The line on stderr after a job that did not do what was asked; `what` names the
// device and the file involved. A failure that a link error caused names it.
void ReportJobFailure(const std::string& command, const JobResult& result, const std::string& what);

}  // namespace rz::cli

namespace rz::cli {

// A job's settings with the line options filled in (port, rate, fast, verbose, device).
JobSettings SettingsForLine(const LinkOptions& link, int mode);

// --report of a disk job checked before anything is sent: -1 when its name can take
// the report, else the status of the usage error reported.
int CheckReportOption(const std::string& command, const JobSettings& settings);

}  // namespace rz::cli
