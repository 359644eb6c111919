// SPDX-License-Identifier: MIT
// The N88-DISK BASIC file system. Its tables sit on one system track: the
// directory, an ID sector and three copies of the allocation table, one byte per
// cluster. Every cluster number and every sector comes from a disk of unknown
// origin, so each step of a chain is checked before it is taken and each cluster is
// taken at most once.
#include "image/n88_fs.h"

#include <algorithm>
#include <cstdio>

#include "image/d88.h"
#include "image/pc88_text.h"
#include "image/sector_status.h"
#include "image/media_codes.h"

namespace rz {

namespace {

// A 2D disk: 40 cylinders, 2 heads, 16 sectors of 256 bytes; the system track is
// cylinder 18, head 1; a cluster is half a track side.
constexpr N88Layout kLayout2D{"2D", 37, 1, 12, 13, 14, 16, 160, 8, 2};
// A 2HD disk: 77 cylinders, 2 heads, 26 sectors of 256 bytes; the system track is
// cylinder 35, head 0; a cluster is one track side.
constexpr N88Layout kLayout2HD{"2HD", 70, 1, 22, 23, 24, 26, 154, 26, 1};

std::string Hex2(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", v & 0xFFu);
  return text;
}

bool HasErrorStatus(const D88Sector& f) { return StatusIsError(f.status); }

bool UsableTable(const D88Sector* s, const N88Layout& layout) {
  return s != nullptr && !HasErrorStatus(*s) && static_cast<int>(s->data.size()) >= layout.clusters;
}

// The clusters of the system track must be reserved in a table of this file system.
bool ReservesSystemTrack(const std::vector<uint8_t>& fat, const N88Layout& layout) {
  for (int k = 0; k < layout.clustersPerTrack; ++k) {
    const size_t c = static_cast<size_t>(layout.systemTrack * layout.clustersPerTrack + k);
    if (c >= fat.size() || fat[c] != kN88Reserved) return false;
  }
  return true;
}

// Picks the allocation table: the first copy read without error; a copy with an
// error status only when there is no other.
bool ReadFat(const DiskTracks& disk, const N88Layout& layout, std::vector<uint8_t>& fat,
             std::vector<std::string>* warnings) {
  const D88Sector* chosen = nullptr;
  for (int r = layout.fatFirst; r <= layout.fatLast; ++r) {
    const D88Sector* s = FindSector(disk, layout.systemTrack, r);
    if (UsableTable(s, layout)) {
      chosen = s;
      break;
    }
  }
  if (chosen == nullptr) {
    for (int r = layout.fatFirst; r <= layout.fatLast && chosen == nullptr; ++r) {
      const D88Sector* s = FindSector(disk, layout.systemTrack, r);
      if (s != nullptr && static_cast<int>(s->data.size()) >= layout.clusters) chosen = s;
    }
    if (chosen == nullptr) return false;
    if (warnings) warnings->push_back("every allocation table copy was read with an error; sector " +
                                      std::to_string(chosen->r) + " is used");
  }
  fat.assign(chosen->data.begin(), chosen->data.begin() + layout.clusters);
  if (warnings) {
    // One line for the copies that are missing and one for those that differ, however
    // many copies each names.
    std::vector<int> missing, differing;
    for (int r = layout.fatFirst; r <= layout.fatLast; ++r) {
      const D88Sector* s = FindSector(disk, layout.systemTrack, r);
      if (s == chosen) continue;
      if (s == nullptr) {
        missing.push_back(r);
      } else if (static_cast<int>(s->data.size()) < layout.clusters ||
                 !std::equal(fat.begin(), fat.end(), s->data.begin())) {
        differing.push_back(r);
      }
    }
    auto copies = [](const std::vector<int>& rs) {
      std::string text = rs.size() == 1 ? "allocation table copy in sector " : "allocation table copies in sectors ";
      for (size_t i = 0; i < rs.size(); ++i) text += (i > 0 ? " and " : "") + std::to_string(rs[i]);
      return text;
    };
    if (!missing.empty()) warnings->push_back(copies(missing) + (missing.size() == 1 ? " is missing" : " are missing"));
    if (!differing.empty())
      warnings->push_back(copies(differing) + (differing.size() == 1 ? " differs" : " differ") + " from sector " +
                          std::to_string(chosen->r) + ", which is used");
  }
  return true;
}

struct ChainStep {
  int cluster = 0;
  int sectors = 0;
};

// Follows a file's chain from its first cluster. Stops at the last cluster, or at
// the first step that is not possible, saying why.
std::vector<ChainStep> FollowChain(const N88Layout& layout, const std::vector<uint8_t>& fat, int start,
                                   std::vector<std::string>& damage) {
  std::vector<ChainStep> steps;
  std::vector<bool> seen(static_cast<size_t>(layout.clusters), false);
  int c = start;
  for (;;) {
    const bool first = steps.empty();
    if (c >= layout.clusters) {
      damage.push_back((first ? "the entry points at cluster " : "the chain points at cluster ") +
                       std::to_string(c) + ", outside the disk");
      break;
    }
    if (seen[static_cast<size_t>(c)]) {
      damage.push_back("the chain loops back to cluster " + std::to_string(c));
      break;
    }
    seen[static_cast<size_t>(c)] = true;
    const uint8_t v = fat[static_cast<size_t>(c)];
    if (v == kN88Reserved || v == kN88Free) {
      damage.push_back(std::string(first ? "the entry points at " : "the chain runs into ") +
                       (v == kN88Reserved ? "reserved" : "free") + " cluster " + std::to_string(c));
      break;
    }
    if (v < 0xA0) {
      steps.push_back({c, layout.sectorsPerCluster});
      c = v;
      continue;
    }
    if (v >= kN88LastCluster && v - kN88LastCluster <= layout.sectorsPerCluster) {
      steps.push_back({c, v - kN88LastCluster});
      break;
    }
    damage.push_back("cluster " + std::to_string(c) + " has the table value " + Hex2(v));
    break;
  }
  return steps;
}

// The bytes of the chain's sectors in order. A missing sector is replaced by zero
// bytes; one read with an error status is kept as read; both are reported.
std::vector<uint8_t> ReadChain(const DiskTracks& disk, const N88Layout& layout, const std::vector<ChainStep>& steps,
                               std::vector<std::string>& damage) {
  std::vector<uint8_t> bytes;
  for (const ChainStep& step : steps) {
    const int track = step.cluster / layout.clustersPerTrack;
    const int firstR = (step.cluster % layout.clustersPerTrack) * layout.sectorsPerCluster + 1;
    std::string missing;
    std::string failed;
    for (int k = 0; k < step.sectors; ++k) {
      const int r = firstR + k;
      const D88Sector* s = FindSector(disk, track, r);
      if (s == nullptr) {
        missing += (missing.empty() ? "" : ", ") + std::to_string(r);
        bytes.insert(bytes.end(), kN88SectorSize, 0);
        continue;
      }
      if (HasErrorStatus(*s)) {
        failed += (failed.empty() ? "" : ", ") + std::to_string(r) + " (status " + Hex2(s->status) + ")";
      }
      bytes.insert(bytes.end(), s->data.begin(), s->data.end());
    }
    const std::string where = "cluster " + std::to_string(step.cluster) + ", track " + std::to_string(track);
    if (!missing.empty()) damage.push_back(where + ": sectors missing: " + missing);
    if (!failed.empty()) damage.push_back(where + ": sectors read with an error: " + failed);
  }
  return bytes;
}

std::string TrimmedField(const uint8_t* p, int size) {
  int n = size;
  while (n > 0 && p[n - 1] == ' ') --n;
  return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
}

N88Kind KindOf(uint8_t attribute) {
  if (attribute & kN88AttrBasic) return N88Kind::Basic;
  if (attribute & kN88AttrMachineCode) return N88Kind::MachineCode;
  return N88Kind::Ascii;
}

// What the kind makes of the chain's bytes. Machine code whose addresses ask for
// more than the chain holds, or run backwards, is damaged like a broken chain.
void Shape(N88File& file) {
  if (file.kind == N88Kind::Ascii) {
    const auto end = std::find(file.bytes.begin(), file.bytes.end(), kN88AsciiEnd);
    file.bytes.erase(end, file.bytes.end());
  } else if (file.kind == N88Kind::MachineCode && file.bytes.size() >= kN88MachineCodeHeader) {
    file.hasAddresses = true;
    file.loadAddress = GetLe16(file.bytes.data());
    file.endAddress = GetLe16(file.bytes.data() + 2);
    const int64_t held = static_cast<int64_t>(file.bytes.size()) - kN88MachineCodeHeader;
    const int64_t wanted = int64_t{file.endAddress} - file.loadAddress + 1;
    if (file.endAddress < file.loadAddress) {
      file.damage.push_back("the end address " + N88AddressText(file.endAddress) + " is below the load address " +
                            N88AddressText(file.loadAddress));
    } else if (wanted > held) {
      file.damage.push_back("the addresses " + N88AddressText(file.loadAddress) + "-" +
                            N88AddressText(file.endAddress) + " say " + std::to_string(wanted) +
                            " bytes, but the file holds " + std::to_string(held) + "; " +
                            std::to_string(wanted - held) + " bytes are missing");
    }
  }
}

}  // namespace

const N88Layout& N88Layout2D() { return kLayout2D; }
const N88Layout& N88Layout2HD() { return kLayout2HD; }

const N88Layout* N88LayoutOfMedia(int mediaCode) {
  return mediaCode == kMedia2D ? &kLayout2D : mediaCode == kMedia2HD ? &kLayout2HD : nullptr;
}

const N88Layout* FindN88Layout(const DiskTracks& disk, std::string& error) {
  const N88Layout* layout = N88LayoutOfMedia(disk.mediaCode);
  if (layout == nullptr) {
    error = "this disk has no N88-DISK BASIC file system (only 2D and 2HD disks carry one)";
    return nullptr;
  }
  std::vector<uint8_t> fat;
  if (!ReadFat(disk, *layout, fat, nullptr)) {
    error = "this disk has no N88-DISK BASIC file system (no allocation table on track " +
            std::to_string(layout->systemTrack) + ")";
    return nullptr;
  }
  if (!ReservesSystemTrack(fat, *layout)) {
    error = "this disk has no N88-DISK BASIC file system (the allocation table on track " +
            std::to_string(layout->systemTrack) + " does not reserve its own track)";
    return nullptr;
  }
  return layout;
}

bool ReadN88Directory(const DiskTracks& disk, N88Directory& out, std::string& error) {
  out = N88Directory{};
  const N88Layout* layout = FindN88Layout(disk, error);
  if (layout == nullptr) return false;
  out.layout = layout;
  std::vector<uint8_t> fat;
  ReadFat(disk, *layout, fat, &out.warnings);

  const int entriesPerSector = kN88SectorSize / kN88EntrySize;
  bool ended = false;
  for (int r = layout->directoryFirst; r <= layout->directoryLast && !ended; ++r) {
    const D88Sector* s = FindSector(disk, layout->systemTrack, r);
    if (s == nullptr) {
      out.warnings.push_back("directory sector " + std::to_string(r) + " is missing; its entries are lost");
      continue;
    }
    if (HasErrorStatus(*s)) {
      out.warnings.push_back("directory sector " + std::to_string(r) + " was read with an error (status " +
                             Hex2(s->status) + ")");
    }
    const int count = std::min(entriesPerSector, static_cast<int>(s->data.size()) / kN88EntrySize);
    for (int i = 0; i < count; ++i) {
      const uint8_t* e = s->data.data() + static_cast<size_t>(i) * kN88EntrySize;
      if (e[0] == kN88EntryEnd) {
        ended = true;
        break;
      }
      if (e[0] == kN88EntryDeleted) continue;
      N88Entry entry;
      entry.slot = (r - layout->directoryFirst) * entriesPerSector + i;
      entry.name = TrimmedField(e, kN88NameSize);
      entry.extension = TrimmedField(e + kN88NameSize, kN88ExtensionSize);
      entry.attribute = e[9];
      entry.startCluster = e[10];
      entry.kind = KindOf(entry.attribute);
      entry.writeProtected = (entry.attribute & kN88AttrWriteProtected) != 0;
      entry.encrypted = (entry.attribute & kN88AttrEncrypted) != 0;
      entry.readAfterWrite = (entry.attribute & kN88AttrReadAfterWrite) != 0;

      const std::vector<ChainStep> steps = FollowChain(*layout, fat, entry.startCluster, entry.damage);
      N88File file;
      file.kind = entry.kind;
      file.bytes = ReadChain(disk, *layout, steps, entry.damage);
      entry.clusters = static_cast<int>(steps.size());
      for (const ChainStep& step : steps) entry.chain.push_back(step.cluster);
      entry.storedBytes = static_cast<int64_t>(file.bytes.size());
      Shape(file);
      entry.damage.insert(entry.damage.end(), file.damage.begin(), file.damage.end());
      if (entry.kind == N88Kind::Ascii) entry.size = static_cast<int64_t>(file.bytes.size());
      if (file.hasAddresses && file.endAddress >= file.loadAddress) {
        entry.size = file.endAddress - file.loadAddress + 1;
      }
      out.files.push_back(std::move(entry));
    }
  }
  for (int c = 0; c < layout->clusters; ++c) {
    if (fat[static_cast<size_t>(c)] == kN88Free) ++out.freeClusters;
  }
  out.freeBytes = static_cast<int64_t>(out.freeClusters) * layout->sectorsPerCluster * kN88SectorSize;
  return true;
}

std::vector<uint8_t> MachineCodeBytes(const N88File& file) {
  if (!file.hasAddresses || file.endAddress < file.loadAddress) return file.bytes;
  const size_t length = kN88MachineCodeHeader + static_cast<size_t>(file.endAddress - file.loadAddress) + 1;
  if (length > file.bytes.size()) return file.bytes;
  return std::vector<uint8_t>(file.bytes.begin(), file.bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

N88File ExtractN88File(const DiskTracks& disk, const N88Directory& dir, const N88Entry& entry) {
  N88File file;
  file.kind = entry.kind;
  if (dir.layout == nullptr) {
    file.damage.push_back("the directory was not read");
    return file;
  }
  std::vector<uint8_t> fat;
  if (!ReadFat(disk, *dir.layout, fat, nullptr)) {
    file.damage.push_back("the allocation table is missing");
    return file;
  }
  const std::vector<ChainStep> steps = FollowChain(*dir.layout, fat, entry.startCluster, file.damage);
  file.bytes = ReadChain(disk, *dir.layout, steps, file.damage);
  Shape(file);
  return file;
}

const char* N88KindText(N88Kind kind) {
  switch (kind) {
    case N88Kind::Basic:
      return "BASIC";
    case N88Kind::MachineCode:
      return "machine code";
    case N88Kind::Ascii:
      break;
  }
  return "ASCII";
}

std::string N88FileName(const N88Entry& entry) {
  std::string name = Pc88TextToUtf8(entry.name, Pc88Charset::Graphics);
  if (!entry.extension.empty()) name += "." + Pc88TextToUtf8(entry.extension, Pc88Charset::Graphics);
  return name;
}

std::string N88AddressText(uint16_t address) {
  char text[8];
  std::snprintf(text, sizeof text, "&H%04X", address);
  return text;
}

}  // namespace rz
