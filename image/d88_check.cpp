// SPDX-License-Identifier: MIT
// The rules that a disk must pass before it is written back, and that `info` reports.
#include "image/d88_check.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "image/d88.h"
#include "image/d88_sector.h"
#include "image/file_io.h"
#include "image/media_codes.h"

namespace rz {

namespace {

// The header length that the write-back's clean-up leaves: the first track's offset
// among the first 84 entries, or 688.
uint32_t HeaderLength(const uint8_t* raw) {
  uint32_t first = kDiskHeaderSize;
  for (int t = 0; t < kTracks2D; ++t) {
    const uint32_t entry = GetLe32(raw + kTrackTableOffset + 4 * t);
    if (entry != 0 && entry < first) first = entry;
  }
  return first;
}

void CheckTrack(const std::vector<uint8_t>& disk, uint32_t size, uint32_t end, int t, uint32_t entry,
                uint32_t regionEnd, DiskCheck& out) {
  auto fault = [&](DiskFault f, uint32_t value = 0) { out.faults.push_back({f, t, value}); };
  const TrackRecords walked = WalkTrackRecords(disk.data(), end, entry, regionEnd, regionEnd < size);
  switch (walked.walk) {
    case TrackWalk::Records: break;
    case TrackWalk::NoSector: return;  // unformatted: what lies in its room is slack
    case TrackWalk::CountNotPossible: return fault(DiskFault::SectorCountNotPossible, walked.announced);
    case TrackWalk::PastEnd:
    case TrackWalk::DataPastEnd: return fault(DiskFault::RecordPastDiskEnd);
    case TrackWalk::IntoNextTrack: return fault(DiskFault::RunsIntoNextTrack);
  }
  const int count = walked.announced;
  bool disagree = false;
  int64_t data = 0;
  for (size_t i = 0; i < walked.records.size(); ++i) {
    const SectorHeader& h = walked.records[i].header;
    disagree = disagree || h.sectorCount != count;
    if (i < kMostSectorsWritten) data += h.dataSize;
  }
  // Whole records between the announced ones and the next track: the count leaves
  // them out (a track whose records count 1, 2, 3 ... shows as one sector).
  // A disk cut short holds only `end` bytes: what lies past them is not there to read.
  if (!RecordsBehind(disk.data(), walked.recordsEnd, regionEnd, end).empty()) disagree = true;
  if (disagree) out.countsDisagree.push_back(t);
  if (count > kMostSectorsWritten) out.tooManySectors.push_back(t);
  if (data > kMostTrackDataWritten) out.dataCut.push_back(t);
}

}  // namespace

DiskCheck CheckDisk(FileIO& file) {
  DiskCheck out;
  auto disk = [&](DiskFault f, uint32_t value = 0) { out.faults.push_back({f, -1, value}); };
  if (!file.Seek(0, 2)) {
    disk(DiskFault::HeaderCut);
    return out;
  }
  const int64_t available = file.Tell();
  std::vector<uint8_t> bytes(kDiskHeaderSize, 0);
  if (available < kDiskHeaderSize || !file.Seek(0, 0) || file.Read(bytes.data(), kDiskHeaderSize) != kDiskHeaderSize) {
    disk(DiskFault::HeaderCut);
    return out;
  }
  out.mediaCode = MediaCodeOfMediaByte(bytes[kDiskMediaOffset]);
  out.trackCount = TrackCountOfMedia(out.mediaCode);
  const uint32_t size = GetLe32(bytes.data() + kDiskSizeOffset);
  if (size == kUnfinishedDiskMarker) {
    disk(DiskFault::Unfinished);
    return out;
  }
  if (size < static_cast<uint32_t>(kDiskHeaderSize) || size > kLargestDiskSize) {
    disk(DiskFault::SizeNotPossible, size);
    return out;
  }
  // A disk cut short is checked as far as the file goes, so that the first track
  // that suffers is named.
  const auto end = static_cast<uint32_t>(std::min<int64_t>(size, available));
  bytes.resize(end, 0);
  const int rest = static_cast<int>(end) - kDiskHeaderSize;
  if (rest > 0 && file.Read(bytes.data() + kDiskHeaderSize, rest) != rest) {
    disk(DiskFault::HeaderCut);
    return out;
  }

  const uint32_t headerLength = HeaderLength(bytes.data());
  // A first track inside the table would make the clean-up below erase the table
  // (and the size field with it), so that the disk would pass as one without tracks.
  if (headerLength < kShortestHeader) {
    for (int t = 0; t < kTracks2D; ++t) {
      const uint32_t entry = GetLe32(bytes.data() + kTrackTableOffset + 4 * t);
      if (entry != 0 && entry < kShortestHeader) out.faults.push_back({DiskFault::TrackInHeader, t, entry});
    }
    return out;
  }
  uint8_t header[kDiskHeaderSize];
  std::memcpy(header, bytes.data(), kDiskHeaderSize);
  NormalizeHeader(header);
  const DiskHeader h = DiskHeader::Unpack(header);
  std::set<uint32_t> starts;
  for (uint32_t entry : h.trackTable) {
    if (entry != 0) starts.insert(entry);
  }
  for (int t = 0; t < kTrackTableEntries; ++t) {
    const uint32_t entry = h.trackTable[static_cast<size_t>(t)];
    if (entry == 0) continue;
    if (t >= out.trackCount) {
      out.beyondMedia.push_back(t);
      continue;
    }
    if (entry < kShortestHeader || entry < headerLength) {
      out.faults.push_back({DiskFault::TrackInHeader, t, entry});
      continue;
    }
    if (entry >= size) {
      out.faults.push_back({DiskFault::TrackOutsideDisk, t, entry});
      continue;
    }
    const auto next = starts.upper_bound(entry);
    const uint32_t regionEnd = next == starts.end() ? size : std::min(*next, size);
    CheckTrack(bytes, size, end, t, entry, regionEnd, out);
  }
  if (size > available) disk(DiskFault::FileEndsInsideDisk);
  return out;
}

std::string DescribeFault(const DiskProblem& p) {
  std::string track = p.track >= 0 ? "track " + std::to_string(p.track) + ": " : "";
  switch (p.fault) {
    case DiskFault::HeaderCut: return "the disk header is incomplete";
    case DiskFault::Unfinished: return "the disk is unfinished (its reception did not complete)";
    case DiskFault::SizeNotPossible: return "the disk size " + std::to_string(p.value) + " is not possible";
    case DiskFault::FileEndsInsideDisk: return "the file ends inside the disk";
    case DiskFault::TrackInHeader: return track + "the track table points into the header";
    case DiskFault::TrackOutsideDisk: return track + "the track table points outside the disk";
    case DiskFault::SectorCountNotPossible: return track + "the sector count " + std::to_string(p.value) + " is not possible";
    case DiskFault::RecordPastDiskEnd: return track + "a sector record runs past the end of the disk";
    case DiskFault::RunsIntoNextTrack: return track + "its sector records run into the next track's";
  }
  return track + "damaged";
}

}  // namespace rz
