#include "cli/toolbox_cli.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cli/commands.h"
#include "jobs/file_texts.h"
#include "jobs/text_language.h"

namespace rz::cli {

namespace {

// Set from the signal handler: a lock-free atomic store is safe there.
std::atomic<bool> changeStop{false};

// The note the handler writes, translated before the handler is installed (the
// handler may only write it).
const char* stopNote = "";

void OnChangeStop(int) {
  changeStop.store(true);
  ssize_t ignored = ::write(STDERR_FILENO, stopNote, std::strlen(stopNote));
  (void)ignored;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[std::size(kStopSignals)];

}  // namespace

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

ChangeStopGuard::ChangeStopGuard() {
  static_assert(std::atomic<bool>::is_always_lock_free);
  changeStop.store(false);
  stopNote = Translate("\nrudazezu2-cli: 中止します (元のファイルはそのままです)\n");
  struct sigaction sa {};
  sa.sa_handler = OnChangeStop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  for (size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &sa, &previous[i]);
}

ChangeStopGuard::~ChangeStopGuard() {
  for (size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &previous[i], nullptr);
}

const std::atomic<bool>* ChangeStopGuard::flag() const { return &changeStop; }

int ReportToolboxError(const std::string& command, const ToolboxError& error, const std::string& file) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s %s: %s\n", kProgramName, command.c_str(), ToolboxErrorText(error, file).c_str());
  const bool stopped = error.fault == ToolboxFault::WriteFailed && error.write.fault == SafeWriteFault::Stopped;
  return stopped ? kExitStopped : kExitFailed;
}

int ReportChainDamage(const std::string& command, FileIO& file, const std::string& name) {
  DiskList list;
  const ToolboxError e = CheckChainOf(file, list);
  return e.ok() ? kExitDone : ReportToolboxError(command, e, name);
}

}  // namespace rz::cli
