// SPDX-License-Identifier: MIT
#include "cli/job_launch.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iterator>
#include <thread>

#include "cli/commands.h"
#include "log/log_bridge.h"
#include "jobs/transfer_report.h"

namespace rz::cli {

namespace {

// The signal that asked the running job to stop (0: none yet).
std::atomic<int> stopSignal{0};

// The first Ctrl-C, SIGTERM or SIGHUP: ask the job to stop. The handler resets itself
// (SA_RESETHAND), so a second one ends the program at once with the default action.
void OnStopSignal(int sig) {
  RequestStop();  // lock-free atomic stores: safe in a signal handler
  int none = 0;
  stopSignal.compare_exchange_strong(none, sig);
  static const char interrupt[] = "\nrudazezu2-cli: stopping (Ctrl-C again to quit at once)\n";
  static const char other[] = "\nrudazezu2-cli: stopping (the same signal again quits at once)\n";
  ssize_t ignored = sig == SIGINT ? ::write(STDERR_FILENO, interrupt, sizeof interrupt - 1)
                                  : ::write(STDERR_FILENO, other, sizeof other - 1);
  (void)ignored;
}

// The signals that stop a job cleanly: Ctrl-C, a polite kill, and the terminal going
// away all leave the port and the file closed by their owners.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Installs the handler for the life of one job and puts the old ones back.
class InterruptGuard {
 public:
  InterruptGuard() {
    static_assert(std::atomic<int>::is_always_lock_free);
    stopSignal.store(0);
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;  // no SA_RESTART: a blocked wait returns early
    for (size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &sa, &previous_[i]);
    // A program started with these signals blocked (some launchers do so) could not
    // be stopped at all: they are let through while the job runs, and one that is
    // already pending stops the job before it changes anything.
    sigset_t stops;
    sigemptyset(&stops);
    for (int sig : kStopSignals) sigaddset(&stops, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &stops, &previousMask_);
  }
  ~InterruptGuard() {
    ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    for (size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &previous_[i], nullptr);
  }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  struct sigaction previous_[std::size(kStopSignals)] {};
  sigset_t previousMask_ {};
};

// Puts the previous log target back when the job is over.
class TargetGuard {
 public:
  explicit TargetGuard(LogReceiver* target) : previous_(LogTarget()) { SetLogTarget(target); }
  ~TargetGuard() { SetLogTarget(previous_); }
  TargetGuard(const TargetGuard&) = delete;
  TargetGuard& operator=(const TargetGuard&) = delete;

 private:
  LogReceiver* previous_;
};

}  // namespace

JobResult RunOnWorker(TerminalReceiver& receiver, const std::function<JobOutcome()>& body) {
  JobResult result;
  {
    TargetGuard target(&receiver);
    ClearStop();
    InterruptGuard interrupt;
    std::thread worker([&] { result.outcome = body(); });
    worker.join();
    result.interrupted = StopRequested();
    result.signal = stopSignal.load();
  }
  receiver.Finish();
  ClearStop();
  return result;
}

JobResult RunJobFromTerminal(TerminalReceiver& receiver, const JobSettings& settings) {
  return RunOnWorker(receiver, [&settings] { return RunJob(settings); });
}

int ExitStatusOf(const JobResult& result) {
  if (result.outcome == JobOutcome::Done) return 0;
  if (result.outcome == JobOutcome::Stopped || result.interrupted)
    return 128 + (result.signal != 0 ? result.signal : SIGINT);
  return 1;
}

namespace {

const char* StopCause(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "Ctrl-C";
  }
}

}  // namespace

void ReportJobFailure(const std::string& command, const JobResult& result, const std::string& what) {
  const int status = ExitStatusOf(result);
  if (status == 0) return;
  std::fflush(stdout);
  if (status != 1) {
    std::fprintf(stderr, "rudazezu2-cli: %s stopped by %s (%s)\n", command.c_str(), StopCause(result.signal),
                 what.c_str());
  } else {
    std::fprintf(stderr, "rudazezu2-cli: %s did not complete (%s); see the log above\n",
                 command.c_str(), what.c_str());
    // The link error that ended it, if one did.
    const int code = LastLinkFailure();
    if (code != 0) std::fprintf(stderr, "rudazezu2-cli: link error %d: %s\n", code, LinkErrorWords(code));
    // What the line showed when it failed: the usual causes are the cable and the port.
    const std::string line = LastLineDiagnosis();
    if (!line.empty()) std::fprintf(stderr, "rudazezu2-cli: %s\n", line.c_str());
  }
  std::fflush(stderr);
}

}  // namespace rz::cli

namespace rz::cli {

JobSettings SettingsForLine(const LinkOptions& link, int mode) {
  JobSettings s;
  s.mode = mode;
  s.portIndex = link.port - 1;
  s.rateIndex = link.rate == 9600 ? 0 : 1;
  s.fast = link.fast;
  s.verbose = link.verbose;
  s.device = link.device;
  return s;
}

int CheckReportOption(const std::string& command, const JobSettings& settings) {
  const ReportTarget target = CheckReportTarget(settings);
  const std::string report = "--report " + settings.reportFile;
  switch (target.fault) {
    case ReportTargetFault::None: return -1;
    case ReportTargetFault::Folder: return UsageError(command, report + " is a folder; give a file name for the report");
    case ReportTargetFault::NotRegular:
      return UsageError(command, report + " is not a regular file (a device, a pipe or a socket); the report is "
                                          "written beside its file and renamed into place");
    case ReportTargetFault::Image:
      return UsageError(command, report + " is the image file " + target.file + "; the report would replace it");
    case ReportTargetFault::SplitFile:
      return UsageError(command, report + " is " + target.file + ", a file of the split batch; the report would "
                                          "replace it");
    case ReportTargetFault::Journal:
      return UsageError(command, report + " is " + target.file + ", the journal that lets a read resume; the "
                                          "report would replace it");
  }
  return -1;
}

}  // namespace rz::cli
