// SPDX-License-Identifier: MIT
// `new`, `put`, `kill`, `name`: a blank disk added to a D88 file, and files put
// into, killed on and renamed on a disk's N88-DISK BASIC file system. The D88 file
// is changed in place through a complete new file that takes its place; a refusal
// leaves it byte for byte as it was.
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/n88_disk.h"
#include "cli/toolbox_cli.h"
#include "image/d88_check_file.h"
#include "image/d88_toolbox_files.h"
#include "image/decimal_number.h"
#include "image/file_io.h"
#include "image/media_codes.h"
#include "image/n88_basic_tokenize.h"
#include "image/n88_fs_files.h"
#include "image/n88_put_plan.h"
#include "image/pc88_text.h"
#include "image/same_file.h"
#include "image/sjis.h"
#include "log/log_bridge.h"
#include "log/text_language.h"

namespace rz::cli {

namespace {

// The file system's refusal in the words of the other file commands' errors;
// anything else as the toolbox says it.
int ReportEdit(const std::string& command, const ToolboxError& e, const N88WriteResult& result,
               const std::string& file, int disk) {
  if (e.fault != ToolboxFault::FileSystemRefused) return ReportToolboxError(command, e, file);
  std::fflush(stdout);
  std::fprintf(stderr, "rudazezu2-cli: %s: disk %d of %s: %s; nothing changed\n", command.c_str(), disk,
               file.c_str(), EscapeControls(result.detail).c_str());
  return kExitFailed;
}

bool ParseName(const std::string& command, const std::string& utf8, N88Name& name, int& status) {
  std::string why;
  if (!N88NameFromUtf8(utf8, name, why)) {
    std::fprintf(stderr, "rudazezu2-cli: %s: %s: %s\n", command.c_str(), EscapeControls(utf8).c_str(), why.c_str());
    status = kExitFailed;
    return false;
  }
  return true;
}

// The file of the disk a name given here means, found as `get` finds it.
bool FindOnDisk(const std::string& command, const N88DiskOpened& opened, const std::string& wanted, N88Name& name,
                int& status) {
  if (const N88Entry* e = FindDiskFile(opened.directory, wanted)) {
    name = {e->name, e->extension};
    return true;
  }
  std::fprintf(stderr, "rudazezu2-cli: %s: %s is not on disk %d of %s (see `files`)\n", command.c_str(),
               EscapeControls(wanted).c_str(), opened.number, opened.fileName.c_str());
  status = kExitFailed;
  return false;
}

// The kind asked for, or guessed from the extension and the bytes, and the bytes as
// they will be stored, into `request`; `what` is the kind as the output line says
// it. False after a line on stderr.
bool PlanPut(const ParsedArgs& parsed, const std::string& asName, const std::vector<uint8_t>& bytes,
             N88PutRequest& request, std::string& what) {
  auto refuse = [](const std::string& why) {
    std::fprintf(stderr, "rudazezu2-cli: put: %s\n", why.c_str());
    return false;
  };
  const int flags = parsed.Has("ascii") + parsed.Has("basic") + parsed.Has("binary");
  if (flags > 1) return refuse("--ascii, --basic and --binary choose one kind; give one");
  if (parsed.Has("load") && !parsed.Has("binary") && flags > 0) return refuse("--load goes with --binary");
  const N88PutAsk ask = parsed.Has("binary") || parsed.Has("load") ? N88PutAsk::MachineCode
                        : parsed.Has("basic")                     ? N88PutAsk::Basic
                        : parsed.Has("ascii")                     ? N88PutAsk::Ascii
                                                                  : N88PutAsk::Guess;
  std::optional<uint16_t> load;
  if (parsed.Has("load")) {
    uint16_t address = 0;
    if (!ParseN88Address(parsed.Value("load"), address))
      return refuse("--load takes an address from 0 to &HFFFF (&HXXXX, 0xXXXX or decimal): " + parsed.Value("load"));
    load = address;
  }
  N88PutPlan planned = PlanN88Put(bytes, asName, ask, load);
  if (planned.outcome == N88PutPlan::Outcome::Undecided)
    return refuse("cannot tell the kind of this file: give --ascii, --basic or --binary --load ADDR");
  if (planned.needsLoad)
    return refuse("--binary needs --load ADDR (the file carries no load and end addresses)");
  if (!planned.ok()) return refuse(planned.why);
  request.kind = planned.kind;
  request.stored = std::move(planned.stored);
  const std::string by = planned.guessed ? Translate(" (推定)") : "";
  switch (planned.kind) {
    case N88Kind::MachineCode:
      what = TrFormat("機械語%s, 開始 %s, 終了 %s", by.c_str(), N88AddressText(GetLe16(request.stored.data())).c_str(),
                      N88AddressText(GetLe16(request.stored.data() + 2)).c_str());
      break;
    case N88Kind::Basic:
      what = planned.fromListing ? TrFormat("BASIC%s, リストから %d 行", by.c_str(), planned.listingLines)
                                 : TrFormat("BASIC%s, 保存形式のまま", by.c_str());
      break;
    case N88Kind::Ascii:
      what = "ASCII" + by;
      break;
  }
  return true;
}

bool ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes) {
  InputBytes in = ReadInputFile(path, kLargestN88PutSource);
  if (in.tooLarge) {
    std::fprintf(stderr, "rudazezu2-cli: put: %s is %lld bytes, more than a disk holds\n", path.c_str(),
                 static_cast<long long>(in.size));
    return false;
  }
  if (in.error.fault == ToolboxFault::CannotRead) {
    std::fprintf(stderr, "rudazezu2-cli: put: cannot read %s\n", path.c_str());
    return false;
  }
  if (!in.error.ok()) {
    ReportToolboxError("put", in.error, path);
    return false;
  }
  bytes = std::move(in.bytes);
  return true;
}

}  // namespace

int CmdNew(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  if (int status = ParseCommandArgs("new", args, {{"media", true}, {"name", true}, {"n88", false}}, 1, parsed);
      status >= 0)
    return status;
  const std::string media = parsed.Has("media") ? parsed.Value("media") : "2d";
  const int code = MediaCodeOfName(media);
  if (code < 0) return UsageError("new", "--media takes 2d, 2dd or 2hd: " + media);
  if (parsed.Has("n88") && N88LayoutOfMedia(code) == nullptr)
    return UsageError("new", "--n88 makes a file system on 2d and 2hd disks only");
  if (parsed.positional[0].empty()) return UsageError("new", "the file name is empty");
  const std::string file = WithDiskExtension(parsed.positional[0]);
  return RunFileCommand("new", [&](std::string& what) {
    what = file;
    int number = 0;
    const ToolboxError e =
        AppendBlankDisk(file, code, parsed.Value("name"), parsed.Has("n88"), number, StopFlag());
    if (!e.ok()) return ReportToolboxError("new", e, file);
    std::printf(parsed.Has("n88") ? Translate("%s のディスク %d に空の %s ディスク (N88-DISK BASIC) を作りました.\n")
                                  : Translate("%s のディスク %d に空の %s ディスクを作りました.\n"),
                file.c_str(), number, MediaName(code));
    return kExitDone;
  });
}

int CmdPut(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  const std::vector<OptionSpec> specs = {{"disk", true},    {"as", true},      {"ascii", false},
                                         {"basic", false},  {"binary", false}, {"load", true},
                                         {"protect", false}, {"force", false}};
  if (int status = ParseCommandArgs("put", args, specs, 2, parsed); status >= 0) return status;
  const std::string& host = parsed.positional[1];
  const std::string asName = parsed.Has("as") ? parsed.Value("as") : NameOf(host);
  return RunFileCommand("put", [&](std::string& what) {
    N88DiskOpened opened;
    what = WithDiskExtension(parsed.positional[0]);
    // The disk is read first so that its refusals (a bad --disk, no file system, no
    // such disk) come before anything about the file to put.
    if (int status = OpenN88Disk("put", parsed.positional[0], parsed, opened); status >= 0) return status;
    const int disk = opened.number;
    if (SameFile(host, opened.fileName)) {
      std::fprintf(stderr, "rudazezu2-cli: put: %s is the D88 file itself\n", host.c_str());
      return kExitFailed;
    }
    int status = kExitFailed;
    N88PutRequest request;
    if (!ParseName("put", asName, request.name, status)) return status;
    std::vector<uint8_t> bytes;
    if (!ReadHostFile(host, bytes)) return kExitFailed;
    std::string kindText;
    if (!PlanPut(parsed, asName, bytes, request, kindText)) return kExitFailed;
    request.protect = parsed.Has("protect");
    request.replace = parsed.Has("force");
    N88WriteResult result;
    const ToolboxError e = EditN88Disk(
        opened.fileName, disk, [&](std::vector<uint8_t>& d) { return PutN88File(d, request); }, result, StopFlag());
    if (!e.ok()) return ReportEdit("put", e, result, opened.fileName, disk);
    std::printf(Translate("%s -> %s のディスク %d の %s: %s, %zu バイト, %zu クラスタ%s\n"), host.c_str(),
                opened.fileName.c_str(), disk, EscapeControls(asName).c_str(), kindText.c_str(),
                request.stored.size(), result.clusters.size(), result.replaced ? Translate(" (置き換え)") : "");
    return kExitDone;
  });
}

int CmdKill(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  if (int status = ParseCommandArgs("kill", args, {{"disk", true}}, 2, parsed); status >= 0) return status;
  return RunFileCommand("kill", [&](std::string& what) {
    N88DiskOpened opened;
    what = WithDiskExtension(parsed.positional[0]);
    if (int status = OpenN88Disk("kill", parsed.positional[0], parsed, opened); status >= 0) return status;
    const int disk = opened.number;
    int status = kExitFailed;
    N88Name name;
    if (!FindOnDisk("kill", opened, parsed.positional[1], name, status)) return status;
    N88WriteResult result;
    const ToolboxError e = EditN88Disk(
        opened.fileName, disk, [&](std::vector<uint8_t>& d) { return KillN88File(d, name); }, result, StopFlag());
    if (!e.ok()) return ReportEdit("kill", e, result, opened.fileName, disk);
    std::printf(Translate("%s のディスク %d の %s を消しました (%d クラスタ空きました).\n"), opened.fileName.c_str(),
                disk, EscapeControls(parsed.positional[1]).c_str(), result.freedClusters);
    return kExitDone;
  });
}

int CmdName(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  if (int status = ParseCommandArgs("name", args, {{"disk", true}}, 3, parsed); status >= 0) return status;
  return RunFileCommand("name", [&](std::string& what) {
    N88DiskOpened opened;
    what = WithDiskExtension(parsed.positional[0]);
    if (int status = OpenN88Disk("name", parsed.positional[0], parsed, opened); status >= 0) return status;
    const int disk = opened.number;
    int status = kExitFailed;
    N88Name from, to;
    if (!FindOnDisk("name", opened, parsed.positional[1], from, status)) return status;
    if (!ParseName("name", parsed.positional[2], to, status)) return status;
    N88WriteResult result;
    const ToolboxError e = EditN88Disk(
        opened.fileName, disk, [&](std::vector<uint8_t>& d) { return RenameN88File(d, from, to); }, result,
        StopFlag());
    if (!e.ok()) return ReportEdit("name", e, result, opened.fileName, disk);
    std::printf(Translate("%s のディスク %d の %s を %s にしました.\n"), opened.fileName.c_str(), disk,
                EscapeControls(parsed.positional[1]).c_str(), EscapeControls(parsed.positional[2]).c_str());
    return kExitDone;
  });
}

}  // namespace rz::cli
