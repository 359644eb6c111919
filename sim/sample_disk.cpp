// SPDX-License-Identifier: MIT
// The built-in sample disk: a 2D disk of 40 cylinders on both sides, 16 MFM sectors
// of 256 bytes a track, with some text, one deleted sector, one sector with a data
// CRC error, one with an ID CRC error and one without data mark, a track of mixed
// sizes and an FM track; tracks 80 to 83 unformatted. Track 37 carries the tables
// of an N88-DISK BASIC file system whose files sit on tracks 38 and 39: a BASIC
// program, an ASCII file, a machine-code file and a deleted entry.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <cstring>
#include <string>
#include <vector>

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

// The file system of a 2D disk: tables on track 37 (cylinder 18, head 1), a cluster
// is half a track side, 8 sectors; the allocation table has one byte per cluster.
constexpr int kSystemTrack = 37;
constexpr int kDirectoryFirst = 1;
constexpr int kFatFirst = 14;
constexpr int kFatLast = 16;
constexpr int kClusters = 160;
constexpr int kSectorsPerCluster = 8;
constexpr uint8_t kReserved = 0xFE;
constexpr uint8_t kFree = 0xFF;
constexpr uint8_t kLastCluster = 0xC0;  // + sectors used

// The program as N88-BASIC keeps it in memory from this address; each line's link
// is the address of the next line.
constexpr uint16_t kProgramBase = 0x0001;

struct ProgramLine {
  uint16_t number;
  std::vector<uint8_t> tokens;
};

std::vector<uint8_t> Tokens(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> bytes;
  for (const auto& p : parts) bytes.insert(bytes.end(), p.begin(), p.end());
  return bytes;
}

std::vector<uint8_t> Text(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

// 10 ' RUDAZEZU2 SAMPLE DISK / 20 PRINT "HELLO, PC-8801" / 30 FOR I=1 TO 10:PRINT I;:NEXT
// / 40 IF INKEY$="" THEN 40 / 50 END, tokenised.
std::vector<uint8_t> SampleProgram() {
  const ProgramLine lines[] = {
      {10, Tokens({{':', 0x8F, 0xE9}, Text(" RUDAZEZU2 SAMPLE DISK")})},
      {20, Tokens({{0x91, ' '}, Text("\"HELLO, PC-8801\"")})},
      {30, Tokens({{0x82, ' ', 'I', 0xF1, 0x12, ' ', 0xDC, ' ', 0x0F, 10, ':', 0x91, ' ', 'I', ';', ':', 0x83}})},
      {40, Tokens({{0x8B, ' ', 0xEF, 0xF1, '"', '"', ' ', 0xDD, ' ', 0x0E, 40, 0}})},
      {50, {0x81}},
  };
  std::vector<uint8_t> program;
  uint16_t address = kProgramBase;
  for (const ProgramLine& line : lines) {
    const size_t size = 4 + line.tokens.size() + 1;
    address = static_cast<uint16_t>(address + size);
    program.push_back(static_cast<uint8_t>(address & 0xFF));
    program.push_back(static_cast<uint8_t>(address >> 8));
    program.push_back(static_cast<uint8_t>(line.number & 0xFF));
    program.push_back(static_cast<uint8_t>(line.number >> 8));
    program.insert(program.end(), line.tokens.begin(), line.tokens.end());
    program.push_back(0x00);
  }
  program.push_back(0x00);  // the zero link that ends the program
  program.push_back(0x00);
  return program;
}

std::vector<uint8_t> SampleText() {
  std::vector<uint8_t> text = Text(
      "RUDAZEZU2 SAMPLE DISK\r\n"
      "HELLO.BAS  a BASIC program\r\n"
      "README.TXT this text\r\n"
      "BEEP.BIN   a machine-code routine\r\n");
  text.push_back(0x1A);
  return text;
}

// Machine code with its load and end addresses in front, as BSAVE writes it.
std::vector<uint8_t> SampleMachineCode() {
  const std::vector<uint8_t> code = {0x3E, 0x07, 0xCD, 0x0A, 0x44, 0xC9};  // LD A,7 / CALL 440AH / RET
  const uint16_t load = 0xC000;
  const uint16_t end = static_cast<uint16_t>(load + code.size() - 1);
  std::vector<uint8_t> file = {static_cast<uint8_t>(load & 0xFF), static_cast<uint8_t>(load >> 8),
                               static_cast<uint8_t>(end & 0xFF), static_cast<uint8_t>(end >> 8)};
  file.insert(file.end(), code.begin(), code.end());
  return file;
}

SimSector& SectorOf(SimDisk& d, int track, int r) { return d.tracks[static_cast<size_t>(track)][static_cast<size_t>(r - 1)]; }

// Puts `bytes` into one cluster from its first sector and marks it the last one of
// its file.
void PutCluster(SimDisk& d, std::vector<uint8_t>& fat, int cluster, const std::vector<uint8_t>& bytes) {
  const int track = cluster / 2;
  const int firstR = (cluster % 2) * kSectorsPerCluster + 1;
  int sectors = 0;
  for (size_t at = 0; at < bytes.size(); at += 256, ++sectors) {
    SimSector& s = SectorOf(d, track, firstR + sectors);
    std::fill(s.data.begin(), s.data.end(), 0x00);
    std::memcpy(s.data.data(), bytes.data() + at, std::min<size_t>(256, bytes.size() - at));
  }
  fat[static_cast<size_t>(cluster)] = static_cast<uint8_t>(kLastCluster + sectors);
}

struct SampleEntry {
  const char* name;  // 6 bytes
  const char* ext;   // 3 bytes
  uint8_t attribute;
  uint8_t cluster;
};

void PutFileSystem(SimDisk& d) {
  std::vector<uint8_t> fat(kClusters, kFree);
  fat[0] = fat[1] = kReserved;  // track 0: the IPL
  fat[kSystemTrack * 2] = fat[kSystemTrack * 2 + 1] = kReserved;
  PutCluster(d, fat, 76, SampleProgram());
  PutCluster(d, fat, 77, SampleText());
  PutCluster(d, fat, 78, SampleMachineCode());
  const SampleEntry entries[] = {
      {"HELLO ", "BAS", 0x80, 76},
      {"README", "TXT", 0x10, 77},       // write-protected
      {"\0LD   ", "BAS", 0x80, 79},      // deleted: its cluster is free again
      {"BEEP  ", "BIN", 0x01, 78},
  };
  SimSector& directory = SectorOf(d, kSystemTrack, kDirectoryFirst);
  uint8_t* e = directory.data.data();
  for (const SampleEntry& entry : entries) {
    std::memset(e, 0, 16);
    std::memcpy(e, entry.name, 6);
    std::memcpy(e + 6, entry.ext, 3);
    e[9] = entry.attribute;
    e[10] = entry.cluster;
    e += 16;
  }
  // The rest of the directory is 0xFF as formatted: the end of the directory.
  for (int r = kFatFirst; r <= kFatLast; ++r) {
    SimSector& s = SectorOf(d, kSystemTrack, r);
    std::copy(fat.begin(), fat.end(), s.data.begin());  // the rest stays 0xFF
  }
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
  PutFileSystem(d);
  return d;
}

}  // namespace rz::sim
