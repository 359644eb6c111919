// SPDX-License-Identifier: MIT
#include "support/cli_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace rz::test {

CliChild::CliChild(const std::vector<std::string>& args, const std::string& folder, const std::string& stdoutPath,
                   int pendingSignal) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return;
  }
  // Everything the child needs is prepared before fork: the test process has threads.
  std::vector<std::string> words;
  words.emplace_back(RZ_CLI_PATH);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const char* dir = folder.empty() ? nullptr : folder.c_str();
  const char* outPath = stdoutPath.empty() ? nullptr : stdoutPath.c_str();

  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
    if (dir && ::chdir(dir) != 0) ::_exit(126);
    const int outFile = outPath ? ::open(outPath, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    if (outPath && outFile < 0) ::_exit(126);
    ::dup2(outPath ? outFile : out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::signal(SIGINT, SIG_DFL);
    if (pendingSignal != 0) {
      // Sent here, not from the parent: a signal sent after fork could come when the
      // program has already let it through and finished its work.
      sigset_t block;
      sigemptyset(&block);
      sigaddset(&block, pendingSignal);
      ::sigprocmask(SIG_BLOCK, &block, nullptr);
      ::kill(::getpid(), pendingSignal);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  if (pid < 0) {
    ::close(out[0]);
    ::close(err[0]);
    return;
  }
  pid_ = pid;
  outFd_ = out[0];
  errFd_ = err[0];
}

CliResult RunCliWithPendingSignal(const std::vector<std::string>& args, const std::string& folder, int sig) {
  // The child keeps the blocked signal pending across exec.
  CliChild child(args, folder, {}, sig);
  return child.Finish();
}

CliChild::~CliChild() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (outFd_ >= 0) ::close(outFd_);
  if (errFd_ >= 0) ::close(errFd_);
}

// Reads what is there from both pipes (waiting for something when `block`); false
// once both have ended.
bool CliChild::Pump(bool block) {
  if (outFd_ < 0 && errFd_ < 0) return false;
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  int r = ::poll(fds, 2, block ? -1 : 0);
  if (r < 0 && errno == EINTR) return true;
  if (r <= 0) return outFd_ >= 0 || errFd_ >= 0;
  int* fdsRef[2] = {&outFd_, &errFd_};
  std::string* sinks[2] = {&result_.out, &result_.err};
  for (int i = 0; i < 2; ++i) {
    if (*fdsRef[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buf[4096];
    ssize_t n = ::read(*fdsRef[i], buf, sizeof buf);
    if (n > 0) {
      sinks[i]->append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      ::close(*fdsRef[i]);
      *fdsRef[i] = -1;
    }
  }
  return outFd_ >= 0 || errFd_ >= 0;
}

bool CliChild::WaitForOutput(const std::string& text) {
  while (result_.out.find(text) == std::string::npos) {
    if (outFd_ < 0 || !Pump(true)) return result_.out.find(text) != std::string::npos;
  }
  return true;
}

void CliChild::Signal(int sig) {
  if (pid_ > 0) ::kill(pid_, sig);
}

CliResult CliChild::Finish() {
  while (Pump(true)) {
  }
  if (pid_ > 0) {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (WIFEXITED(status)) result_.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
  }
  return result_;
}

CliResult RunCli(const std::vector<std::string>& args, const std::string& folder) {
  CliChild child(args, folder);
  return child.Finish();
}

CliResult RunCliWithStdout(const std::vector<std::string>& args, const std::string& folder,
                           const std::string& stdoutPath) {
  CliChild child(args, folder, stdoutPath);
  return child.Finish();
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "rzcli-XXXXXX").string();
  if (char* made = ::mkdtemp(pattern.data())) path_ = made;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace rz::test
