// SPDX-License-Identifier: MIT
// Random put, kill and rename sequences on a blank N88-DISK BASIC disk, mixed with
// bytes changed on its system track. Each change either leaves a file system the
// reader takes without a warning or damage, its allocation table copies equal and
// no cluster in two chains, or is refused with the disk's bytes as they were.
//
// Input: byte 0 bit 0 chooses 2HD over 2D; then operations of 4 bytes: the kind
// (put, kill, rename, a system track byte changed), a name, and two parameters.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/d88_tracks.h"
#include "image/media_codes.h"
#include "image/n88_fs.h"
#include "image/n88_fs_write.h"

namespace {

const std::vector<uint8_t>& Blank(bool hd) {
  static const std::vector<uint8_t> disks[2] = {
      [] {
        std::vector<uint8_t> d;
        rz::CreateBlankDisk(rz::kMedia2D, "", true, d);
        return d;
      }(),
      [] {
        std::vector<uint8_t> d;
        rz::CreateBlankDisk(rz::kMedia2HD, "", true, d);
        return d;
      }()};
  return disks[hd ? 1 : 0];
}

// Few names, so that they clash; letters in both cases.
rz::N88Name NameOf(uint8_t b) {
  static const char* const kNames[] = {"A", "b", "HELLO", "hello", "LONGNM", "X1"};
  static const char* const kExtensions[] = {"", "BAS", "bas", "TXT"};
  return {kNames[b % 6], kExtensions[(b / 6) % 4]};
}

void Sound(const std::vector<uint8_t>& bytes) {
  rz::DiskTracks disk;
  std::string error;
  if (!rz::ParseDiskTracks(bytes, disk, error)) std::abort();
  rz::N88Directory dir;
  if (!rz::ReadN88Directory(disk, dir, error)) std::abort();
  if (!dir.warnings.empty()) std::abort();
  const rz::N88Layout& l = *dir.layout;
  const rz::TrackImage& system = disk.tracks[static_cast<size_t>(l.systemTrack)];
  const std::vector<uint8_t>* first = nullptr;
  std::vector<uint8_t> fat;
  for (const rz::D88Sector& s : system.sectors) {
    if (s.r < l.fatFirst || s.r > l.fatLast) continue;
    if (first == nullptr) first = &s.data;
    if (s.data != *first) std::abort();
  }
  if (first == nullptr) std::abort();
  std::vector<int> owner(static_cast<size_t>(l.clusters), -1);
  for (size_t i = 0; i < dir.files.size(); ++i) {
    const rz::N88Entry& e = dir.files[i];
    if (!e.damage.empty()) std::abort();
    int c = e.startCluster;
    for (int k = 0; k < e.clusters; ++k) {
      if (owner[static_cast<size_t>(c)] >= 0) std::abort();
      owner[static_cast<size_t>(c)] = static_cast<int>(i);
      const uint8_t v = (*first)[static_cast<size_t>(c)];
      if (v >= 0xA0) break;
      c = v;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 + 4 * 24) return 0;
  const bool hd = (data[0] & 1) != 0;
  std::vector<uint8_t> disk = Blank(hd);
  for (size_t pos = 1; pos + 4 <= size; pos += 4) {
    const uint8_t op = data[pos] % 4;
    const rz::N88Name name = NameOf(data[pos + 1]);
    const uint8_t a = data[pos + 2];
    const uint8_t b = data[pos + 3];
    if (op == 3) {
      rz::DiskTracks tracks;
      std::string error;
      if (!rz::ParseDiskTracks(disk, tracks, error)) std::abort();
      const rz::N88Layout& l = hd ? rz::N88Layout2HD() : rz::N88Layout2D();
      const auto& sectors = tracks.tracks[static_cast<size_t>(l.systemTrack)].sectors;
      const rz::D88Sector& s = sectors[static_cast<size_t>(a) % sectors.size()];
      disk[rz::DataOffsetOf(tracks, s) + b] = static_cast<uint8_t>(a * 31 + b);
      continue;
    }
    const std::vector<uint8_t> before = disk;
    rz::N88WriteResult r;
    if (op == 0) {
      rz::N88PutRequest p;
      p.name = name;
      p.kind = static_cast<rz::N88Kind>(a % 3);
      p.stored.assign(static_cast<size_t>(b) * 97 + a % 7, static_cast<uint8_t>(a));
      p.protect = (a & 0x40) != 0;
      p.replace = (a & 0x80) != 0;
      r = rz::PutN88File(disk, p);
    } else if (op == 1) {
      r = rz::KillN88File(disk, name);
    } else {
      r = rz::RenameN88File(disk, name, NameOf(a));
    }
    if (!r.ok()) {
      if (disk != before || r.detail.empty()) std::abort();
      continue;
    }
    // Whatever bytes were changed before, a disk the writer took and wrote is sound.
    Sound(disk);
  }
  return 0;
}
