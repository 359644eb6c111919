// Reading the sectors of one track of a D88 disk for writing it back.
#pragma once

#include <cstdint>

#include "jobs/track_layout.h"

namespace rz {

class FileIO;
class PeerLink;

struct WritebackOptions {
  int fromTrack = 0;    // the first track written; those before it are left as they are
  int lineRetries = 0;  // attempts a track may take after a line failure (0-9)
  int* resumableFrom = nullptr;  // when given: the track the write-back can go on from, if it ends early
};

// Writes the disk at the file's base offset back to the floppy in `drive`, from track
// options.fromTrack on. True when every track was written.
bool SendDisk(PeerLink& link, int drive, FileIO& file, const WritebackOptions& options);

// Reads the records of the track whose first record is at disk-relative `entry`
// into `table` (room for kMaxTrackSectors) and their data into `data` (room for
// kTrackDataSize bytes): at most 64 sectors, data cut at 12288 bytes in all.
// Returns the number of sectors, or -1 when the file ends inside a record.
int ReadTrackSectors(FileIO& file, uint32_t entry, TrackSector* table, uint8_t* data);

}  // namespace rz
