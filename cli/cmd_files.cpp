// SPDX-License-Identifier: MIT
// `files`: the directory of the N88-DISK BASIC file system on one disk of a D88
// file, with the free space and what is wrong with a file's chain.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/n88_disk.h"
#include "cli/text_width.h"
#include "cli/toolbox_cli.h"
#include "log/log_bridge.h"
#include "log/text_language.h"

namespace rz::cli {

namespace {

constexpr int kNameColumn = 14;
constexpr int kKindColumn = 14;
constexpr int kFlagColumn = 6;
constexpr int kClusterColumn = 7;

std::string Flags(const N88Entry& e) {
  std::string flags;
  if (e.writeProtected) flags += 'P';
  if (e.readAfterWrite) flags += 'V';
  if (e.encrypted) flags += 'E';
  return flags;
}

// The listing; a stop before its end fails it (the listing is not whole).
int ListFiles(const ParsedArgs& parsed) {
  N88DiskOpened opened;
  if (int status = OpenN88Disk("files", parsed.positional[0], parsed, opened); status >= 0) return status;
  const N88Directory& dir = opened.directory;

  std::vector<std::string> names;
  int nameColumn = kNameColumn;
  for (const N88Entry& e : dir.files) {
    names.push_back(EscapeControls(DiskFileName(e)));
    nameColumn = std::max(nameColumn, DisplayWidth(names.back()) + 2);
  }
  std::printf("disk %d of %s: N88-DISK BASIC (%s), %zu files\n", opened.number, opened.fileName.c_str(),
              dir.layout->name, dir.files.size());
  // A heading in another language may be wider than its column: the column grows,
  // with a blank before the next one.
  const char* nameHead = Translate("ﾌｧｲﾙ名");
  const char* kindHead = Translate("種類");
  const char* flagHead = Translate("属性");
  const char* clusterHead = Translate("ｸﾗｽﾀ");
  nameColumn = std::max(nameColumn, DisplayWidth(nameHead) + 1);
  const int kindColumn = std::max(kKindColumn, DisplayWidth(kindHead) + 1);
  const int flagColumn = std::max(kFlagColumn, DisplayWidth(flagHead) + 1);
  const int clusterColumn = std::max(kClusterColumn, DisplayWidth(clusterHead) + 1);
  std::printf("%s%s%s%s%s\n", PadToWidth(nameHead, nameColumn).c_str(), PadToWidth(kindHead, kindColumn).c_str(),
              PadToWidth(flagHead, flagColumn).c_str(), PadToWidth(clusterHead, clusterColumn).c_str(),
              Translate("ﾊﾞｲﾄ"));
  bool flagged = false;
  bool damaged = false;
  for (size_t i = 0; i < dir.files.size(); ++i) {
    const N88Entry& e = dir.files[i];
    const std::string flags = Flags(e);
    flagged = flagged || !flags.empty();
    std::string size = e.size >= 0 ? std::to_string(e.size) : "-";
    if (e.kind == N88Kind::MachineCode && e.size >= 0) {
      // The size comes from the addresses the file starts with.
      const N88File file = ExtractN88File(opened.disk, dir, e);
      if (file.hasAddresses)
        size += " (" + N88AddressText(file.loadAddress) + "-" + N88AddressText(file.endAddress) + ")";
    }
    std::printf("%s%s%s%s%s\n", PadToWidth(names[i], nameColumn).c_str(),
                PadToWidth(N88KindText(e.kind), kindColumn).c_str(), PadToWidth(flags, flagColumn).c_str(),
                PadToWidth(std::to_string(e.clusters), clusterColumn).c_str(), size.c_str());
  }
  std::printf(Translate("空き %d ｸﾗｽﾀ (%lld ﾊﾞｲﾄ)\n"), dir.freeClusters, static_cast<long long>(dir.freeBytes));
  if (flagged) std::printf("%s", Translate("(属性: P write-protected, V read-after-write, E encrypted)\n"));
  for (size_t i = 0; i < dir.files.size(); ++i) {
    for (const std::string& d : dir.files[i].damage) {
      std::printf("%s: %s\n", names[i].c_str(), d.c_str());
      damaged = true;
    }
  }
  for (const std::string& w : dir.warnings) std::printf("(%s)\n", w.c_str());
  if (StopRequested()) return kExitStopped;
  // A chain that could not be followed whole fails, so that scripts can tell.
  return damaged ? kExitFailed : kExitDone;
}

}  // namespace

int CmdFiles(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  if (int status = ParseCommandArgs("files", args, {{"disk", true}}, 1, parsed); status >= 0) return status;
  return RunFileCommand("files", [&](std::string& what) {
    what = WithDiskExtension(parsed.positional[0]);
    return ListFiles(parsed);
  });
}

}  // namespace rz::cli
