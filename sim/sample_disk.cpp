// The built-in sample disk: a 2D disk of 40 cylinders on both sides, 16 MFM sectors
// of 256 bytes a track, with some text, one deleted sector, one sector with a data
// CRC error, one with an ID CRC error and one without data mark, a track of mixed
// sizes and an FM track; tracks 80 to 83 unformatted.
#include <cstdio>
#include <cstring>
#include <string>

#include "image/d88.h"
#include "sim/sim_disk.h"

namespace rz::sim {

namespace {

constexpr int kFormattedTracks = 80;

const char* const kLines[] = {
    "10 ' RUDAZEZU2 SAMPLE DISK",
    "20 PRINT \"HELLO, PC-8801\"",
    "30 FOR I=1 TO 10:PRINT I;:NEXT",
    "40 END",
};

SimSector MakeSector(int t, int r, int n, uint8_t density, uint8_t fill) {
  SimSector s;
  s.c = static_cast<uint8_t>(t / 2);
  s.h = static_cast<uint8_t>(t % 2);
  s.r = static_cast<uint8_t>(r);
  s.n = static_cast<uint8_t>(n);
  s.density = density;
  s.data.assign(static_cast<size_t>(128) << n, fill);
  return s;
}

void PutText(SimSector& s, const std::string& text) {
  std::memcpy(s.data.data(), text.data(), std::min(text.size(), s.data.size()));
}

}  // namespace

SimDisk MakeSampleDisk() {
  SimDisk d = MakeBlankDisk(0, "SAMPLE");
  for (int t = 0; t < kFormattedTracks; ++t) {
    SimTrack& track = d.tracks[static_cast<size_t>(t)];
    for (int r = 1; r <= 16; ++r) {
      SimSector s = MakeSector(t, r, 1, kDensityMfm, 0xFF);
      if (t >= 2 && t < 12) {
        // Text the way a program listing sits on a disk: a line, then spaces.
        std::fill(s.data.begin(), s.data.end(), ' ');
        char line[96];
        std::snprintf(line, sizeof line, "TRACK %02d SECTOR %02d: %s\r\n", t, r, kLines[(t + r) % 4]);
        PutText(s, line);
      } else if (t == 0 && r == 1) {
        for (size_t i = 0; i < s.data.size(); ++i) s.data[i] = static_cast<uint8_t>(i * 7 + 3);
      }
      track.push_back(std::move(s));
    }
  }
  // Track 4: a deleted sector.
  d.tracks[4][4].deleted = kDeletedMark;
  PutText(d.tracks[4][4], "DELETED DATA");
  // Track 6: a data CRC error (data kept), an ID CRC error and a missing data mark
  // (no data).
  d.tracks[6][6].status = kStatusDataCrc;
  d.tracks[6][9].status = kStatusIdCrc;
  d.tracks[6][9].data.clear();
  d.tracks[6][12].status = kStatusNoAddressMark;
  d.tracks[6][12].data.clear();
  // Track 13: mixed sizes.
  {
    SimTrack& track = d.tracks[13];
    track.clear();
    const int sizes[] = {1, 3, 1, 2, 0, 1};
    int r = 1;
    for (int n : sizes) {
      SimSector s = MakeSector(13, r, n, kDensityMfm, static_cast<uint8_t>(0x10 * r));
      PutText(s, "MIXED SIZE SECTOR");
      track.push_back(std::move(s));
      ++r;
    }
  }
  // Track 15: single density, 16 sectors of 128 bytes.
  {
    SimTrack& track = d.tracks[15];
    track.clear();
    for (int r = 1; r <= 16; ++r) {
      SimSector s = MakeSector(15, r, 0, kDensityFm, 0xE5);
      PutText(s, "FM");
      track.push_back(std::move(s));
    }
  }
  return d;
}

}  // namespace rz::sim
