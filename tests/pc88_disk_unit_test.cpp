// SPDX-License-Identifier: MIT
// The emulated disk unit through the main side's 8255, handshake bit by bit: reads of
// standard tracks, sectors with errors, tracks that are not standard, writes, format,
// status and memory, the fast two-byte transfers, and attention in mid-transfer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/d88.h"
#include "pc88/disk_unit.h"
#include "pc88/floppy.h"
#include "pc88/synthetic_roms.h"

namespace {

using rz::pc88::DiskUnit;
using rz::pc88::Floppy;
using rz::pc88::FloppySector;
using rz::pc88::FloppyTrack;

uint8_t Fill(int track, int r, int i) { return static_cast<uint8_t>(track * 7 + r * 13 + i); }

// A standard 2D disk, each sector's bytes telling where they are.
Floppy StandardFloppy() {
  Floppy f;
  f.FormatAll(0);
  std::vector<uint8_t> d88 = f.ToD88();
  std::string error;
  Floppy g;
  EXPECT_TRUE(g.Load(d88, error)) << error;
  for (int t = 0; t < Floppy::kTracks; ++t) {
    for (int r = 1; r <= 16; ++r) {
      uint8_t data[256];
      for (int i = 0; i < 256; ++i) data[i] = Fill(t, r, i);
      g.WriteSector(t, r, data);
    }
  }
  return g;
}

// The main CPU's side of the 8255, polling as a client does, with time moving on.
struct MainSide {
  DiskUnit& unit;
  uint64_t now = 0;
  uint8_t In(uint8_t port) { now += 11; return unit.In(port, now); }
  void Out(uint8_t port, uint8_t v) { now += 11; unit.Out(port, v, now); }
  bool WaitC(uint8_t mask, bool set) {
    for (int i = 0; i < 20'000'000; ++i) {  // a format takes 16 s of virtual time
      if (((In(0xFE) & mask) != 0) == set) return true;
    }
    return false;
  }
  // Bits of FEh from the unit.
  static constexpr uint8_t kDav = 1, kRfd = 2, kDac = 4;
  void Setup() { Out(0xFF, 0x91); }
  bool SendByte(uint8_t b, bool attention) {
    if (attention) Out(0xFF, 0x0F);
    if (!WaitC(kRfd, true)) return false;
    if (attention) Out(0xFF, 0x0E);
    Out(0xFD, b);
    Out(0xFF, 0x09);
    if (!WaitC(kDac, true)) return false;
    Out(0xFF, 0x08);
    return WaitC(kDac, false);
  }
  bool Command(std::vector<uint8_t> bytes) {
    if (!SendByte(bytes[0], true)) return false;
    for (size_t i = 1; i < bytes.size(); ++i) {
      if (!SendByte(bytes[i], false)) return false;
    }
    return true;
  }
  bool ReceiveByte(uint8_t& b) {
    Out(0xFF, 0x0B);
    if (!WaitC(kDav, true)) return false;
    Out(0xFF, 0x0A);
    b = In(0xFC);
    Out(0xFF, 0x0D);
    if (!WaitC(kDav, false)) return false;
    Out(0xFF, 0x0C);
    return true;
  }
  std::vector<uint8_t> Receive(size_t n) {
    std::vector<uint8_t> out;
    uint8_t b = 0;
    while (out.size() < n && ReceiveByte(b)) out.push_back(b);
    return out;
  }
  // Two bytes a handshake (command 12h).
  std::vector<uint8_t> ReceiveFast(size_t n) {
    std::vector<uint8_t> out;
    while (out.size() < n) {
      Out(0xFF, 0x0B);
      if (!WaitC(kDav, true)) break;
      Out(0xFF, 0x0A);
      out.push_back(In(0xFC));
      Out(0xFF, 0x0D);
      if (!WaitC(kDav, false)) break;
      out.push_back(In(0xFC));
      Out(0xFF, 0x0C);
    }
    return out;
  }
  uint8_t Status() {
    EXPECT_TRUE(Command({0x06}));
    uint8_t s = 0;
    EXPECT_TRUE(ReceiveByte(s));
    return s;
  }
};

std::vector<uint8_t> Expected(int track, int r, int count) {
  std::vector<uint8_t> out;
  for (int k = 0; k < count; ++k)
    for (int i = 0; i < 256; ++i) out.push_back(Fill(track, r + k, i));
  return out;
}

TEST(Pc88DiskUnit, ReadsStandardTracksWholeAndInParts) {
  DiskUnit unit;
  unit.Insert(0, StandardFloppy());
  MainSide m{unit};
  m.Setup();
  struct Case { int track, first, count; } cases[] = {{0, 1, 16}, {1, 1, 16}, {79, 1, 16}, {37, 5, 3}, {2, 16, 1}};
  for (const Case& c : cases) {
    ASSERT_TRUE(m.Command({0x02, static_cast<uint8_t>(c.count), 0, static_cast<uint8_t>(c.track),
                           static_cast<uint8_t>(c.first)}));
    EXPECT_EQ(m.Status(), DiskUnit::kStatusDone | DiskUnit::kStatusBufferFull) << c.track;
    ASSERT_TRUE(m.Command({0x03}));
    EXPECT_EQ(m.Receive(256u * c.count), Expected(c.track, c.first, c.count)) << c.track;
    EXPECT_EQ(m.Status(), DiskUnit::kStatusDone);
  }
  // The fast send gives the same bytes two at a time.
  ASSERT_TRUE(m.Command({0x02, 16, 0, 9, 1}));
  ASSERT_TRUE(m.Command({0x12}));
  EXPECT_EQ(m.ReceiveFast(4096), Expected(9, 1, 16));
}

TEST(Pc88DiskUnit, FailedReadsReportTheErrorBitAndTheBytesTheUnitGot) {
  Floppy f = StandardFloppy();
  std::vector<uint8_t> d88 = f.ToD88();
  std::string error;
  Floppy bad;
  ASSERT_TRUE(bad.Load(d88, error));
  // Track 4 sector 3 with a data CRC error, track 6 laid out as 8 sectors of 512
  // bytes, track 8 with a deleted sector, track 10 missing sector 9.
  auto tracks = bad.tracks();
  tracks[4][2].status = rz::kStatusDataCrc;
  FloppyTrack big;
  for (int r = 1; r <= 8; ++r) big.push_back({3, 0, static_cast<uint8_t>(r), 2, 0, 0, 0, std::vector<uint8_t>(512, 0x11)});
  tracks[6] = big;
  tracks[8][0].deleted = rz::kDeletedMark;
  tracks[10].erase(tracks[10].begin() + 8);
  // Rebuild through the D88 bytes, as the served file would be.
  std::vector<uint8_t> bytes(688, 0);
  rz::DiskHeader h;
  for (int t = 0; t < 164; ++t) {
    if (tracks[t].empty()) continue;
    h.trackTable[t] = static_cast<uint32_t>(bytes.size());
    for (const FloppySector& s : tracks[t]) {
      rz::SectorHeader sh{s.c, s.h, s.r, s.n, static_cast<uint16_t>(tracks[t].size()), s.density, s.deleted,
                          s.status, static_cast<uint16_t>(s.data.size())};
      uint8_t rec[16];
      sh.Pack(rec);
      bytes.insert(bytes.end(), rec, rec + 16);
      bytes.insert(bytes.end(), s.data.begin(), s.data.end());
    }
  }
  h.diskSize = static_cast<uint32_t>(bytes.size());
  h.Pack(bytes.data());
  Floppy served;
  ASSERT_TRUE(served.Load(bytes, error)) << error;
  EXPECT_TRUE(served.IsStandardTrack(4));
  EXPECT_FALSE(served.IsStandardTrack(6));
  EXPECT_FALSE(served.IsStandardTrack(8));
  EXPECT_FALSE(served.IsStandardTrack(10));

  DiskUnit unit;
  unit.Insert(0, served);
  MainSide m{unit};
  m.Setup();
  constexpr uint8_t kFailed = DiskUnit::kStatusDone | DiskUnit::kStatusError;
  constexpr uint8_t kFailedWithData = kFailed | DiskUnit::kStatusBufferFull;
  struct Case {
    int track, r;
    uint8_t status;
    std::vector<uint8_t> data;  // what command 03 then sends
  } cases[] = {
      {4, 3, kFailedWithData, Expected(4, 3, 1)},   // the bytes as stored, with the error
      {6, 1, kFailed, Expected(4, 3, 1)},           // no 256-byte sector 1: the buffer keeps the last read
      {8, 1, kFailedWithData, Expected(8, 1, 1)},   // deleted mark: found, flagged
      {10, 9, kFailed, Expected(8, 1, 1)},          // missing: the buffer keeps the last read
      {10, 1, kFailedWithData, Expected(10, 1, 1)}, // there, on a track that is not standard
      {80, 1, kFailed, Expected(10, 1, 1)},         // past the last cylinder
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(m.Command({0x02, 1, 0, static_cast<uint8_t>(c.track), static_cast<uint8_t>(c.r)}));
    EXPECT_EQ(m.Status(), c.status) << c.track;
    ASSERT_TRUE(m.Command({0x03}));
    EXPECT_EQ(m.Receive(256), c.data) << c.track;
  }
  // Track 4's other sectors read clean; a read through the bad sector stops there.
  ASSERT_TRUE(m.Command({0x02, 1, 0, 4, 2}));
  EXPECT_EQ(m.Status(), DiskUnit::kStatusDone | DiskUnit::kStatusBufferFull);
  ASSERT_TRUE(m.Command({0x02, 3, 0, 4, 1}));
  EXPECT_EQ(m.Status() & DiskUnit::kStatusError, DiskUnit::kStatusError);
  // No floppy in drive 2.
  ASSERT_TRUE(m.Command({0x02, 1, 1, 0, 1}));
  EXPECT_EQ(m.Status() & DiskUnit::kStatusError, DiskUnit::kStatusError);
}

TEST(Pc88DiskUnit, WritesFormatsAndRefusesWhatItCannotWrite) {
  DiskUnit unit;
  unit.Insert(0, StandardFloppy());
  MainSide m{unit};
  m.Setup();
  std::vector<uint8_t> cmd = {0x01, 2, 0, 21, 7};
  std::vector<uint8_t> data(512);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 3 + 1);
  cmd.insert(cmd.end(), data.begin(), data.end());
  ASSERT_TRUE(m.Command(cmd));
  EXPECT_EQ(m.Status(), DiskUnit::kStatusDone);
  ASSERT_TRUE(m.Command({0x02, 2, 0, 21, 7}));
  ASSERT_TRUE(m.Command({0x03}));
  EXPECT_EQ(m.Receive(512), data);
  EXPECT_EQ(unit.changes(), 2u);

  // Fast write, two bytes a handshake.
  ASSERT_TRUE(m.Command({0x11, 1, 0, 22, 16}));
  for (size_t i = 0; i < 256; i += 2) {
    ASSERT_TRUE(m.WaitC(MainSide::kRfd, true));
    m.Out(0xFD, data[i]);
    m.Out(0xFF, 0x09);
    ASSERT_TRUE(m.WaitC(MainSide::kDac, true));
    m.Out(0xFD, data[i + 1]);
    m.Out(0xFF, 0x08);
    ASSERT_TRUE(m.WaitC(MainSide::kDac, false));
  }
  EXPECT_EQ(m.Status(), DiskUnit::kStatusDone);
  ASSERT_TRUE(m.Command({0x02, 1, 0, 22, 16}));
  ASSERT_TRUE(m.Command({0x03}));
  EXPECT_EQ(m.Receive(256), std::vector<uint8_t>(data.begin(), data.begin() + 256));

  // Format: every track standard, filled.
  ASSERT_TRUE(m.Command({0x05, 0}));
  EXPECT_EQ(m.Status(), DiskUnit::kStatusDone);
  ASSERT_TRUE(m.Command({0x02, 16, 0, 79, 1}));
  ASSERT_TRUE(m.Command({0x03}));
  EXPECT_EQ(m.Receive(4096), std::vector<uint8_t>(4096, DiskUnit::kFormatFill));
  // A write past the last sector of the track, and to an empty drive.
  std::vector<uint8_t> past = {0x01, 2, 0, 3, 16};
  past.insert(past.end(), 512, 0);
  ASSERT_TRUE(m.Command(past));
  EXPECT_EQ(m.Status() & DiskUnit::kStatusError, DiskUnit::kStatusError);
  std::vector<uint8_t> empty = {0x01, 1, 1, 3, 1};
  empty.insert(empty.end(), 256, 0);
  ASSERT_TRUE(m.Command(empty));
  EXPECT_EQ(m.Status() & DiskUnit::kStatusError, DiskUnit::kStatusError);
}

TEST(Pc88DiskUnit, DriveStatusMemoryAndAttentionMidTransfer) {
  DiskUnit unit;
  unit.Insert(0, StandardFloppy());
  MainSide m{unit};
  m.Setup();
  ASSERT_TRUE(m.Command({0x07}));
  uint8_t s = 0;
  ASSERT_TRUE(m.ReceiveByte(s));
  EXPECT_EQ(s & 0xF0, 0x30);
  ASSERT_TRUE(m.Command({0x0B, 0x00, 0x00, 0x08, 0x00}));
  EXPECT_EQ(m.Receive(0x800), rz::pc88::SyntheticRom(rz::pc88::RomId::Disk));
  // The read buffer at 5000h is the unit's memory too.
  ASSERT_TRUE(m.Command({0x02, 1, 0, 5, 2}));
  ASSERT_TRUE(m.Command({0x0B, 0x50, 0x00, 0x01, 0x00}));
  EXPECT_EQ(m.Receive(256), Expected(5, 2, 1));
  // A send broken off by a new command: the unit takes the command.
  ASSERT_TRUE(m.Command({0x02, 16, 0, 6, 1}));
  ASSERT_TRUE(m.Command({0x03}));
  EXPECT_EQ(m.Receive(10).size(), 10u);
  ASSERT_TRUE(m.Command({0x00}));
  EXPECT_EQ(m.Status(), DiskUnit::kStatusDone);
  // An unknown command is passed over.
  ASSERT_TRUE(m.Command({0x0C}));
  EXPECT_EQ(m.Status(), DiskUnit::kStatusDone);
}

}  // namespace
