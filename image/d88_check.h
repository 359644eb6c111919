// SPDX-License-Identifier: MIT
// Checking one disk of a D88 file before anything is done with it: the faults that
// make it impossible to write back as stored, and the tracks that a write-back
// cannot put on the floppy as stored. `info` and the write-back use the same check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rz {

class FileIO;

// What a write-back puts on one track at most: the rest of a larger track is left out.
constexpr int kMostSectorsWritten = 64;
constexpr int kMostTrackDataWritten = 0x3000;

enum class DiskFault {
  HeaderCut,           // the file ends inside the header
  Unfinished,          // the size field holds the unfinished-disk marker
  SizeNotPossible,     // below the header's 688 bytes or above 4 MiB
  FileEndsInsideDisk,  // the size field reaches past the end of the file
  TrackInHeader,       // a track table entry points into the header
  TrackOutsideDisk,    // a track table entry points at or past the disk's end
  SectorCountNotPossible,  // the first record's count is above 255, or 0 on a record that is not zero bytes
  RecordPastDiskEnd,   // a sector record or its data runs past the disk's end
  RunsIntoNextTrack,   // the records the count announces run into another track's
};

struct DiskProblem {
  DiskFault fault;
  int track = -1;     // -1: the disk as a whole
  uint32_t value = 0; // the size field for SizeNotPossible, the count for SectorCountNotPossible
};

struct DiskCheck {
  std::vector<DiskProblem> faults;  // any: the disk cannot be written back
  int mediaCode = 0;                // as the write-back takes it from the media byte
  int trackCount = 0;               // 84 or 164
  // Tracks that a write-back does not put on the floppy as they are stored:
  std::vector<int> beyondMedia;     // table entries past the media's tracks: not written
  std::vector<int> countsDisagree;  // records disagree on the count: the first record's count is written
  std::vector<int> tooManySectors;  // more than 64 records: the first 64 are written
  std::vector<int> dataCut;         // more than 12288 data bytes: the rest is not written

  bool Damaged() const { return !faults.empty(); }
  bool AllWrittenAsStored() const {
    return beyondMedia.empty() && countsDisagree.empty() && tooManySectors.empty() && dataCut.empty();
  }
};

// Checks the disk at the file's base offset (left where it was; the file position
// moves).
DiskCheck CheckDisk(FileIO& file);

// The fault in English, as `info` prints it ("track 5: the track table points into
// the header").
std::string DescribeFault(const DiskProblem& problem);

}  // namespace rz
