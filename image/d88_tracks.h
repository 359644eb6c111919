// SPDX-License-Identifier: MIT
// The tracks of one disk of a D88 file as plain records: what a track map shows of
// a disk already in a file, and what a read-back is compared with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/d88.h"
#include "image/d88_sector.h"
#include "image/media_codes.h"
#include "image/track_facts.h"

namespace rz {

class FileIO;

struct TrackImage {
  int track = 0;
  std::vector<D88Sector> sectors;  // empty: unformatted
  std::vector<uint32_t> dataAt;    // where each sector's data lies in the disk's bytes
};

struct DiskTracks {
  DiskHeader header;
  int mediaCode = 0;   // 0 2D, 1 2DD, 3 2HD
  int trackCount = 0;  // 84 or 164
  std::vector<TrackImage> tracks;  // trackCount entries
};

// Reads every track of the disk at the file's base offset. Records are read only
// inside the disk's size; on a damaged disk returns false with `error` set (English).
bool ReadDiskTracks(FileIO& file, DiskTracks& out, std::string& error);
// The same from the disk's bytes in memory (its header first).
bool ParseDiskTracks(const std::vector<uint8_t>& bytes, DiskTracks& out, std::string& error);

// The first sector numbered `r` on track `track` (a D88 track index); nullptr when
// the track or the sector is not there.
const D88Sector* FindSector(const DiskTracks& disk, int track, int r);
D88Sector* FindSector(DiskTracks& disk, int track, int r);

// Where the data of one of `disk`'s own sectors lies in the bytes it was parsed from.
uint32_t DataOffsetOf(const DiskTracks& disk, const D88Sector& sector);

// The tracks holding a sector with an error status: those a repair reads again
// unless told otherwise, as the window offers them.
std::vector<int> TracksWithErrorSectors(const DiskTracks& disk);

// Per-track facts with their map state.
std::vector<TrackFact> TrackFactsOf(const DiskTracks& disk);

}  // namespace rz
