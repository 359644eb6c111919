// SPDX-License-Identifier: MIT
// `upload-client` and `upload-loader`: the raw uploads of the BASIC client program
// and of the PC-8001mkII/SR loader.
#include <unistd.h>

#include <cstdio>

#include "cli/commands.h"
#include "cli/job_launch.h"
#include "log/log_bridge.h"
#include "jobs/uploads.h"

namespace rz::cli {

namespace {

// The folder of this program, where an installed window's files may lie beside it.
std::string ProgramFolder() {
  char path[4096];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string p(path, static_cast<size_t>(n));
  auto slash = p.rfind('/');
  return slash == std::string::npos ? std::string{} : p.substr(0, slash == 0 ? 1 : slash);
}

int RunUpload(const std::string& command, const std::vector<std::string>& args, int mode,
              const char* defaultName) {
  auto specs = LinkOptionSpecs();
  specs.push_back({"file", true});
  ParsedArgs parsed;
  if (int status = ParseCommandArgs(command, args, specs, 0, parsed); status >= 0) return status;

  LinkOptions link;
  std::string error;
  if (!ReadLinkOptions(parsed, link, error)) return UsageError(command, error);
  if (parsed.Has("file") && parsed.Value("file").empty()) return UsageError(command, "--file needs a path");
  JobSettings settings = SettingsForLine(link, mode);
  std::string file = parsed.Value("file");

  TerminalReceiver receiver(DetectTerminal(link.yes));
  JobResult result;
  if (file.empty()) {
    // The current folder first, then the places the window looks in: the program's
    // folder, the user's data folder and the installed data folder.
    settings.uploadFolders = UploadSearchFolders({"", ProgramFolder()}, "", false, ProgramFolder());
    result = RunJobFromTerminal(receiver, settings);
    file = defaultName;
  } else {
    // An explicit file: the job runner's upload steps with that file's name.
    result = RunOnWorker(receiver, [&] {
      verboseOn = settings.verbose;
      LogPrint("通信ポート %d, %d bps で接続します.\n\n", PortNumberOf(settings), BitRateOf(settings));
      bool sent = mode == kModeUploadClient
                      ? UploadClient(PortNumberOf(settings), BitRateOf(settings), settings.device, file)
                      : UploadLoader(PortNumberOf(settings), BitRateOf(settings), settings.device, file);
      PostJobEnd();
      if (sent) return JobOutcome::Done;
      return StopRequested() ? JobOutcome::Stopped : JobOutcome::Failed;
    });
  }
  ReportJobFailure(command, result, "device " + DeviceLabel(link) + ", file " + file);
  return ExitStatusOf(result);
}

}  // namespace

int CmdUploadClient(const std::vector<std::string>& args) {
  return RunUpload("upload-client", args, kModeUploadClient, "pelko2.bas");
}

int CmdUploadLoader(const std::vector<std::string>& args) {
  return RunUpload("upload-loader", args, kModeUploadLoader, "mivota.bas");
}

}  // namespace rz::cli
