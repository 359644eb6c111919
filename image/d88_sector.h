// SPDX-License-Identifier: MIT
// A sector of a D88 track and the records of one track: the one packer that writes
// them and the one walker that reads them, for every reader and writer of a disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/d88.h"

namespace rz {

// One sector as a D88 record holds it. The density, deleted and status bytes are
// kept as stored (a stray bit survives a copy); `data` is what the record's size
// field announces.
struct D88Sector {
  uint8_t c = 0, h = 0, r = 0, n = 0;
  uint8_t density = kDensityMfm;  // D88 byte: 0x00 MFM, 0x40 FM
  uint8_t deleted = 0;            // D88 byte: 0x10 deleted data mark
  uint8_t status = kStatusOk;     // D88 byte: 0x00, 0xA0, 0xB0, 0xF0 (or whatever a file holds)
  std::vector<uint8_t> data;

  bool Fm() const { return (density & kDensityFm) != 0; }
  bool Deleted() const { return deleted != 0; }
};

// The bytes a sector of size code N holds on the floppy: 128 << N. N=7 is 16,384
// bytes; codes above 8 (the largest the controller's arithmetic knows) count as 8.
// A D88 record's size field holds the bytes stored, which differ from this for a
// sector read with an error or cut short; the line's descriptors start their
// differences from a value of their own (jobs/sector_descriptors.h), not from this.
int SectorSizeOfN(int n);

// The density bit says opposite things in a D88 record (0x40: FM, single density)
// and on the line and in a track write's records (0x40: MFM). This turns the one
// into the other, both ways; other bits pass unchanged.
uint8_t FlipDensityBit(uint8_t density);
// The bit as the line and a track write's records take it: set for MFM.
constexpr uint8_t kLineDensityMfm = kDensityFm;

// The record header of a sector, with `count` as its sector-count field.
SectorHeader HeaderOfSector(const D88Sector& s, int count);
// The sector of a record header and the data that follows it.
D88Sector SectorOfRecord(const SectorHeader& h, const uint8_t* data);

// Appends the records of one track, each carrying the track's sector count.
void AppendTrackRecords(std::vector<uint8_t>& out, const std::vector<D88Sector>& sectors);
std::vector<uint8_t> PackTrackRecords(const std::vector<D88Sector>& sectors);

// Where one record lies in a disk's bytes.
struct RecordPlace {
  uint32_t at = 0;   // its header
  uint32_t end = 0;  // past its data
  SectorHeader header;
};

// How the walk of a track's announced records ended.
enum class TrackWalk {
  Records,           // every announced record lies whole inside the bounds
  NoSector,          // the first record is zero bytes (it announces 0 sectors): the track is unformatted
  CountNotPossible,  // the first record's count is above kMostSectorsPerTrack, or 0 on a record that is there
  PastEnd,           // a record's header runs past `end`
  DataPastEnd,       // a record's data runs past `end`
  IntoNextTrack,     // a record or its data runs past `regionEnd` while a track follows
};

struct TrackRecords {
  TrackWalk walk = TrackWalk::Records;
  int announced = 0;                 // the first record's count (0 when there is no record)
  std::vector<RecordPlace> records;  // the whole ones, up to where the walk ended
  uint32_t recordsEnd = 0;           // past the last whole record (the entry when none)
};

// The records a track's first record announces, from `entry` in `disk`. The bytes
// are there up to `end`; the track's room ends at `regionEnd` (where the next track
// starts, or the disk's size), and `trackFollows` tells whether a track starts there.
// A record that reaches into the next track is named so even where it would also
// run past `end`. Bytes behind the announced records, up to `regionEnd`, are not
// read: they are slack, or records the count leaves out (RecordsBehind tells).
TrackRecords WalkTrackRecords(const uint8_t* disk, uint32_t end, uint32_t entry, uint32_t regionEnd,
                              bool trackFollows);

// The walk of WalkTrackRecords once it knows how many records to read: `count`
// records from `entry`, no record asked for its count (`announced` is left 0).
TrackRecords WalkRecords(const uint8_t* disk, uint32_t end, uint32_t entry, int count, uint32_t regionEnd,
                         bool trackFollows);

// Sixteen zero bytes: the padding or slack some programs leave behind a track's
// records, never a sector.
bool IsZeroRecord(const uint8_t* record);

// A track whose first record is zero bytes holds no sector: some programs point the
// tracks past the last formatted one at zeros. A record that carries an ID or data
// and announces 0 sectors is no such track: its count is damage.
bool AnnouncesNoSector(const uint8_t* firstRecord);

// The whole records from `start` that end by `limit`, up to a zero record; a
// record's header is read only where it lies before `readable` (the bytes there).
std::vector<RecordPlace> RecordsBetween(const uint8_t* disk, uint32_t start, uint32_t limit, uint32_t readable);
inline std::vector<RecordPlace> RecordsBetween(const uint8_t* disk, uint32_t start, uint32_t limit) {
  return RecordsBetween(disk, start, limit, limit);
}

// Only zero bytes in [from, to): slack that a writer giving every track a room of
// a fixed size leaves behind the records.
bool OnlyZeros(const uint8_t* disk, uint32_t from, uint32_t to);

// Whole records fill a room when they reach its end, or only zeros follow them there.
bool RecordsFillRoom(const uint8_t* disk, const std::vector<RecordPlace>& records, uint32_t roomEnd,
                     uint32_t readable);

// The records behind a track's announced ones that the count leaves out: whole
// records from `recordsEnd` that fill the room up to `regionEnd` (RecordsFillRoom).
// Anything else there (zeros alone, or bytes that end no record) is slack: none.
std::vector<RecordPlace> RecordsBehind(const uint8_t* disk, uint32_t recordsEnd, uint32_t regionEnd,
                                       uint32_t readable);

// The sectors of the records, their data from `disk`.
std::vector<D88Sector> SectorsAt(const uint8_t* disk, const std::vector<RecordPlace>& records);

}  // namespace rz
