// SPDX-License-Identifier: MIT
// `export`, `import`: a disk as the raw sector image other tools take, and the D88
// disk of such an image.
#include <cstdint>
#include <cstdio>
#include <optional>

#include "cli/commands.h"
#include "cli/toolbox_cli.h"
#include "image/d88_toolbox_files.h"
#include "image/decimal_number.h"
#include "image/media_codes.h"
#include "log/log_bridge.h"
#include "log/text_language.h"

namespace rz::cli {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A byte as the user writes it: 229, 0xE5 or E5h.
std::optional<uint8_t> ParseByte(const std::string& text) {
  std::string hex;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    hex = text.substr(2);
  } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
    hex = text.substr(0, text.size() - 1);
  } else {
    int value = 0;
    if (!ParseInt(text, value) || text.front() == '-' || text.front() == '+' || value > 255) return std::nullopt;
    return static_cast<uint8_t>(value);
  }
  if (hex.empty() || hex.size() > 2) return std::nullopt;
  int value = 0;
  for (char c : hex) {
    if (HexDigit(c) < 0) return std::nullopt;
    value = value * 16 + HexDigit(c);
  }
  return static_cast<uint8_t>(value);
}

}  // namespace

int CmdExport(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  if (int status = ParseCommandArgs("export", WithLongOut(args),
                                    {{"disk", true}, {"out", true}, {"fill", true}, {"force", false}}, 1, parsed);
      status >= 0)
    return status;
  int disk = 0, status = 0;
  if (!ReadDiskNumber("export", parsed, disk, status)) return status;
  const std::string out = parsed.Value("out");
  if (out.empty()) return UsageError("export", "-o OUT.2D|.2DD|.2HD|.IMG is needed");
  std::optional<uint8_t> fill;
  if (parsed.Has("fill") && !(fill = ParseByte(parsed.Value("fill"))))
    return UsageError("export", "--fill takes a byte, 0-255 or hex as 0xE5 or E5h: " + parsed.Value("fill"));
  const std::string in = WithDiskExtension(parsed.positional[0]);
  return RunFileCommand("export", [&](std::string& what) {
    what = in + " -> " + out;
    const ToolboxError e = ExportRawFile(in, disk, out, {parsed.Has("force"), StopFlag()}, fill);
    if (e.fault == ToolboxFault::Unformatted) {
      const int failed = ReportToolboxError("export", e);
      std::fprintf(
          stderr,
          Translate("%s export: --fill BYTE を付けると, それらのトラックのセクタを BYTE で埋めて書き出します.\n"),
          kProgramName);
      return failed;
    }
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
