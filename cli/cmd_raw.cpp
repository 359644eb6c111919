// SPDX-License-Identifier: MIT
// `export`, `import`: a disk as the raw sector image other tools take, and the D88
// disk of such an image.
#include <cstdio>

#include "cli/commands.h"
#include "cli/toolbox_cli.h"
#include "image/d88_toolbox_files.h"
#include "image/media_codes.h"
#include "jobs/log_bridge.h"
#include "jobs/text_language.h"

namespace rz::cli {

int CmdExport(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  if (int status = ParseCommandArgs("export", WithLongOut(args), {{"disk", true}, {"out", true}, {"force", false}}, 1,
                                    parsed);
      status >= 0)
    return status;
  int disk = 0, status = 0;
  if (!ReadDiskNumber("export", parsed, disk, status)) return status;
  const std::string out = parsed.Value("out");
  if (out.empty()) return UsageError("export", "-o OUT.2D|.2DD|.2HD|.IMG is needed");
  const std::string in = WithDiskExtension(parsed.positional[0]);
  return RunFileCommand("export", [&](std::string& what) {
    what = in + " -> " + out;
    const ToolboxError e = ExportRawFile(in, disk, out, {parsed.Has("force"), StopFlag()});
    if (!e.ok()) return ReportToolboxError("export", e);
    std::printf(Translate("%s のディスク %d をベタイメージ %s にしました.\n"), in.c_str(), disk, out.c_str());
    return kExitDone;
  });
}

int CmdImport(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  if (int status = ParseCommandArgs("import", WithLongOut(args),
                                    {{"out", true}, {"media", true}, {"name", true}, {"force", false}}, 1, parsed);
      status >= 0)
    return status;
  const std::string out = parsed.Value("out");
  if (out.empty()) return UsageError("import", "-o OUT.D88 is needed");
  const std::string media = parsed.Value("media");
  // A raw image has no media of its own to find: "auto" is no answer here.
  const int code = MediaCodeOfName(media);
  if (code < 0) return UsageError("import", parsed.Has("media") ? "--media takes 2d, 2dd or 2hd: " + media
                                                                 : std::string("--media 2d|2dd|2hd is needed"));
  const std::string in = parsed.positional[0];
  return RunFileCommand("import", [&](std::string& what) {
    what = in + " -> " + out;
    const ToolboxError e = ImportRawFile(in, code, parsed.Value("name"), out, {parsed.Has("force"), StopFlag()});
    if (!e.ok()) return ReportToolboxError("import", e);
    std::printf(Translate("ベタイメージ %s を %s のディスクにしました.\n"), in.c_str(), out.c_str());
    return kExitDone;
  });
}

}  // namespace rz::cli
