// SPDX-License-Identifier: MIT
// rudazezu2-pc88: an emulated PC-8801 on a pseudo-terminal, which takes the client
// program that mode 0 uploads, runs it, and serves floppies from D88 files to it.
// For tests and demos; no real ROM is used.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>

#include "pc88/emulator.h"
#include "rz_version.h"

int main(int argc, char** argv) {
  rz::pc88::EmulatorOptions options;
  CLI::App app{"rudazezu2-pc88 " RZ_VERSION ": an emulated PC-8801 that runs the client program on a pseudo-terminal"};
  app.add_option("--link", options.linkPath, "make this symbolic link to the device the PC opens");
  app.add_option("--disk", options.disk1, "the floppy in drive 1 (a D88 file; its first disk)")->required()->check(CLI::ExistingFile);
  app.add_option("--disk2", options.disk2, "the floppy in drive 2")->check(CLI::ExistingFile);
  app.add_option("--rate", options.rate, "the machine's bit rate")->check(CLI::IsMember({9600, 19200}));
  app.add_option("--record", options.recordFile, "write drive 1's floppy here after writes and at the end");
  app.add_flag("-v,--verbose", options.verbose, "say what the machine does");
  app.set_version_flag("--version", RZ_VERSION);
  CLI11_PARSE(app, argc, argv);

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  const int stopFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  if (stopFd < 0) {
    std::fprintf(stderr, "rudazezu2-pc88: cannot wait for signals\n");
    return 1;
  }

  rz::pc88::Emulator emulator(options);
  std::string error;
  if (!emulator.Open(error)) {
    std::fprintf(stderr, "rudazezu2-pc88: %s\n", error.c_str());
    ::close(stopFd);
    return 1;
  }
  std::printf("device: %s\n", emulator.devicePath().c_str());
  std::fflush(stdout);
  emulator.Run(stopFd);
  ::close(stopFd);
  return 0;
}
