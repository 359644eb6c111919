#include "cli/job_launch.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "jobs/log_bridge.h"

namespace rz::cli {

namespace {

// The first Ctrl-C: ask the job to stop. The handler resets itself (SA_RESETHAND),
// so a second Ctrl-C ends the program at once with the default action.
void OnInterrupt(int) {
  RequestStop();  // a lock-free atomic store: safe in a signal handler
  static const char note[] = "\nrudazezu2-cli: stopping (Ctrl-C again to quit at once)\n";
  ssize_t ignored = ::write(STDERR_FILENO, note, sizeof note - 1);
  (void)ignored;
}

// Installs the handler for the life of one job and puts the old one back.
class InterruptGuard {
 public:
  InterruptGuard() {
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;  // no SA_RESTART: a blocked wait returns early
    ::sigaction(SIGINT, &sa, &previous_);
  }
  ~InterruptGuard() { ::sigaction(SIGINT, &previous_, nullptr); }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  struct sigaction previous_ {};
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
  if (result.outcome == JobOutcome::Stopped || result.interrupted) return 130;
  return 1;
}

void ReportJobFailure(const std::string& command, const JobResult& result, const std::string& what) {
  int status = ExitStatusOf(result);
  if (status == 0) return;
  std::fflush(stdout);
  if (status == 130)
    std::fprintf(stderr, "rudazezu2-cli: %s stopped by Ctrl-C (%s)\n", command.c_str(), what.c_str());
  else {
    std::fprintf(stderr, "rudazezu2-cli: %s did not complete (%s); see the log above\n",
                 command.c_str(), what.c_str());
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

}  // namespace rz::cli
