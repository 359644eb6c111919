// SPDX-License-Identifier: MIT
// Treats arbitrary bytes as a D88 file: the disk list, the walk that finds disk N or
// the append position, the header and sector record packing, the header clean-up and
// the reading of a track's records for a write-back, and the check of a disk before
// its write-back must stay inside their buffers and agree with each other.
//
// Input: byte 0 chooses the disk a second walk looks for; the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "image/d88.h"
#include "image/d88_check.h"
#include "image/d88_tracks.h"
#include "image/file_io.h"
#include "jobs/disk_writeback.h"
#include "jobs/track_layout.h"

namespace {

const std::string& ScratchPath() {
  static const std::string path = [] {
    const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/rz-d88-walk-fuzz-" + std::to_string(::getpid()) + ".d88";
  }();
  return path;
}

// Removes the scratch file when the fuzzer exits.
struct ScratchRemover {
  ~ScratchRemover() { std::remove(ScratchPath().c_str()); }
};

void WriteScratch(const uint8_t* data, size_t size) {
  static ScratchRemover remover;
  FILE* f = std::fopen(ScratchPath().c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

// Packing what was unpacked gives the bytes back, reserved bytes cleared.
void CheckHeaderPacking(const uint8_t* bytes) {
  std::unique_ptr<uint8_t[]> in(new uint8_t[rz::kDiskHeaderSize]);
  std::memcpy(in.get(), bytes, rz::kDiskHeaderSize);
  std::unique_ptr<uint8_t[]> out(new uint8_t[rz::kDiskHeaderSize]);
  rz::DiskHeader::Unpack(in.get()).Pack(out.get());
  for (int i = 0; i < rz::kDiskHeaderSize; ++i) {
    const uint8_t want = (i >= 17 && i < 26) ? 0 : in[static_cast<size_t>(i)];
    if (out[static_cast<size_t>(i)] != want) std::abort();
  }

  // The clean-up keeps everything before the first track's data and clears the rest.
  std::unique_ptr<uint8_t[]> once(new uint8_t[rz::kDiskHeaderSize]);
  std::memcpy(once.get(), in.get(), rz::kDiskHeaderSize);
  rz::NormalizeHeader(once.get());
  uint32_t first = rz::kDiskHeaderSize;
  for (int t = 0; t < rz::kTracks2D; ++t) {
    const uint32_t entry = rz::GetLe32(in.get() + 32 + 4 * t);
    if (entry != 0 && entry < first) first = entry;
  }
  for (uint32_t i = 0; i < static_cast<uint32_t>(rz::kDiskHeaderSize); ++i) {
    const uint8_t want = i < first ? in[i] : 0;
    if (once[i] != want) std::abort();
  }
  // A second clean-up changes nothing, as long as the first left the entries it
  // reads alone (a track starting inside the table itself cuts entries in half).
  if (first < static_cast<uint32_t>(32 + 4 * rz::kTracks2D)) return;
  std::unique_ptr<uint8_t[]> twice(new uint8_t[rz::kDiskHeaderSize]);
  std::memcpy(twice.get(), once.get(), rz::kDiskHeaderSize);
  rz::NormalizeHeader(twice.get());
  if (std::memcmp(once.get(), twice.get(), rz::kDiskHeaderSize) != 0) std::abort();
}

void CheckSectorPacking(const uint8_t* bytes) {
  uint8_t in[rz::kSectorHeaderSize];
  std::memcpy(in, bytes, sizeof in);
  uint8_t out[rz::kSectorHeaderSize];
  rz::SectorHeader::Unpack(in).Pack(out);
  for (int i = 0; i < rz::kSectorHeaderSize; ++i) {
    const uint8_t want = (i >= 9 && i < 14) ? 0 : in[i];
    if (out[i] != want) std::abort();
  }
}

// Every track of the disk at the file's base offset, read as a write-back reads it.
void CheckTrackRecords(rz::FileIO& file, const uint8_t* header) {
  std::unique_ptr<rz::TrackSector[]> table(new rz::TrackSector[rz::kMaxTrackSectors]);
  std::unique_ptr<uint8_t[]> data(new uint8_t[rz::kTrackDataSize]);
  for (int t = 0; t < rz::kTrackTableEntries; ++t) {
    const uint32_t entry = rz::GetLe32(header + 32 + 4 * t);
    if (entry == 0) continue;
    const int count = rz::ReadTrackSectors(file, entry, table.get(), data.get());
    if (count == -1) continue;
    if (count < 0 || count > rz::kMaxTrackSectors) std::abort();
    int64_t total = 0;
    for (int i = 0; i < count; ++i) {
      const rz::TrackSector& s = table[static_cast<size_t>(i)];
      if (s.length < 0 || s.data < data.get()) std::abort();
      if (s.data + s.length > data.get() + rz::kTrackDataSize) std::abort();
      if (s.density != 0x00 && s.density != 0x40) std::abort();
      total += s.length;
    }
    if (total > rz::kTrackDataSize) std::abort();
  }
}

// The check before a write-back and the track map agree: a disk the check passes
// reads whole, every track of it as the write-back reads it.
void CheckDiskCheck(rz::FileIO& file, const uint8_t* header) {
  const rz::DiskCheck check = rz::CheckDisk(file);
  for (const rz::DiskProblem& p : check.faults) {
    if (p.track < -1 || p.track >= rz::kTrackTableEntries || rz::DescribeFault(p).empty()) std::abort();
  }
  if (check.Damaged()) return;
  rz::DiskTracks tracks;
  std::string error;
  if (!rz::ReadDiskTracks(file, tracks, error)) std::abort();
  std::unique_ptr<uint8_t[]> normalized(new uint8_t[rz::kDiskHeaderSize]);
  std::memcpy(normalized.get(), header, rz::kDiskHeaderSize);
  rz::NormalizeHeader(normalized.get());
  std::unique_ptr<rz::TrackSector[]> table(new rz::TrackSector[rz::kMaxTrackSectors]);
  std::unique_ptr<uint8_t[]> data(new uint8_t[rz::kTrackDataSize]);
  for (int t = 0; t < check.trackCount; ++t) {
    const uint32_t entry = rz::GetLe32(normalized.get() + 32 + 4 * t);
    if (entry == 0) continue;
    // A track the map shows without sectors is one the write-back writes unformatted.
    const int count = rz::ReadTrackSectors(file, entry, table.get(), data.get());
    if (count < 0 || (count == 0) != tracks.tracks[static_cast<size_t>(t)].sectors.empty()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 64 * 1024) return 0;
  const int wanted = data[0] % 8;
  const uint8_t* fileBytes = data + 1;
  const size_t fileSize = size - 1;
  WriteScratch(fileBytes, fileSize);

  rz::FileIO file(ScratchPath(), rz::FileIO::ReadOnly);
  if (!file.IsOpen()) std::abort();

  const rz::DiskList list = rz::ListDisks(file);
  if (file.baseOffset != 0) std::abort();
  uint64_t end = 0;
  for (size_t i = 0; i < list.disks.size(); ++i) {
    const rz::DiskListEntry& d = list.disks[i];
    if (d.number != static_cast<int>(i) + 1 || static_cast<uint64_t>(d.offset) != end) std::abort();
    if (d.size == 0 || d.size > rz::kLargestDiskSize || d.size == rz::kUnfinishedDiskMarker) std::abort();
    if (d.nameBytes.size() > 16 || d.nameBytes.find('\0') != std::string::npos) std::abort();
    if (!rz::ProtectText(d.writeProtect) || !rz::MediaTypeText(d.mediaType)) std::abort();
    if (!d.headerComplete) std::abort();
    if (static_cast<uint64_t>(d.offset) + d.size > fileSize) std::abort();
    if (d.size < static_cast<uint32_t>(rz::kDiskHeaderSize)) std::abort();
    end += d.size;
  }

  // The walk agrees with the list: every listed disk is found where the list puts it;
  // one past the last gives the append position, or tells why there is none.
  const int count = static_cast<int>(list.disks.size());
  for (int n = 1; n <= count + 1; ++n) {
    if (n != 1 && n != count && n != count + 1 && n != wanted) continue;
    rz::ChainEnd how = rz::ChainEnd::EndOfFile;
    const bool found = rz::LocateDisk(file, n, &how);
    if (n <= count) {
      if (!found || file.baseOffset != list.disks[static_cast<size_t>(n - 1)].offset) {
        std::abort();
      }
      continue;
    }
    // A disk cut short by the end of the file is not listed, but found on its own
    // so that its check can say what is missing.
    if (found && list.cutShort) continue;
    if (found || how != list.end) std::abort();
    if (how == rz::ChainEnd::Damaged && file.baseOffset != 0) std::abort();
    if (how != rz::ChainEnd::Damaged && static_cast<uint64_t>(file.baseOffset) != end) std::abort();
  }

  for (const rz::DiskListEntry& d : list.disks) {
    if (!d.headerComplete) continue;
    CheckHeaderPacking(fileBytes + d.offset);
    if (d.number == 1 || d.number == wanted) {
      if (!rz::LocateDisk(file, d.number)) std::abort();
      CheckTrackRecords(file, fileBytes + d.offset);
      CheckDiskCheck(file, fileBytes + d.offset);
    }
  }
  if (list.disks.empty() && fileSize >= static_cast<size_t>(rz::kDiskHeaderSize)) CheckHeaderPacking(fileBytes);
  if (fileSize >= static_cast<size_t>(rz::kSectorHeaderSize)) {
    CheckSectorPacking(fileBytes + fileSize - rz::kSectorHeaderSize);
  }
  return 0;
}
