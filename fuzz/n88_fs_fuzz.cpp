// SPDX-License-Identifier: MIT
// Treats arbitrary bytes as the tables of an N88-DISK BASIC disk: its allocation
// table, its directory entries and damage to its sectors. Listing and extracting
// must end, stay inside the disk's sectors and agree with each other.
//
// Input: byte 0 bit 0 chooses 2HD over 2D, bits 1-2 how many allocation table
// copies are read with an error; then the table (one byte per cluster), then
// 1 + (byte 0 >> 3) directory entries of 16 bytes, then pairs
// (track, sector) that remove a sector (sector bit 7 clear) or give it an error
// status (bit 7 set).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "image/d88.h"
#include "image/n88_fs.h"
#include "link/commands.h"

namespace {

// Data sectors are short, so a whole 2HD disk stays small; the system track's are
// full size.
constexpr size_t kDataSectorSize = 24;

bool NoEmptyLines(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) {
    if (l.empty()) return false;
  }
  return true;
}

rz::DiskTracks BuildFormatted(bool hd) {
  const rz::N88Layout& layout = hd ? rz::N88Layout2HD() : rz::N88Layout2D();
  rz::DiskTracks disk;
  disk.mediaCode = hd ? rz::kMedia2HD : rz::kMedia2D;
  disk.trackCount = hd ? rz::kTracks2DD : rz::kTracks2D;
  disk.tracks.resize(static_cast<size_t>(disk.trackCount));
  const int formatted = layout.clusters / layout.clustersPerTrack;
  const int perTrack = layout.sectorsPerCluster * layout.clustersPerTrack;
  for (int t = 0; t < formatted; ++t) {
    for (int r = 1; r <= perTrack; ++r) {
      rz::D88Sector s;
      s.r = static_cast<uint8_t>(r);
      const bool system = t == layout.systemTrack;
      s.data.assign(system ? 256 : kDataSectorSize, system ? 0xFF : static_cast<uint8_t>(t + r));
      if (!system && r % 5 == 0) s.data[3] = 0x1A;
      disk.tracks[static_cast<size_t>(t)].sectors.push_back(std::move(s));
    }
  }
  return disk;
}

const rz::DiskTracks& Base(bool hd) {
  static const rz::DiskTracks d2 = BuildFormatted(false);
  static const rz::DiskTracks hd2 = BuildFormatted(true);
  return hd ? hd2 : d2;
}

rz::DiskTracks& Formatted(bool hd) {
  static rz::DiskTracks d2 = Base(false);
  static rz::DiskTracks hd2 = Base(true);
  return hd ? hd2 : d2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 16 * 1024) return 0;
  const bool hd = (data[0] & 1) != 0;
  const int badCopies = (data[0] >> 1) & 3;
  const rz::N88Layout& layout = hd ? rz::N88Layout2HD() : rz::N88Layout2D();
  size_t pos = 1;

  // A formatted disk is built once per media; each input changes only the system
  // track and the tracks it damages, which are put back before the next input.
  static std::vector<std::pair<bool, size_t>> touched;
  for (const auto& [media, t] : touched) Formatted(media).tracks[t] = Base(media).tracks[t];
  touched.assign(1, {hd, static_cast<size_t>(layout.systemTrack)});
  rz::DiskTracks& disk = Formatted(hd);
  auto& system = disk.tracks[static_cast<size_t>(layout.systemTrack)].sectors;

  // The table, the same in every copy; the first copies read with an error hold junk.
  for (int c = 0; c < layout.clusters && pos < size; ++c, ++pos) {
    for (int r = layout.fatFirst; r <= layout.fatLast; ++r) system[static_cast<size_t>(r - 1)].data[c] = data[pos];
  }
  for (int k = 0; k < badCopies && k < 3; ++k) {
    rz::D88Sector& s = system[static_cast<size_t>(layout.fatFirst - 1 + k)];
    s.status = rz::kStatusDataCrc;
    s.data.assign(256, 0xFE);
  }
  // Directory entries.
  const size_t entries = std::min<size_t>((size - pos) / rz::kN88EntrySize, 1 + (data[0] >> 3));
  const size_t dirEnd = pos + entries * rz::kN88EntrySize;
  for (size_t i = 0; pos < dirEnd; ++i, ++pos) {
    system[static_cast<size_t>(layout.directoryFirst - 1) + i / 256].data[i % 256] = data[pos];
  }
  // Sector damage.
  for (; pos + 1 < size; pos += 2) {
    const size_t t = data[pos] % static_cast<size_t>(disk.trackCount);
    const int r = data[pos + 1] & 0x7F;
    touched.emplace_back(hd, t);
    auto& sectors = disk.tracks[t].sectors;
    for (size_t i = 0; i < sectors.size(); ++i) {
      if (sectors[i].r != r) continue;
      if (data[pos + 1] & 0x80) {
        sectors[i].status = rz::kStatusNoAddressMark;
      } else {
        sectors.erase(sectors.begin() + static_cast<std::ptrdiff_t>(i));
      }
      break;
    }
  }

  rz::N88Directory dir;
  std::string error;
  if (!rz::ReadN88Directory(disk, dir, error)) {
    if (error.empty() || !dir.files.empty()) std::abort();
    return 0;
  }
  if (dir.layout != &layout || !NoEmptyLines(dir.warnings)) std::abort();
  if (dir.freeClusters < 0 || dir.freeClusters > layout.clusters) std::abort();
  const int64_t mostSector = 256;
  const int64_t mostFile = static_cast<int64_t>(layout.clusters) * layout.sectorsPerCluster * mostSector;
  for (const rz::N88Entry& e : dir.files) {
    if (e.clusters < 0 || e.clusters > layout.clusters) std::abort();
    if (e.storedBytes < 0 || e.storedBytes > mostFile) std::abort();
    if (e.name.size() > 6 || e.extension.size() > 3 || !NoEmptyLines(e.damage)) std::abort();
    const rz::N88File file = rz::ExtractN88File(disk, dir, e);
    // Extraction walks the same chain the listing did.
    if (file.damage != e.damage || file.kind != e.kind) std::abort();
    if (static_cast<int64_t>(file.bytes.size()) > e.storedBytes) std::abort();
    if (e.kind == rz::N88Kind::Ascii && static_cast<int64_t>(file.bytes.size()) != e.size) std::abort();
    if (e.kind != rz::N88Kind::Ascii && static_cast<int64_t>(file.bytes.size()) != e.storedBytes) std::abort();
    if (rz::N88FileName(e).empty() && !e.name.empty()) std::abort();
  }
  return 0;
}
