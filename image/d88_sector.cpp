// SPDX-License-Identifier: MIT
#include "image/d88_sector.h"

#include <algorithm>

namespace rz {

namespace {

// The largest size code the controller's arithmetic takes (32,768 bytes, MFM).
constexpr int kLargestSizeCode = 8;

}  // namespace

int SectorSizeOfN(int n) { return 128 << std::clamp(n, 0, kLargestSizeCode); }

uint8_t FlipDensityBit(uint8_t density) { return static_cast<uint8_t>(density ^ kDensityFm); }

SectorHeader HeaderOfSector(const D88Sector& s, int count) {
  SectorHeader h;
  h.c = s.c;
  h.h = s.h;
  h.r = s.r;
  h.n = s.n;
  h.sectorCount = static_cast<uint16_t>(count);
  h.density = s.density;
  h.deleted = s.deleted;
  h.status = s.status;
  h.dataSize = static_cast<uint16_t>(s.data.size());
  return h;
}

D88Sector SectorOfRecord(const SectorHeader& h, const uint8_t* data) {
  D88Sector s;
  s.c = h.c;
  s.h = h.h;
  s.r = h.r;
  s.n = h.n;
  s.density = h.density;
  s.deleted = h.deleted;
  s.status = h.status;
  s.data.assign(data, data + h.dataSize);
  return s;
}

void AppendTrackRecords(std::vector<uint8_t>& out, const std::vector<D88Sector>& sectors) {
  const int count = static_cast<int>(sectors.size());
  for (const D88Sector& s : sectors) {
    uint8_t header[kSectorHeaderSize];
    HeaderOfSector(s, count).Pack(header);
    out.insert(out.end(), header, header + kSectorHeaderSize);
    out.insert(out.end(), s.data.begin(), s.data.end());
  }
}

std::vector<uint8_t> PackTrackRecords(const std::vector<D88Sector>& sectors) {
  std::vector<uint8_t> out;
  AppendTrackRecords(out, sectors);
  return out;
}

TrackRecords WalkTrackRecords(const uint8_t* disk, uint32_t end, uint32_t entry, uint32_t regionEnd,
                              bool trackFollows) {
  TrackRecords out;
  out.recordsEnd = entry;
  uint64_t pos = entry;
  if (pos + kSectorHeaderSize > end) {
    out.walk = TrackWalk::PastEnd;
    return out;
  }
  out.announced = SectorHeader::Unpack(disk + pos).sectorCount;
  if (AnnouncesNoSector(disk + pos)) {
    out.walk = TrackWalk::NoSector;
    return out;
  }
  if (out.announced == 0 || out.announced > kMostSectorsPerTrack) {
    out.walk = TrackWalk::CountNotPossible;
    return out;
  }
  const int announced = out.announced;
  out = WalkRecords(disk, end, entry, announced, regionEnd, trackFollows);
  out.announced = announced;
  return out;
}

TrackRecords WalkRecords(const uint8_t* disk, uint32_t end, uint32_t entry, int count, uint32_t regionEnd,
                         bool trackFollows) {
  TrackRecords out;
  out.recordsEnd = entry;
  uint64_t pos = entry;
  // A record that reaches into the next track is named so first.
  auto beyond = [&](uint64_t at, TrackWalk pastEnd) {
    if (trackFollows && at > regionEnd) out.walk = TrackWalk::IntoNextTrack;
    else if (at > end) out.walk = pastEnd;
    else return false;
    return true;
  };
  for (int i = 0; i < count; ++i) {
    if (beyond(pos + kSectorHeaderSize, TrackWalk::PastEnd)) return out;
    RecordPlace record;
    record.at = static_cast<uint32_t>(pos);
    record.header = SectorHeader::Unpack(disk + pos);
    pos += kSectorHeaderSize + record.header.dataSize;
    if (beyond(pos, TrackWalk::DataPastEnd)) return out;
    record.end = static_cast<uint32_t>(pos);
    out.records.push_back(record);
    out.recordsEnd = record.end;
  }
  return out;
}

bool IsZeroRecord(const uint8_t* record) {
  return std::all_of(record, record + kSectorHeaderSize, [](uint8_t b) { return b == 0; });
}

bool AnnouncesNoSector(const uint8_t* firstRecord) { return IsZeroRecord(firstRecord); }

std::vector<RecordPlace> RecordsBetween(const uint8_t* disk, uint32_t start, uint32_t limit, uint32_t readable) {
  std::vector<RecordPlace> out;
  const uint64_t headersEnd = std::min(limit, readable);
  uint64_t pos = start;
  while (pos + kSectorHeaderSize <= headersEnd && !IsZeroRecord(disk + pos)) {
    RecordPlace r;
    r.header = SectorHeader::Unpack(disk + pos);
    const uint64_t next = pos + kSectorHeaderSize + r.header.dataSize;
    if (next > limit) break;
    r.at = static_cast<uint32_t>(pos);
    r.end = static_cast<uint32_t>(next);
    out.push_back(r);
    pos = next;
  }
  return out;
}

bool OnlyZeros(const uint8_t* disk, uint32_t from, uint32_t to) {
  return from <= to && std::all_of(disk + from, disk + to, [](uint8_t b) { return b == 0; });
}

bool RecordsFillRoom(const uint8_t* disk, const std::vector<RecordPlace>& records, uint32_t roomEnd,
                     uint32_t readable) {
  if (records.empty()) return false;
  const uint32_t last = records.back().end;
  // Past the bytes that are there, nothing can be told to be zeros.
  return last == roomEnd || (roomEnd <= readable && OnlyZeros(disk, last, roomEnd));
}

std::vector<RecordPlace> RecordsBehind(const uint8_t* disk, uint32_t recordsEnd, uint32_t regionEnd,
                                       uint32_t readable) {
  std::vector<RecordPlace> behind = RecordsBetween(disk, recordsEnd, regionEnd, readable);
  if (!RecordsFillRoom(disk, behind, regionEnd, readable)) behind.clear();
  return behind;
}

std::vector<D88Sector> SectorsAt(const uint8_t* disk, const std::vector<RecordPlace>& records) {
  std::vector<D88Sector> out;
  out.reserve(records.size());
  for (const RecordPlace& r : records) out.push_back(SectorOfRecord(r.header, disk + r.at + kSectorHeaderSize));
  return out;
}

}  // namespace rz
