// SPDX-License-Identifier: MIT
// `list`: the disks of a D88 file as a table, the way the disk list dialog shows
// them: number, name, write protection, media.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/commands.h"
#include "cli/text_width.h"
#include "cli/toolbox_cli.h"
#include "image/d88.h"
#include "image/d88_file_name.h"
#include "image/file_io.h"
#include "image/media_codes.h"
#include "image/sjis.h"
#include "log/text_language.h"

namespace rz::cli {

namespace {

constexpr int kNameColumn = 18;
constexpr int kProtectColumn = 8;

std::string OpenFailure(const FileIO& file) {
  switch (file.lastError) {
    case FileIO::kNotFound: return "no such file";
    case FileIO::kInUse: return "in use by another program";
    case FileIO::kIsFolder: return "a folder, not a D88 file";
    default: return std::strerror(errno);
  }
}

// Opens the file by its name, or by the name with ".D88" added when the name alone
// opens nothing, as the window's disk list does.
bool OpenImage(const std::string& name, FileIO& file, std::string& opened, std::string& error) {
  std::string candidates[2] = {name, WithD88Extension(name)};
  for (const auto& candidate : candidates) {
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      error = candidate + " is a folder, not a D88 file";
      return false;
    }
    if (file.Open(candidate, FileIO::ReadOnly)) {
      opened = candidate;
      return true;
    }
    error = "cannot open " + candidate + ": " + OpenFailure(file);
    if (file.lastError != FileIO::kNotFound) return false;
  }
  return false;
}

}  // namespace

int CmdList(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  if (int status = ParseCommandArgs("list", args, {}, 1, parsed); status >= 0) return status;
  const std::string& name = parsed.positional[0];
  if (name.empty()) return UsageError("list", "the file name is empty");

  FileIO file;
  std::string opened, error;
  if (!OpenImage(name, file, opened, error)) {
    std::fprintf(stderr, "rudazezu2-cli: list: %s\n", error.c_str());
    return kExitFailed;
  }
  // The walk and its verdict, the same as every command that reads the whole file gives.
  DiskList list;
  const ToolboxError damage = CheckChainOf(file, list);
  file.Close();

  // Names with escaped bytes can be wider than the column: the column grows for
  // them, so that protection and media stay in line.
  std::vector<std::string> names;
  int nameColumn = kNameColumn;
  for (const auto& d : list.disks) {
    names.push_back(EscapeControls(SjisToUtf8(d.nameBytes)));
    nameColumn = std::max(nameColumn, DisplayWidth(names.back()) + 2);
  }
  std::printf("%3s  %s%s%s\n", "", PadToWidth(Translate("ﾃﾞｨｽｸ名"), nameColumn).c_str(),
              PadToWidth(Translate("ﾌﾟﾛﾃｸﾄ"), kProtectColumn).c_str(), Translate("ﾒﾃﾞｨｱ"));
  std::string cutShort;
  for (const auto& d : list.disks) {
    const std::string& diskName = names[static_cast<size_t>(d.number - 1)];
    std::printf("%3d  %s%s%s\n", d.number, PadToWidth(diskName, nameColumn).c_str(),
                PadToWidth(ProtectText(d.writeProtect), kProtectColumn).c_str(),
                MediaTypeText(d.mediaType));
    if (!d.headerComplete) cutShort = std::to_string(d.number);
  }

  const int count = static_cast<int>(list.disks.size());
  if (!cutShort.empty())
    std::printf("(disk %s: the file ends inside its header)\n", cutShort.c_str());
  switch (list.end) {
    case ChainEnd::Unfinished:
      std::printf("(disk %d is unfinished: its reception did not complete; the list ends before it)\n",
                  count + 1);
      break;
    case ChainEnd::Damaged:
      if (list.cutShort)
        std::printf("(the file ends inside disk %d: it is cut short; the list ends before it)\n", count + 1);
      else if (count == 0)
        std::printf("(the file does not start with a disk: its chain of disks is damaged)\n");
      else
        std::printf("(the chain of disks is damaged after disk %d; the list ends there)\n", count);
      break;
    case ChainEnd::EndOfFile:
      if (count == 0) std::printf("(no disk)\n");
      break;
  }
  // A damaged file or one that is no D88 at all fails, so that scripts can tell.
  if (!damage.ok()) return ReportToolboxError("list", damage, opened);
  return list.end == ChainEnd::Damaged ? kExitFailed : kExitDone;
}

}  // namespace rz::cli
