// SPDX-License-Identifier: MIT
// rudazezu2-sim: the virtual PC-8801 client on a pseudo-terminal, for trying the tool
// without the machine.
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim/sim_options_parse.h"
#include "rz_version.h"
#include "sim/virtual_client.h"

int main(int argc, char** argv) {
  using namespace rz::sim;
  const std::vector<std::string> args(argv + 1, argv + argc);
  SimCommandLine cmd;
  std::string error;
  if (!ParseSimCommandLine(args, cmd, error)) {
    std::fprintf(stderr, "rudazezu2-sim: %s\n%s", error.c_str(), SimUsage());
    return 2;
  }
  if (cmd.help) {
    std::fputs("rudazezu2-sim " RZ_VERSION "\n", stdout);
    std::fputs(SimUsage(), stdout);
    return 0;
  }
  // SIGINT and SIGTERM are taken by sigwait below; blocked before the client's
  // thread starts, so that it inherits the mask and never sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  VirtualClient client(cmd.options);
  if (!client.Start()) {
    std::fprintf(stderr, "rudazezu2-sim: cannot create a pseudo-terminal\n");
    return 1;
  }
  const std::string device = client.devicePath();
  if (!cmd.linkPath.empty()) {
    struct stat st {};
    if (::lstat(cmd.linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(cmd.linkPath.c_str());
    if (::symlink(device.c_str(), cmd.linkPath.c_str()) != 0) {
      std::fprintf(stderr, "rudazezu2-sim: cannot make the link %s\n", cmd.linkPath.c_str());
      return 1;
    }
  }
  std::printf("device: %s\n", device.c_str());
  std::fflush(stdout);
  int received = 0;
  sigwait(&stopSignals, &received);
  client.Stop();  // records drive 1's disk when --record was given
  if (cmd.options.verbose) {
    // A summary for scripts that count what a session went through.
    const SimStats stats = client.stats();
    std::fprintf(stderr, "stats: commands %d, packets sent %d, characters sent %d, bad packets %d, faults %d\n",
                 stats.commandsReceived, stats.packetsSent, stats.charsSent, stats.badPacketsReceived,
                 stats.faultsInjected);
  }
  if (!cmd.linkPath.empty()) ::unlink(cmd.linkPath.c_str());
  return 0;
}
