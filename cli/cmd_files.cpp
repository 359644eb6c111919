// `files`: the directory of the N88-DISK BASIC file system on one disk of a D88
// file, with the free space and what is wrong with a file's chain.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/n88_disk.h"
#include "cli/text_width.h"
#include "jobs/text_language.h"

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

std::string Address(uint16_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "&H%04X", v);
  return text;
}

}  // namespace

int CmdFiles(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  if (int status = ParseCommandArgs("files", args, {{"disk", true}}, 1, parsed); status >= 0) return status;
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
  std::printf("%s%s%s%s%s\n", PadToWidth(Translate("ﾌｧｲﾙ名"), nameColumn).c_str(),
              PadToWidth(Translate("種類"), kKindColumn).c_str(), PadToWidth(Translate("属性"), kFlagColumn).c_str(),
              PadToWidth(Translate("ｸﾗｽﾀ"), kClusterColumn).c_str(), Translate("ﾊﾞｲﾄ"));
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
        size += " (" + Address(file.loadAddress) + "-" + Address(file.endAddress) + ")";
    }
    std::printf("%s%s%s%s%s\n", PadToWidth(names[i], nameColumn).c_str(),
                PadToWidth(N88KindText(e.kind), kKindColumn).c_str(), PadToWidth(flags, kFlagColumn).c_str(),
                PadToWidth(std::to_string(e.clusters), kClusterColumn).c_str(), size.c_str());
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
  // A chain that could not be followed whole fails, so that scripts can tell.
  return damaged ? kExitFailed : kExitDone;
}

}  // namespace rz::cli
