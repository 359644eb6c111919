// SPDX-License-Identifier: MIT
#include "cli/n88_disk.h"

#include <cstdio>

#include "cli/commands.h"
#include "image/d88.h"
#include "image/d88_check.h"
#include "image/d88_toolbox_files.h"
#include "image/file_io.h"
#include "image/pc88_text.h"
#include "jobs/file_texts.h"
#include "log/text_language.h"

namespace rz::cli {

int OpenN88Disk(const std::string& command, const std::string& name, const ParsedArgs& parsed,
                N88DiskOpened& out) {
  out.number = 1;
  if (parsed.Has("disk") && (!ParseInt(parsed.Value("disk"), out.number) || out.number < 1))
    return UsageError(command, "--disk takes a disk number from 1: " + parsed.Value("disk"));
  if (name.empty()) return UsageError(command, "the file name is empty");

  out.fileName = WithDiskExtension(name);
  const char* cmd = command.c_str();
  const char* file = out.fileName.c_str();
  FileIO io;
  if (const ToolboxError e = OpenToolboxFile(out.fileName, FileIO::ReadOnly, io); !e.ok()) {
    std::fprintf(stderr, "rudazezu2-cli: %s: %s\n", cmd, ToolboxErrorText(e).c_str());
    return kExitFailed;
  }
  if (!LocateDisk(io, out.number)) {
    // A file that is no D88 file, or whose chain of disks breaks, is said so as the
    // other readers say it, rather than as a disk number past its last.
    D88Contents contents;
    if (const ToolboxError e = ReadD88File(out.fileName, contents); !e.ok()) {
      std::fprintf(stderr, "rudazezu2-cli: %s: %s\n", cmd, ToolboxErrorText(e).c_str());
      return kExitFailed;
    }
    std::fprintf(stderr, "rudazezu2-cli: %s: %s has no disk %d (see `list`)\n", cmd, file, out.number);
    return kExitFailed;
  }
  std::string error;
  const DiskCheck check = CheckDisk(io);
  if (check.Damaged()) {
    for (const DiskProblem& p : check.faults)
      std::fprintf(stderr, "rudazezu2-cli: %s: disk %d of %s is damaged: %s\n", cmd, out.number, file,
                   DescribeFault(p).c_str());
    return kExitFailed;
  }
  if (!ReadDiskTracks(io, out.disk, error)) {
    std::fprintf(stderr, "rudazezu2-cli: %s: disk %d of %s is damaged: %s\n", cmd, out.number, file,
                 error.c_str());
    return kExitFailed;
  }
  if (!ReadN88Directory(out.disk, out.directory, error)) {
    // The reader's text names the cause in parentheses after a line of its own.
    const size_t open = error.find('(');
    const size_t close = error.rfind(')');
    const std::string cause =
        open != std::string::npos && close > open ? error.substr(open + 1, close - open - 1) : error;
    std::fprintf(stderr, Translate("rudazezu2-cli: %s: ディスク %d には N88-DISK BASIC のファイルシステムがありません (%s)\n"),
                 cmd, out.number, cause.c_str());
    return kExitFailed;
  }
  return -1;
}

std::string DiskFileName(const N88Entry& entry) {
  std::string name = Pc88TextToUtf8(entry.name, Pc88Charset::Kanji);
  if (!entry.extension.empty()) name += "." + Pc88TextToUtf8(entry.extension, Pc88Charset::Kanji);
  return name;
}

const N88Entry* FindDiskFile(const N88Directory& directory, const std::string& wanted) {
  auto upper = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  };
  // A name as stored wins over one that differs in case only: of "abc" and "ABC"
  // on one disk, each is reached by its own name.
  for (const N88Entry& e : directory.files) {
    if (DiskFileName(e) == wanted) return &e;
  }
  const std::string key = upper(wanted);
  for (const N88Entry& e : directory.files) {
    if (upper(DiskFileName(e)) == key) return &e;
  }
  return nullptr;
}

std::string HostFileName(const N88Entry& entry) {
  std::string name = Pc88TextToUtf8(entry.name, Pc88Charset::Kanji, Pc88Escape::FileName);
  if (!entry.extension.empty())
    name += "." + Pc88TextToUtf8(entry.extension, Pc88Charset::Kanji, Pc88Escape::FileName);
  // An empty name would stand for the folder itself, so it becomes one escaped blank.
  if (name.empty()) return "%20";
  // "." and ".." name folders: a name of only dots is written as %2E each.
  if (name.find_first_not_of('.') == std::string::npos) {
    // ".." becomes "%2E%2E", while "A.B" has other characters and keeps its dot.
    std::string dots;
    for (size_t i = 0; i < name.size(); ++i) dots += "%2E";
    return dots;
  }
  return name;
}

}  // namespace rz::cli
