// SPDX-License-Identifier: MIT
// Reading the tracks of a disk already in a D88 file, bounded by the disk's size.
#include "image/d88_tracks.h"

#include <algorithm>

#include "image/file_io.h"

namespace rz {

namespace {

// Turns one disk of an open D88 file into tracks and sectors in memory. ReadDiskTracks loads the
// whole disk into one buffer, then follows each used track table entry from record to record,
// checking every position against the disk's size before reading there. It seeks to 0, so the
// caller must first have set the file to the wanted disk. TrackFactsOf then takes the result and
// has each track classified from its sectors' facts, without their data.
constexpr uint32_t kShortHeaderSize = 672;

std::string TrackError(int t, const char* what) { return "track " + std::to_string(t) + ": " + what; }

}  // namespace

bool ReadDiskTracks(FileIO& file, DiskTracks& out, std::string& error) {
  out = DiskTracks{};
  uint8_t raw[kDiskHeaderSize] = {};
  if (!file.Seek(0, 0) || file.Read(raw, kDiskHeaderSize) != kDiskHeaderSize) {
    error = "the disk header is incomplete";
    return false;
  }
  // The rest is read only for a size that can be a disk's; the parse names what is
  // wrong with any other, and a short read as the file ending inside the disk.
  std::vector<uint8_t> bytes(std::begin(raw), std::end(raw));
  const uint32_t size = GetLe32(raw + kDiskSizeOffset);
  if (size != kUnfinishedDiskMarker && size > static_cast<uint32_t>(kDiskHeaderSize) && size <= kLargestDiskSize) {
    bytes.resize(size, 0);
    const int rest = static_cast<int>(size) - kDiskHeaderSize;
    const int got = file.Read(bytes.data() + kDiskHeaderSize, rest);
    if (got != rest) bytes.resize(static_cast<size_t>(kDiskHeaderSize + std::max(got, 0)));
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
    const TrackRecords walked = WalkTrackRecords(bytes.data(), size, entry, size, false);
    switch (walked.walk) {
      case TrackWalk::Records:
      case TrackWalk::NoSector: break;  // no records: unformatted
      case TrackWalk::CountNotPossible: error = TrackError(t, "the sector count is not possible"); return false;
      case TrackWalk::PastEnd:
      case TrackWalk::IntoNextTrack:
        error = TrackError(t, "a sector record runs past the end of the disk");
        return false;
      case TrackWalk::DataPastEnd: error = TrackError(t, "sector data runs past the end of the disk"); return false;
    }
    track.sectors = SectorsAt(bytes.data(), walked.records);
    for (const RecordPlace& place : walked.records) track.dataAt.push_back(place.at + kSectorHeaderSize);
  }
  return true;
}

uint32_t DataOffsetOf(const DiskTracks& disk, const D88Sector& sector) {
  for (const TrackImage& t : disk.tracks) {
    if (t.sectors.empty() || &sector < t.sectors.data() || &sector >= t.sectors.data() + t.sectors.size()) continue;
    return t.dataAt[static_cast<size_t>(&sector - t.sectors.data())];
  }
  return 0;
}

const D88Sector* FindSector(const DiskTracks& disk, int track, int r) {
  if (track < 0 || track >= static_cast<int>(disk.tracks.size())) return nullptr;
  for (const D88Sector& s : disk.tracks[static_cast<size_t>(track)].sectors) {
    if (s.r == r) return &s;
  }
  return nullptr;
}

D88Sector* FindSector(DiskTracks& disk, int track, int r) {
  return const_cast<D88Sector*>(FindSector(static_cast<const DiskTracks&>(disk), track, r));
}

std::vector<int> TracksWithErrorSectors(const DiskTracks& disk) {
  std::vector<int> out;
  for (const TrackImage& t : disk.tracks) {
    const bool bad = std::any_of(t.sectors.begin(), t.sectors.end(),
                                 [](const D88Sector& s) { return StatusIsError(s.status); });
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
    for (const D88Sector& s : t.sectors) f.sectors.push_back(FactOfSector(s));
    f.state = ClassifyTrack(f.sectors);
    facts.push_back(std::move(f));
  }
  return facts;
}

}  // namespace rz
