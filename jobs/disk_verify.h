// SPDX-License-Identifier: MIT
// Checking a write-back: the floppy just written is read back through the reception
// commands into memory and compared with the disk image, sector by sector.
#pragma once

#include <string>
#include <vector>

#include "image/d88_tracks.h"
#include "jobs/disk_reception.h"

namespace rz {

class FileIO;
class PeerLink;

// Why an error-free sector of the image did not come back as it was written.
enum class SectorMismatch { None, Missing, ReadError, Size, DeletedMark, Data };

struct SectorDifference {
  int track = 0;
  SectorFact expected;
  SectorMismatch why = SectorMismatch::None;
  uint8_t readStatus = 0;  // for ReadError
};

// Compares one track: every error-free sector of `image` must be among `readBack`
// with the same ID (C, H, R, N), size, deleted mark and data. Returns the number of
// sectors compared; appends one difference per sector that failed.
int CompareTrack(const TrackImage& image, const std::vector<ReceivedSector>& readBack,
                 std::vector<SectorDifference>& differences);

// After a completed write-back of the disk at the file's base offset to `drive`:
// reads the floppy back and compares. Logs a line per differing sector and a
// summary; writes nothing to any file. True when every sector matched.
bool VerifyWrittenDisk(PeerLink& link, int drive, FileIO& file);

}  // namespace rz
