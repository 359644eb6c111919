// SPDX-License-Identifier: MIT
// Writing a disk of a D88 file back: reading its tracks, and the whole operation
// against the virtual client.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "image/d88.h"
#include "image/file_io.h"
#include "jobs/disk_writeback.h"
#include "link/peer_link.h"
#include "support/d88_builder.h"
#include "support/recording_receiver.h"
#include "support/sim_fixture.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;
using test::BuiltDisk;
using test::BuiltSector;

// One sector as the D88 file holds it, for comparing disks.
struct Record {
  uint8_t c, h, r, n, density, deleted, status;
  Bytes data;
  bool operator==(const Record&) const = default;
};

void PrintTo(const Record& r, std::ostream* os) {
  *os << "C" << int(r.c) << " H" << int(r.h) << " R" << int(r.r) << " N" << int(r.n) << " density " << int(r.density)
      << " deleted " << int(r.deleted) << " status " << int(r.status) << " " << r.data.size() << " bytes";
}

std::vector<std::vector<Record>> TracksOf(const Bytes& d88) {
  std::vector<std::vector<Record>> tracks(kTrackTableEntries);
  if (d88.size() < static_cast<size_t>(kDiskHeaderSize)) return tracks;
  const DiskHeader header = DiskHeader::Unpack(d88.data());
  for (int t = 0; t < kTrackTableEntries; ++t) {
    size_t pos = header.trackTable[static_cast<size_t>(t)];
    if (pos == 0) continue;
    for (int count = 0;;) {
      if (pos + kSectorHeaderSize > d88.size()) break;
      const SectorHeader s = SectorHeader::Unpack(d88.data() + pos);
      pos += kSectorHeaderSize;
      Record r{s.c, s.h, s.r, s.n, s.density, s.deleted, s.status, {}};
      r.data.assign(d88.begin() + static_cast<long>(pos),
                    d88.begin() + static_cast<long>(std::min(d88.size(), pos + s.dataSize)));
      pos += s.dataSize;
      tracks[static_cast<size_t>(t)].push_back(r);
      if (++count >= s.sectorCount) break;
    }
  }
  return tracks;
}

BuiltSector Sector(uint8_t r, uint8_t n, size_t size, uint8_t fill) {
  BuiltSector s;
  s.r = r;
  s.n = n;
  s.data.assign(size, fill);
  return s;
}

// ---------------------------------------------------------------------------
// Reading a track.

struct TrackReadFixture {
  Bytes file;
  uint32_t entry = 0;
  explicit TrackReadFixture(std::vector<BuiltSector> sectors) {
    BuiltDisk d;
    d.tracks.push_back(std::move(sectors));
    file = test::BuildD88Disk(d);
    entry = DiskHeader::Unpack(file.data()).trackTable[0];
  }
};

struct ReadBuffers {
  static constexpr int kGuard = 8;
  std::vector<TrackSector> table = std::vector<TrackSector>(kMaxTrackSectors + kGuard);
  Bytes data = Bytes(kTrackDataSize + 1024, 0xA5);
  ReadBuffers() {
    for (auto& s : table) s.r = 0xEE;
  }
  bool Intact() const {
    return std::all_of(table.begin() + kMaxTrackSectors, table.end(), [](const TrackSector& s) { return s.r == 0xEE; }) &&
           std::all_of(data.begin() + kTrackDataSize, data.end(), [](uint8_t b) { return b == 0xA5; });
  }
};

TEST(ReadTrackSectors, CutsTrackDataAt12288AndSkipsTheRest) {
  // Nine 1024-byte sectors and two of 2048: 13312 bytes.
  std::vector<BuiltSector> sectors;
  for (uint8_t i = 0; i < 9; ++i) sectors.push_back(Sector(static_cast<uint8_t>(i + 1), 3, 1024, i));
  sectors.push_back(Sector(10, 4, 2048, 0x90));
  sectors.push_back(Sector(11, 4, 2048, 0xB0));
  TrackReadFixture f(sectors);
  FileIO file(test::WriteTempFile(f.file), FileIO::ReadOnly);
  ReadBuffers b;
  ASSERT_EQ(ReadTrackSectors(file, f.entry, b.table.data(), b.data.data()), 11);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(b.table[static_cast<size_t>(i)].length, 1024);
  EXPECT_EQ(b.table[9].length, 2048);
  EXPECT_EQ(b.table[10].length, 1024);
  EXPECT_EQ(b.table[10].data, b.data.data() + 11264);
  EXPECT_EQ(b.table[10].data[0], 0xB0);
  EXPECT_EQ(file.Tell(), static_cast<int32_t>(f.file.size())) << "the file position skips the cut data";
  EXPECT_TRUE(b.Intact());
}

TEST(ReadTrackSectors, KeepsFirst64SectorsOfALongerTrack) {
  std::vector<BuiltSector> sectors;
  sectors.reserve(80);
  for (int i = 0; i < 80; ++i) sectors.push_back(Sector(static_cast<uint8_t>(i + 1), 0, 128, static_cast<uint8_t>(i)));
  TrackReadFixture f(sectors);
  FileIO file(test::WriteTempFile(f.file), FileIO::ReadOnly);
  ReadBuffers b;
  ASSERT_EQ(ReadTrackSectors(file, f.entry, b.table.data(), b.data.data()), kMaxTrackSectors);
  EXPECT_EQ(b.table[63].r, 64);
  EXPECT_EQ(b.table[63].data[0], 63);
  EXPECT_TRUE(b.Intact());
}

TEST(ReadTrackSectors, SectorFields) {
  struct Case {
    const char* name;
    uint8_t d88Density;
    uint8_t flag;
  };
  for (const Case& c : {Case{"Mfm", 0x00, 0x40}, Case{"Fm", 0x40, 0x00}, Case{"StrayBits", 0x01, 0x40},
                        Case{"StrayFm", 0x41, 0x00}}) {
    BuiltSector s = Sector(7, 1, 256, 0x11);
    s.c = 3;
    s.h = 1;
    s.density = c.d88Density;
    s.deleted = 0x10;
    s.status = 0xB0;
    s.sectorCountField = 0;  // still one record read
    TrackReadFixture f({s, Sector(8, 1, 256, 0x22)});
    FileIO file(test::WriteTempFile(f.file), FileIO::ReadOnly);
    ReadBuffers b;
    ASSERT_EQ(ReadTrackSectors(file, f.entry, b.table.data(), b.data.data()), 1) << c.name;
    const TrackSector& t = b.table[0];
    EXPECT_EQ(t.c, 3);
    EXPECT_EQ(t.h, 1);
    EXPECT_EQ(t.r, 7);
    EXPECT_EQ(t.n, 1);
    EXPECT_EQ(t.density, c.flag) << c.name;
    EXPECT_EQ(t.deleted, 0x10);
    EXPECT_EQ(t.status, 0xB0);
    EXPECT_EQ(t.length, 256);
  }
}

// The density byte of a record reaches the payload only as the MFM bit: its other
// bits would otherwise turn the low bits of a record's first byte (the record kind)
// or set the deleted-data bit of a sector that is not deleted.
struct DensityCase {
  const char* name;
  uint8_t d88Density;
  uint8_t deleted;
  uint8_t formatHead;  // first byte of the format record
  uint8_t sectorHead;  // first byte of the first sector-write record
};

class DensityIntoPayload : public ::testing::TestWithParam<DensityCase> {};

TEST_P(DensityIntoPayload, KeepsRecordKindAndDeletedMark) {
  const DensityCase& c = GetParam();
  BuiltSector first = Sector(1, 1, 256, 0x11);
  first.density = c.d88Density;
  first.deleted = c.deleted;
  BuiltSector second = Sector(2, 1, 256, 0x22);
  second.density = c.d88Density;
  TrackReadFixture f({first, second});
  FileIO file(test::WriteTempFile(f.file), FileIO::ReadOnly);
  ReadBuffers b;
  ASSERT_EQ(ReadTrackSectors(file, f.entry, b.table.data(), b.data.data()), 2);
  Bytes payload(kTrackPayloadSize, 0);
  const int length = BuildTrackPayload(payload.data(), b.table.data(), 2, 0);
  // Format record: head, N, count, Gap3, fill, two IDs; then the two sector records.
  constexpr size_t kFirstRecord = 5 + 2 * 4;
  constexpr size_t kSecondRecord = kFirstRecord + 7 + 256;
  ASSERT_GT(length, static_cast<int>(kSecondRecord));
  EXPECT_EQ(payload[0], c.formatHead);
  EXPECT_EQ(payload[2], 2) << "both IDs listed";
  EXPECT_EQ(payload[kFirstRecord], c.sectorHead);
  EXPECT_EQ(payload[kSecondRecord], c.sectorHead & 0x7F) << "the second sector is not deleted";
  EXPECT_EQ(payload[kSecondRecord + 3], 2) << "R of the second record";
}

INSTANTIATE_TEST_SUITE_P(Cases, DensityIntoPayload,
                         ::testing::Values(DensityCase{"Mfm", 0x00, 0x00, 0x41, 0x42},
                                           DensityCase{"Fm", 0x40, 0x00, 0x01, 0x02},
                                           DensityCase{"MfmDeleted", 0x00, 0x10, 0x41, 0xC2},
                                           DensityCase{"StrayLowBitsKeepTheKind", 0x03, 0x00, 0x41, 0x42},
                                           DensityCase{"StrayFmLowBit", 0x41, 0x00, 0x01, 0x02},
                                           DensityCase{"StrayHighBitIsNoDeletedMark", 0x80, 0x00, 0x41, 0x42}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ReadTrackSectors, FileEndingInsideTheTrackIsReported) {
  std::vector<BuiltSector> sectors;
  for (uint8_t i = 0; i < 4; ++i) sectors.push_back(Sector(static_cast<uint8_t>(i + 1), 1, 256, i));
  TrackReadFixture f(sectors);
  const size_t full = f.file.size();
  struct Case {
    const char* name;
    size_t keep;
  };
  const Case cases[] = {
      {"InsideLastData", full - 10},
      {"InsideSecondHeader", f.entry + 272 + 8},
      {"BeforeFirstRecord", f.entry},
      {"BeforeTheEntry", f.entry - 100},
  };
  for (const Case& c : cases) {
    Bytes cut(f.file.begin(), f.file.begin() + static_cast<long>(c.keep));
    FileIO file(test::WriteTempFile(cut), FileIO::ReadOnly);
    ReadBuffers b;
    EXPECT_EQ(ReadTrackSectors(file, f.entry, b.table.data(), b.data.data()), -1) << c.name;
  }
}

// ---------------------------------------------------------------------------
// The whole operation against the virtual client.

// A 2D disk with sectors of many kinds and some unformatted tracks.
BuiltDisk MixedContentDisk(uint8_t media = 0x00, int tracks = kTracks2D) {
  BuiltDisk d;
  d.nameSjis = "\x83\x51\x81\x5b\x83\x80";  // ゲーム
  d.media = media;
  d.tracks.resize(static_cast<size_t>(tracks));
  for (int t = 0; t < 6; ++t) d.tracks[static_cast<size_t>(t)] = test::PatternTrack(t, 16, 1);
  // Track 6: five 1024-byte sectors, one deleted.
  d.tracks[6] = test::PatternTrack(6, 5, 3);
  d.tracks[6][2].deleted = kDeletedMark;
  // Track 7: FM, 16 x 128.
  d.tracks[7] = test::PatternTrack(7, 16, 0);
  for (auto& s : d.tracks[7]) s.density = 0x40;
  // Track 8: mixed sizes.
  d.tracks[8] = test::PatternTrack(8, 4, 1);
  d.tracks[8][1] = test::PatternTrack(8, 2, 3)[1];
  // Track 9 is unformatted; the last track holds data.
  d.tracks[static_cast<size_t>(tracks - 1)] = test::PatternTrack(tracks - 1, 8, 2);
  return d;
}

BuiltDisk BlankDisk(uint8_t media) {
  BuiltDisk d;
  d.media = media;
  return d;
}

class WriteBack : public test::SimFixture {
 protected:
  // Connects, opens the image read-only at disk 1 and writes it to drive 1.
  bool Run(const Bytes& image, sim::SimOptions options, int drive = 0) {
    StartSim(std::move(options));
    EXPECT_EQ(ConnectLink(link_), 0);
    FileIO file(test::WriteTempFile(image), FileIO::ReadOnly);
    EXPECT_TRUE(LocateDisk(file, 1));
    return SendDiskImage(link_, drive, file);
  }
  int WriteCommands() {
    const auto codes = sim().stats().commandCodes;
    return static_cast<int>(std::count(codes.begin(), codes.end(), CMD_WRITE_TRACK));
  }
  int MediaCommands() {
    const auto codes = sim().stats().commandCodes;
    return static_cast<int>(std::count(codes.begin(), codes.end(), CMD_MEDIA));
  }

  test::RecordingReceiver log_;
  PeerLink link_;
};

TEST_F(WriteBack, WrittenDiskHoldsTheImagesSectors) {
  const Bytes image = test::BuildD88Disk(MixedContentDisk());
  sim::SimOptions o;
  o.drives[0].disk = test::BuildD88Disk(BlankDisk(0x00));
  log_.ScriptAnswers({Answer::Ok});
  ASSERT_TRUE(Run(image, o));

  EXPECT_EQ(WriteCommands(), kTracks2D);
  EXPECT_EQ(sim().stats().commandCodes.back(), CMD_END);
  const auto want = TracksOf(image);
  const auto got = TracksOf(sim().DiskImage(0));
  for (int t = 0; t < kTrackTableEntries; ++t) {
    EXPECT_EQ(got[static_cast<size_t>(t)], want[static_cast<size_t>(t)]) << "track " << t;
  }
  EXPECT_EQ(link_.mediaCode, 0);
  const auto lines = log_.Lines();
  EXPECT_TRUE(log_.Contains("[ゲーム] (2D) を書き戻します.\n"));
  EXPECT_TRUE(log_.Contains("PC88 のドライブ 1 に新しいディスクを入れてキーを押してください.\n"));
  EXPECT_TRUE(log_.Contains("Track   0: 16 sectors (N:1 Gap3:37h).\n"));
  EXPECT_TRUE(log_.Contains("Track   9: unformatted.\n"));
  EXPECT_TRUE(log_.Contains("Track   8:  4 sectors (N:"));
  EXPECT_TRUE(log_.Contains("[Mixed]).\n"));
  EXPECT_TRUE(log_.Contains("Track  83:  8 sectors"));
  EXPECT_EQ(log_.Prompts().size(), 1u);
}

TEST_F(WriteBack, TrackCountFollowsTheMediaByte) {
  struct Case {
    uint8_t media;
    int tracks;
    int mediaCode;
  };
  for (const Case& c : {Case{0x10, kTracks2DD, 1}, Case{0x20, kTracks2DD, 3}, Case{0x30, kTracks2D, 0}}) {
    log_.Clear();
    BuiltDisk d;
    d.media = c.media;
    d.tracks.push_back(test::PatternTrack(0, 16, 1));
    sim::SimOptions o;
    o.drives[0].disk = test::BuildD88Disk(BlankDisk(c.media));
    log_.ScriptAnswers({Answer::Ok});
    PeerLink fresh;
    std::swap(link_.mediaCode, fresh.mediaCode);
    EXPECT_TRUE(Run(test::BuildD88Disk(d), o)) << int(c.media);
    EXPECT_EQ(WriteCommands(), c.tracks) << int(c.media);
    EXPECT_EQ(link_.mediaCode, c.mediaCode) << int(c.media);
  }
}

TEST_F(WriteBack, DiskInTheSecondDrive) {
  const Bytes image = test::BuildD88Disk(MixedContentDisk());
  sim::SimOptions o;
  o.drives[1].disk = test::BuildD88Disk(BlankDisk(0x00));
  log_.ScriptAnswers({Answer::Ok});
  ASSERT_TRUE(Run(image, o, 1));
  EXPECT_TRUE(log_.Contains("PC88 のドライブ 2 に"));
  EXPECT_EQ(TracksOf(sim().DiskImage(1))[0], TracksOf(image)[0]);
}

struct RefusalCase {
  const char* name;
  uint8_t imageMedia;
  uint8_t hdDrives;
  bool diskPresent;
  bool writeProtected;
  int insertAfterPrompts;
  std::vector<Answer> answers;
  const char* message;  // expected in the log
  int prompts;
  int mediaCommands;
};

// The case's name stands for it in test listings (not its bytes).
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class WriteBackRefusal : public WriteBack, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WriteBackRefusal, StopsBeforeAnyTrackIsWritten) {
  const RefusalCase& c = GetParam();
  BuiltDisk d;
  d.media = c.imageMedia;
  d.tracks.push_back(test::PatternTrack(0, 16, 1));
  sim::SimOptions o;
  o.hdDrives = c.hdDrives;
  if (c.diskPresent) o.drives[0].disk = test::BuildD88Disk(BlankDisk(c.imageMedia));
  o.drives[0].writeProtected = c.writeProtected;
  o.drives[0].insertAfterPrompts = c.insertAfterPrompts;
  log_.ScriptAnswers(c.answers);
  EXPECT_FALSE(Run(test::BuildD88Disk(d), o));
  EXPECT_TRUE(log_.Contains(c.message)) << log_.Transcript();
  EXPECT_EQ(static_cast<int>(log_.Prompts().size()), c.prompts);
  EXPECT_EQ(MediaCommands(), c.mediaCommands);
  EXPECT_EQ(WriteCommands(), 0);
  const auto codes = sim().stats().commandCodes;
  EXPECT_EQ(std::count(codes.begin(), codes.end(), CMD_END), 0) << "a stopped operation sends no end";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteBackRefusal,
    ::testing::Values(
        RefusalCase{"WriteProtected", 0x00, 1, true, true, 0, {Answer::Ok},
                    "ディスクはライトプロテクトされています.\n", 1, 1},
        RefusalCase{"NoDiskThenCancel", 0x00, 1, false, false, 0, {Answer::Ok, Answer::Cancel},
                    "PC88 のドライブ 1 に新しいディスクを入れてキーを押してください.\n", 2, 1},
        RefusalCase{"CancelAtFirstPrompt", 0x00, 1, true, false, 0, {Answer::Cancel},
                    "PC88 のドライブ 1 に新しいディスクを入れてキーを押してください.\n", 1, 0},
        RefusalCase{"TwoHdOnTwoDOnlyMachine", 0x20, 0, true, false, 0, {Answer::Ok},
                    "この機種では 2HD のディスクイメージは書き戻しできません．\n", 0, 0},
        RefusalCase{"TwoDdOnTwoDOnlyMachine", 0x10, 0, true, false, 0, {Answer::Ok},
                    "この機種では 2DD のディスクイメージは書き戻しできません．\n", 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(WriteBack, NoDiskUntilInsertedThenWrites) {
  BuiltDisk d;
  d.tracks.push_back(test::PatternTrack(0, 16, 1));
  sim::SimOptions o;
  o.drives[0].disk = test::BuildD88Disk(BlankDisk(0x00));
  o.drives[0].insertAfterPrompts = 2;
  log_.ScriptAnswers({Answer::Ok, Answer::Ok, Answer::Ok});
  EXPECT_TRUE(Run(test::BuildD88Disk(d), o));
  EXPECT_EQ(log_.Prompts().size(), 3u);
  EXPECT_EQ(MediaCommands(), 3);
  EXPECT_EQ(WriteCommands(), kTracks2D);
}

TEST_F(WriteBack, TwoDImageOnTwoDOnlyMachineIsWritten) {
  BuiltDisk d;
  d.tracks.push_back(test::PatternTrack(0, 16, 1));
  sim::SimOptions o;
  o.hdDrives = 0;
  o.drives[0].disk = test::BuildD88Disk(BlankDisk(0x00));
  log_.ScriptAnswers({Answer::Ok});
  EXPECT_TRUE(Run(test::BuildD88Disk(d), o));
  EXPECT_EQ(WriteCommands(), kTracks2D);
}

TEST_F(WriteBack, TruncatedImageIsRefusedBeforeTheFloppyIsTouched) {
  struct Case {
    const char* name;
    size_t cutFromEnd;  // bytes removed from the image's end
    const char* message;
  };
  const Bytes full = test::BuildD88Disk(MixedContentDisk());
  const Case cases[] = {
      {"InsideLastTrack", 100, "ディスクイメージが壊れています(トラック 83).\n"},
      {"InsideHeader", full.size() - 500, "ディスクイメージが壊れています.\n"},
  };
  for (const Case& c : cases) {
    log_.Clear();
    Bytes image(full.begin(), full.end() - static_cast<long>(c.cutFromEnd));
    sim::SimOptions o;
    o.drives[0].disk = test::BuildD88Disk(BlankDisk(0x00));
    log_.ScriptAnswers({Answer::Ok});
    EXPECT_FALSE(Run(image, o)) << c.name;
    EXPECT_TRUE(log_.Contains(c.message)) << c.name << "\n" << log_.Transcript();
    EXPECT_TRUE(log_.Prompts().empty()) << c.name;
    EXPECT_EQ(MediaCommands(), 0) << c.name;
    EXPECT_EQ(WriteCommands(), 0) << c.name;
  }
}

// Ten tracks of sixteen 256-byte sectors; the rest unformatted.
Bytes TenTrackDisk() {
  BuiltDisk d;
  d.tracks.resize(10);
  for (int t = 0; t < 10; ++t) d.tracks[static_cast<size_t>(t)] = test::PatternTrack(t, 16, 1);
  return test::BuildD88Disk(d);
}

// File offset of record `i` of track `t` in TenTrackDisk().
size_t RecordAt(const Bytes& disk, int t, int i) {
  return DiskHeader::Unpack(disk.data()).trackTable[static_cast<size_t>(t)] + static_cast<size_t>(i) * (16 + 256);
}

TEST_F(WriteBack, DamagedImagesAreRefusedWithNothingSent) {
  struct Case {
    const char* name;
    void (*damage)(Bytes&);
    const char* first;   // the refusal
    const char* reason;  // the line that says why
  };
  const Case cases[] = {
      {"TrackPointsIntoHeader", [](Bytes& b) { PutLe32(b.data() + kTrackTableOffset + 4 * 5, 100); },
       "ディスクイメージが壊れています(トラック 5).\n", "  トラック 5 の位置がヘッダの中を指しています.\n"},
      // So low that cleaning up the header would erase the table and the size field.
      {"TrackPointsIntoTheSizeField", [](Bytes& b) { PutLe32(b.data() + 32 + 4 * 27, 5); },
       "ディスクイメージが壊れています(トラック 27).\n", "  トラック 27 の位置がヘッダの中を指しています.\n"},
      {"EveryCountFFFF",
       [](Bytes& b) {
         for (int i = 0; i < 16; ++i) PutLe16(b.data() + RecordAt(b, 3, i) + 4, 0xFFFF);
       },
       "ディスクイメージが壊れています(トラック 3).\n", "  トラック 3 のセクタ数 65535 はありえない値です.\n"},
      {"CountZero", [](Bytes& b) { PutLe16(b.data() + RecordAt(b, 3, 0) + 4, 0); },
       "ディスクイメージが壊れています(トラック 3).\n", "  トラック 3 のセクタ数 0 はありえない値です.\n"},
      {"CountsRunIntoTheNextTrack",
       [](Bytes& b) {
         for (int i = 0; i < 16; ++i) PutLe16(b.data() + RecordAt(b, 3, i) + 4, 17);
       },
       "ディスクイメージが壊れています(トラック 3).\n", "  トラック 3 のセクタが次のトラックに重なっています.\n"},
      {"SizeSmallerThanTheTracks",
       [](Bytes& b) { PutLe32(b.data() + kDiskSizeOffset, static_cast<uint32_t>(RecordAt(b, 9, 2))); },
       "ディスクイメージが壊れています(トラック 9).\n", "  トラック 9 のセクタがディスクの終わりを越えています.\n"},
      {"TrackBeyondTheSize",
       [](Bytes& b) { PutLe32(b.data() + kDiskSizeOffset, static_cast<uint32_t>(RecordAt(b, 9, 0))); },
       "ディスクイメージが壊れています(トラック 9).\n", "  トラック 9 の位置がディスクの外を指しています.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    Bytes image = TenTrackDisk();
    c.damage(image);
    sim::SimOptions o;
    o.drives[0].disk = test::BuildD88Disk(BlankDisk(0x00));
    log_.ScriptAnswers({Answer::Ok});
    EXPECT_FALSE(Run(image, o));
    EXPECT_TRUE(log_.Contains(std::string(c.first) + c.reason)) << log_.Transcript();
    EXPECT_TRUE(log_.Prompts().empty());
    EXPECT_EQ(MediaCommands(), 0);
    EXPECT_EQ(WriteCommands(), 0);
  }
}

TEST_F(WriteBack, TracksNotWrittenAsStoredAreNamedBeforeThePrompt) {
  BuiltDisk d;
  d.tracks.resize(100);
  for (int t : {0, 3, 5}) d.tracks[static_cast<size_t>(t)] = test::PatternTrack(t, 16, 1);
  for (int t = 84; t < 100; ++t) d.tracks[static_cast<size_t>(t)] = test::PatternTrack(t, 1, 1);
  for (int i = 0; i < 16; ++i) {
    d.tracks[3][static_cast<size_t>(i)].sectorCountField = i + 1;
    d.tracks[5][static_cast<size_t>(i)].sectorCountField = 16 - i;
  }
  sim::SimOptions o;
  o.drives[0].disk = test::BuildD88Disk(BlankDisk(0x00));
  log_.ScriptAnswers({Answer::Ok});
  ASSERT_TRUE(Run(test::BuildD88Disk(d), o));
  const std::string log = log_.Transcript();
  const char* lines[] = {
      "トラック 84-99 はメディアのトラック数 (84) を越えるため書き込みません.\n",
      "トラック 3, 5 はセクタ数が食い違っているため, 先頭のセクタが示す数だけ書き込みます.\n",
  };
  for (const char* line : lines) {
    ASSERT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_LT(log.find(line), log.find("PC88 のドライブ 1 に新しいディスクを")) << line;
  }
  // As the line says: the first record's count, whatever the later ones say.
  EXPECT_TRUE(log_.Contains("Track   3:  1 sectors")) << log;
  EXPECT_TRUE(log_.Contains("Track   5: 16 sectors")) << log;
  EXPECT_EQ(WriteCommands(), kTracks2D);
}

TEST_F(WriteBack, TracksThatDoNotFitAreNamedAndWrittenWithTheSmallestGap) {
  struct Case {
    const char* name;
    std::vector<BuiltSector> track2;
    const char* layout;
    size_t kept;  // sectors the floppy's track 2 holds afterwards
  };
  std::vector<BuiltSector> twentySix;
  for (int i = 0; i < 26; ++i) twentySix.push_back(Sector(static_cast<uint8_t>(i + 1), 1, 256, 0x11));
  const Case cases[] = {
      {"TwentySixOf256On2D", twentySix, "Track   2: 26 sectors (N:1 Gap3:02h[DOES NOT FIT!])", 26},
      {"OneSectorOf16KiB", {Sector(1, 7, 16384, 0x22)}, "Track   2:  1 sectors (N:7 Gap3:02h[DOES NOT FIT!])", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    BuiltDisk d;
    d.tracks.resize(3);
    d.tracks[0] = test::PatternTrack(0, 16, 1);
    d.tracks[2] = c.track2;
    sim::SimOptions o;
    o.drives[0].disk = test::BuildD88Disk(BlankDisk(0x00));
    log_.ScriptAnswers({Answer::Ok});
    EXPECT_TRUE(Run(test::BuildD88Disk(d), o));
    const std::string log = log_.Transcript();
    const std::string warning = "トラック 2 はセクタが 1 トラックに入りきらないため, Gap3 を 2 にして書き込みます.";
    ASSERT_NE(log.find(warning), std::string::npos) << log;
    EXPECT_LT(log.find(warning), log.find("PC88 のドライブ 1 に新しいディスクを"));
    EXPECT_TRUE(log_.Contains(c.layout)) << log;
    EXPECT_FALSE(log_.Contains("Gap3:ff")) << log;
    // With a gap below 2 each sector's data would run into the next slot's ID.
    EXPECT_EQ(TracksOf(sim().DiskImage(0))[2].size(), c.kept);
  }
}

TEST_F(WriteBack, OversizedTracksAreWrittenWithinTheTables) {
  // Track 0: 80 sectors of 256 bytes (20480 bytes): the first 64 sectors, the data
  // cut at 12288 bytes.
  BuiltDisk d;
  d.tracks.resize(2);
  for (int i = 0; i < 80; ++i) d.tracks[0].push_back(Sector(static_cast<uint8_t>(i + 1), 1, 256, static_cast<uint8_t>(i)));
  d.tracks[1] = test::PatternTrack(1, 16, 1);
  sim::SimOptions o;
  o.drives[0].disk = test::BuildD88Disk(BlankDisk(0x00));
  log_.ScriptAnswers({Answer::Ok});
  ASSERT_TRUE(Run(test::BuildD88Disk(d), o));
  EXPECT_TRUE(log_.Contains("Track   0: 64 sectors"));
  const auto got = TracksOf(sim().DiskImage(0));
  EXPECT_EQ(got[1], TracksOf(test::BuildD88Disk(d))[1]) << "the next track is read from its own entry";
}

}  // namespace
}  // namespace rz
