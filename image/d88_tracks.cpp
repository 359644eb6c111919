// SPDX-License-Identifier: MIT
// Reading the tracks of a disk already in a D88 file, bounded by the disk's size.
#include "image/d88_tracks.h"

#include <algorithm>

#include "image/file_io.h"

namespace rz {

namespace {

constexpr uint32_t kShortHeaderSize = 672;

std::string TrackError(int t, const char* what) { return "track " + std::to_string(t) + ": " + what; }

}  // namespace

SectorFact FactOfSector(const SectorHeader& header) {
  SectorFact f;
  f.c = header.c;
  f.h = header.h;
  f.r = header.r;
  f.n = header.n;
  f.status = header.status;
  f.deleted = header.deleted != 0 || StatusIsDeleted(header.status);
  f.fm = (header.density & kDensityFm) != 0;
  f.dataSize = header.dataSize;
  return f;
}

bool ReadDiskTracks(FileIO& file, DiskTracks& out, std::string& error) {
  out = DiskTracks{};
  uint8_t raw[kDiskHeaderSize] = {};
  if (!file.Seek(0, 0) || file.Read(raw, kDiskHeaderSize) != kDiskHeaderSize) {
    error = "the disk header is incomplete";
    return false;
  }
  const uint32_t size = GetLe32(raw + kDiskSizeOffset);
  if (size == kUnfinishedDiskMarker) {
    error = "the disk is unfinished (its reception did not complete)";
    return false;
  }
  if (size < static_cast<uint32_t>(kDiskHeaderSize) || size > kLargestDiskSize) {
    error = "the disk size " + std::to_string(size) + " is not possible";
    return false;
  }
  std::vector<uint8_t> bytes(size, 0);
  std::copy(std::begin(raw), std::end(raw), bytes.begin());
  const int rest = static_cast<int>(size) - kDiskHeaderSize;
  if (rest > 0 && file.Read(bytes.data() + kDiskHeaderSize, rest) != rest) {
    error = "the file ends inside the disk";
    return false;
  }
  return ParseDiskTracks(bytes, out, error);
}

bool ParseDiskTracks(const std::vector<uint8_t>& bytes, DiskTracks& out, std::string& error) {
  out = DiskTracks{};
  if (bytes.size() < static_cast<size_t>(kDiskHeaderSize)) {
    error = "the disk header is incomplete";
    return false;
  }
  // The records of a short header's first track start inside these 688 bytes: the
  // disk's bytes keep them, only the header read is cleaned up.
  uint8_t raw[kDiskHeaderSize];
  std::copy(bytes.begin(), bytes.begin() + kDiskHeaderSize, raw);
  NormalizeHeader(raw);
  out.header = DiskHeader::Unpack(raw);
  const uint32_t size = out.header.diskSize;
  if (size == kUnfinishedDiskMarker) {
    error = "the disk is unfinished (its reception did not complete)";
    return false;
  }
  if (size < static_cast<uint32_t>(kDiskHeaderSize) || size > kLargestDiskSize) {
    error = "the disk size " + std::to_string(size) + " is not possible";
    return false;
  }
  if (size > bytes.size()) {
    error = "the file ends inside the disk";
    return false;
  }

  out.mediaCode = MediaCodeOfMediaByte(out.header.mediaType);
  out.trackCount = TrackCountOfMedia(out.mediaCode);
  out.tracks.resize(static_cast<size_t>(out.trackCount));
  for (int t = 0; t < out.trackCount; ++t) {
    TrackImage& track = out.tracks[static_cast<size_t>(t)];
    track.track = t;
    const uint32_t entry = out.header.trackTable[static_cast<size_t>(t)];
    if (entry == 0) continue;
    // A header may be 672 bytes long (room for 160 entries), as the disk check allows.
    if (entry < kShortHeaderSize || entry >= size) {
      error = TrackError(t, "the track table points outside the disk");
      return false;
    }
    size_t pos = entry;
    int count = 1;
    for (int i = 0; i < count; ++i) {
      if (pos + kSectorHeaderSize > size) {
        error = TrackError(t, "a sector record runs past the end of the disk");
        return false;
      }
      const SectorHeader h = SectorHeader::Unpack(bytes.data() + pos);
      if (i == 0) {
        count = h.sectorCount;
        if (count < 1 || count > kMostSectorsPerTrack) {
          error = TrackError(t, "the sector count is not possible");
          return false;
        }
      }
      pos += kSectorHeaderSize;
      if (pos + h.dataSize > size) {
        error = TrackError(t, "sector data runs past the end of the disk");
        return false;
      }
      SectorImage s;
      s.fact = FactOfSector(h);
      s.dataOffset = static_cast<uint32_t>(pos);
      s.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                    bytes.begin() + static_cast<std::ptrdiff_t>(pos + h.dataSize));
      pos += h.dataSize;
      track.sectors.push_back(std::move(s));
    }
  }
  return true;
}

std::vector<int> TracksWithErrorSectors(const DiskTracks& disk) {
  std::vector<int> out;
  for (const TrackImage& t : disk.tracks) {
    const bool bad = std::any_of(t.sectors.begin(), t.sectors.end(),
                                 [](const SectorImage& s) { return StatusIsError(s.fact.status); });
    if (bad) out.push_back(t.track);
  }
  return out;
}

std::vector<TrackFact> TrackFactsOf(const DiskTracks& disk) {
  std::vector<TrackFact> facts;
  facts.reserve(disk.tracks.size());
  for (const TrackImage& t : disk.tracks) {
    TrackFact f;
    f.track = t.track;
    for (const SectorImage& s : t.sectors) f.sectors.push_back(s.fact);
    f.state = ClassifyTrack(f.sectors);
    facts.push_back(std::move(f));
  }
  return facts;
}

}  // namespace rz
