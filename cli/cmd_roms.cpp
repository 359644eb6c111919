// SPDX-License-Identifier: MIT
// `roms`: the PC-8801's ROMs become ROM image files in a folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/commands.h"
#include "cli/job_launch.h"

namespace rz::cli {

namespace {

// Creates `dir` and the folders above it that are missing.
bool MakeFolders(const std::string& dir, std::string& error) {
  for (size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/') continue;
    std::string part = dir.substr(0, pos);
    struct stat st {};
    if (::stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        error = part + " is not a folder";
        return false;
      }
      continue;
    }
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      error = "cannot create " + part + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

int CmdRoms(const std::vector<std::string>& args) {
  auto specs = LinkOptionSpecs();
  specs.push_back({"out", true});
  ParsedArgs parsed;
  if (int status = ParseCommandArgs("roms", args, specs, 0, parsed); status >= 0) return status;

  LinkOptions link;
  std::string error;
  if (!ReadLinkOptions(parsed, link, error)) return UsageError("roms", error);
  if (parsed.Has("out") && parsed.Value("out").empty()) return UsageError("roms", "--out needs a folder");
  const std::string folder = AbsolutePath(parsed.Value("out", "."));
  // The files go into the process's current folder, as they do from the window.
  if (!MakeFolders(folder, error) || ::chdir(folder.c_str()) != 0) {
    if (error.empty()) error = "cannot enter " + folder + ": " + std::strerror(errno);
    std::fprintf(stderr, "rudazezu2-cli: roms: %s\n", error.c_str());
    return kExitFailed;
  }

  TerminalReceiver receiver(DetectTerminal(link.yes));
  JobResult result = RunJobFromTerminal(receiver, SettingsForLine(link, kModeReceiveRoms));
  ReportJobFailure("roms", result, "device " + DeviceLabel(link) + ", folder " + folder);
  return ExitStatusOf(result);
}

}  // namespace rz::cli
