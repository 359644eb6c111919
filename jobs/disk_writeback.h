// SPDX-License-Identifier: MIT
// Reading the sectors of one track of a D88 disk for writing it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "jobs/line_recovery.h"
#include "jobs/track_layout.h"

namespace rz {

class FileIO;
class PeerLink;

struct WritebackOptions {
  int fromTrack = 0;    // the first track written; those before it are left as they are
  int lineRetries = 0;  // attempts a track may take after a line failure (0-9)
  int reconnectPauseMillis = kReconnectPauseMillis;  // see LineRecovery
  // The floppy counts only when the drive was found empty first: with answers given
  // in advance nobody changes floppies, and one that is in the drive at once is the
  // one just written. Otherwise nothing is written and `floppyNotChanged` is set.
  bool newFloppyOnly = false;
  bool* floppyNotChanged = nullptr;
  int* resumableFrom = nullptr;  // when given: the track the write-back can go on from, if it ends early
};

// Writes the disk at the file's base offset back to the floppy in `drive`, from track
// options.fromTrack on. True when every track was written.
bool SendDisk(PeerLink& link, int drive, FileIO& file, const WritebackOptions& options);

// SendDisk with no options: the whole disk at the file's base offset to the floppy in
// `drive` (0/1).
bool SendDiskImage(PeerLink& link, int drive, FileIO& file);

// Reads the records of the track whose first record is at disk-relative `entry`
// into `table` (room for kMaxTrackSectors) and their data into `data` (room for
// kTrackDataSize bytes): at most 64 sectors, data cut at 12288 bytes in all.
// Returns the number of sectors (0 for a first record of zero bytes: no sector), or
// -1 when the file ends inside a record.
int ReadTrackSectors(FileIO& file, uint32_t entry, TrackSector* table, uint8_t* data);
// The same from a disk's bytes held in memory (`length` of them); `recordsEnd`, when
// given, gets where the records read end.
int TrackSectorsOf(const uint8_t* disk, size_t length, uint32_t entry, TrackSector* table, uint8_t* data,
                   uint32_t* recordsEnd = nullptr);

// The tracks of the disk at the file's base offset whose sectors do not fit the
// floppy's track: a write-back writes them with Gap3 0, and their last sectors may
// not read back. False when a track's records cannot be read (`badTrack` names it).
bool FindUnfitTracks(FileIO& file, std::vector<int>& unfit, int& badTrack);

}  // namespace rz
