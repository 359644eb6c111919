// SPDX-License-Identifier: MIT
// `rename`, `protect`, `unprotect`, `delete`: one disk of a D88 file changed in
// place, through a complete new file that takes the old one's place.
#include <cstdio>

#include "cli/commands.h"
#include "cli/toolbox_cli.h"
#include "image/d88_toolbox_files.h"
#include "log/log_bridge.h"
#include "log/text_language.h"

namespace rz::cli {

namespace {

using Edit = std::function<ToolboxError(D88Contents&)>;

// Parses FILE.D88 --disk N (and `extra` more arguments), then applies the edit.
int RunEdit(const std::string& command, const std::vector<std::string>& args, size_t extra,
            const std::function<Edit(const ParsedArgs&, int)>& makeEdit, const char* doneText) {
  ParsedArgs parsed;
  if (int status = ParseCommandArgs(command, args, {{"disk", true}}, 1 + extra, parsed); status >= 0) return status;
  int disk = 0, status = 0;
  if (!ReadDiskNumber(command, parsed, disk, status)) return status;
  const std::string file = WithDiskExtension(parsed.positional[0]);
  const Edit edit = makeEdit(parsed, disk);
  return RunFileCommand(command, [&](std::string& what) {
    what = file;
    const ToolboxError e = EditD88File(file, edit, StopFlag());
    if (!e.ok()) return ReportToolboxError(command, e, file);
    std::printf(Translate(doneText), file.c_str(), disk);
    std::printf("\n");
    return kExitDone;
  });
}

Edit ProtectEdit(int disk, bool protect) {
  return [disk, protect](D88Contents& c) { return SetWriteProtect(c, disk, protect); };
}

}  // namespace

int CmdRename(const std::vector<std::string>& args) {
  return RunEdit("rename", args, 1, [](const ParsedArgs& parsed, int disk) -> Edit {
    const std::string name = parsed.positional[1];
    return [disk, name](D88Contents& c) { return RenameDisk(c, disk, name); };
  }, N_("%s のディスク %d の名前を変えました."));
}

int CmdProtect(const std::vector<std::string>& args) {
  return RunEdit("protect", args, 0, [](const ParsedArgs&, int disk) { return ProtectEdit(disk, true); },
                 N_("%s のディスク %d をライトプロテクトにしました."));
}

int CmdUnprotect(const std::vector<std::string>& args) {
  return RunEdit("unprotect", args, 0, [](const ParsedArgs&, int disk) { return ProtectEdit(disk, false); },
                 N_("%s のディスク %d のライトプロテクトを外しました."));
}

int CmdDelete(const std::vector<std::string>& args) {
  return RunEdit("delete", args, 0, [](const ParsedArgs&, int disk) -> Edit {
    return [disk](D88Contents& c) { return DeleteDisk(c, disk); };
  }, N_("%s のディスク %d を削除しました."));
}

}  // namespace rz::cli
