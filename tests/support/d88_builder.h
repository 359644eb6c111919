// SPDX-License-Identifier: MIT
// Builds D88 disks byte by byte for tests, and writes bytes to temporary files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/d88_sector.h"

namespace rz::test {

// A sector of the model, R 1 N 1 unless set, with the count field its record is
// to carry when a test wants a wrong one.
struct BuiltSector : D88Sector {
  BuiltSector() {
    r = 1;
    n = 1;
  }
  int sectorCountField = -1;  // -1: the number of sectors in the track
};

struct BuiltDisk {
  std::string nameSjis;  // at most 16 bytes are stored
  uint8_t writeProtect = 0;
  uint8_t media = 0x00;
  // tracks[t]: the sectors of track t; an empty track is unformatted (entry 0).
  std::vector<std::vector<BuiltSector>> tracks;
};

// The disk as D88 bytes, with a correct size field and track table.
std::vector<uint8_t> BuildD88Disk(const BuiltDisk& disk);

// `count` sectors C t/2, H t%2, R 1.., N `n`, MFM, filled with a pattern that
// depends on the track and the sector.
std::vector<BuiltSector> PatternTrack(int t, int count, int n);

// A fresh file name in the test's temporary folder, the file holding `bytes`.
std::string WriteTempFile(const std::vector<uint8_t>& bytes, const std::string& stem = "disk");
std::vector<uint8_t> ReadWholeFile(const std::string& path);

}  // namespace rz::test
