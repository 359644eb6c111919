// SPDX-License-Identifier: MIT
// Treats arbitrary bytes as a D88 file for `check` and `check --fix`: the whole-file
// check and the mend must stay inside the file, the mend must keep every disk it
// leaves alone byte for byte, and mending a mended file that checks clean changes
// nothing. The mend never puts a sector on a track other than the one it was read
// for, and never leaves fewer sound sectors than the input held.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/d88.h"
#include "image/d88_check.h"
#include "image/d88_check_file.h"
#include "image/file_io.h"
#include "image/media_codes.h"

namespace {

std::string ScratchPath(int which) {
  const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(dir) + "/rz-d88-check-fuzz-" + std::to_string(::getpid()) + "-" + std::to_string(which) + ".d88";
}

struct ScratchRemover {
  ~ScratchRemover() {
    std::remove(ScratchPath(0).c_str());
    std::remove(ScratchPath(1).c_str());
  }
};

void WriteScratch(const std::string& path, const uint8_t* data, size_t size) {
  static ScratchRemover remover;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

rz::FileCheckReport CheckBytes(int which, const std::vector<uint8_t>& bytes) {
  const std::string path = ScratchPath(which);
  WriteScratch(path, bytes.data(), bytes.size());
  rz::FileIO file(path, rz::FileIO::ReadOnly);
  if (!file.IsOpen()) std::abort();
  rz::FileCheckReport report = rz::CheckD88File(file);
  for (const rz::FileFinding& f : report.findings) {
    if (f.disk < 0 || f.disk > report.disks || rz::SourceText(f.text).empty()) std::abort();
  }
  return report;
}

// A sound sector: one that a write-back of the file puts on the floppy as it is and
// that reads back as the sector it is. It lies in a disk of the size-field chain
// (LocateDisk) that the write-back accepts (CheckDisk finds no fault), on a track
// t of the media, among the first 64 records that the track's first record
// announces and within the track's first 12288 data bytes; it was read without an
// error (status 0) and its data size is that of its N (N at most 7), and its C/H are
// track t's (cylinder t / 2, head t mod 2).
int SoundSectors(const std::string& path, const std::vector<uint8_t>& bytes) {
  rz::FileIO file(path, rz::FileIO::ReadOnly);
  if (!file.IsOpen()) std::abort();
  int sound = 0;
  for (int n = 1; rz::LocateDisk(file, n); ++n) {
    const int64_t at = file.baseOffset;
    const rz::DiskCheck check = rz::CheckDisk(file);
    if (check.Damaged()) continue;
    const uint8_t* disk = bytes.data() + at;
    uint8_t header[rz::kDiskHeaderSize];
    std::memcpy(header, disk, rz::kDiskHeaderSize);
    rz::NormalizeHeader(header);
    const uint32_t size = rz::GetLe32(disk + rz::kDiskSizeOffset);
    for (int t = 0; t < check.trackCount; ++t) {
      uint64_t pos = rz::GetLe32(header + rz::kTrackTableOffset + 4 * t);
      if (pos == 0 || pos + rz::kSectorHeaderSize > size) continue;
      const int count = std::min<int>(rz::SectorHeader::Unpack(disk + pos).sectorCount, rz::kMostSectorsWritten);
      int64_t data = 0;
      for (int i = 0; i < count && pos + rz::kSectorHeaderSize <= size; ++i) {
        const rz::SectorHeader h = rz::SectorHeader::Unpack(disk + pos);
        pos += rz::kSectorHeaderSize + h.dataSize;
        data += h.dataSize;
        if (pos > size || data > rz::kMostTrackDataWritten) break;
        if (h.status == rz::kStatusOk && h.n <= 7 && h.dataSize == (128u << h.n) && h.c * 2 + h.h == t) ++sound;
      }
    }
  }
  return sound;
}

// The records the mend put on track `t` of the disk at `out` that do not carry
// track t's C/H must be among the records that the input's entry for track t (of the
// disk the mend read at `in`) announces: the records it was read for. Bytes 4-5 (the
// sector count) may differ.
void ExpectSectorsOnTheirTracks(const std::vector<uint8_t>& input, int64_t in, const std::vector<uint8_t>& mended,
                                int64_t out) {
  const uint8_t* disk = mended.data() + out;
  const uint32_t size = rz::GetLe32(disk + rz::kDiskSizeOffset);
  const int tracks = (rz::MediaCodeOfMediaByte(disk[rz::kDiskMediaOffset]) & 1) ? rz::kTracks2DD : rz::kTracks2D;
  const int64_t inLength = static_cast<int64_t>(input.size()) - in;
  for (int t = 0; t < tracks; ++t) {
    uint64_t pos = rz::GetLe32(disk + rz::kTrackTableOffset + 4 * t);
    if (pos == 0 || pos + rz::kSectorHeaderSize > size) continue;
    const int count = rz::SectorHeader::Unpack(disk + pos).sectorCount;
    for (int i = 0; i < count && pos + rz::kSectorHeaderSize <= size; ++i) {
      const rz::SectorHeader h = rz::SectorHeader::Unpack(disk + pos);
      const uint64_t length = rz::kSectorHeaderSize + h.dataSize;
      if (pos + length > size) break;
      if (h.c * 2 + h.h != t) {
        // Walk the input's track t as its entry announces it.
        bool found = false;
        if (inLength >= rz::kDiskHeaderSize) {
          const uint8_t* from = input.data() + in;
          uint64_t at = rz::GetLe32(from + rz::kTrackTableOffset + 4 * t);
          const int announced = at != 0 && at + rz::kSectorHeaderSize <= static_cast<uint64_t>(inLength)
                                    ? std::max<int>(1, rz::SectorHeader::Unpack(from + at).sectorCount)
                                    : 0;
          for (int k = 0; k < announced && !found && at + rz::kSectorHeaderSize <= static_cast<uint64_t>(inLength); ++k) {
            const uint64_t l = rz::kSectorHeaderSize + rz::SectorHeader::Unpack(from + at).dataSize;
            if (at + l > static_cast<uint64_t>(inLength)) break;
            found = l == length && std::memcmp(from + at, disk + pos, 4) == 0 &&
                    std::memcmp(from + at + 6, disk + pos + 6, length - 6) == 0;
            at += l;
          }
        }
        if (!found) std::abort();
      }
      pos += length;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::vector<uint8_t> input(data, data + size);
  const rz::FileCheckReport report = CheckBytes(0, input);

  const rz::MendResult mend = rz::MendD88Bytes(input);
  if (!mend.ok) {
    // A refusal says why, and a clean file is never refused.
    if (rz::SourceText(mend.why).empty() || report.Clean()) std::abort();
    return 0;
  }
  // A clean file is not changed by the mend.
  if (report.Clean() && (mend.bytes != input || !mend.changes.empty())) std::abort();
  if (mend.changes.empty() && mend.bytes != input) std::abort();
  const rz::FileCheckReport after = CheckBytes(1, mend.bytes);
  // No sector moves to another track, and no sound sector is lost.
  int64_t out = 0;
  for (const int64_t in : mend.diskOffsets) {
    if (out + rz::kDiskHeaderSize > static_cast<int64_t>(mend.bytes.size())) std::abort();
    ExpectSectorsOnTheirTracks(input, in, mend.bytes, out);
    out += rz::GetLe32(mend.bytes.data() + out + rz::kDiskSizeOffset);
  }
  if (SoundSectors(ScratchPath(1), mend.bytes) < SoundSectors(ScratchPath(0), input)) std::abort();
  if (!after.Clean()) return 0;
  const rz::MendResult twice = rz::MendD88Bytes(mend.bytes);
  if (!twice.ok || twice.bytes != mend.bytes || !twice.changes.empty()) std::abort();
  return 0;
}
