// SPDX-License-Identifier: MIT
// Where the slack and the empty tracks of other programs' files end: what lies
// behind a track's announced records up to the next track is slack only when it is
// no records that the count leaves out; a track is empty only when its first record
// is zero bytes. The disk check, the track reading and the file check agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/d88.h"
#include "image/d88_check.h"
#include "image/d88_check_file.h"
#include "image/d88_tracks.h"
#include "image/file_io.h"
#include "support/d88_builder.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kTracks = 4;
constexpr size_t kTrackBytes = 3 * (16 + 256);  // three 256-byte sectors a track

// Four tracks of three sectors, each track in a room of `room` bytes (zeros after
// its records), then `empty` tracks pointing at 16 zero bytes each.
Bytes RoomDisk(size_t room, int empty = 0, uint8_t fill = 0x00) {
  test::BuiltDisk d;
  for (int t = 0; t < kTracks; ++t) d.tracks.push_back(test::PatternTrack(t, 3, 1));
  const Bytes packed = test::BuildD88Disk(d);
  Bytes out(packed.begin(), packed.begin() + kDiskHeaderSize);
  for (int t = 0; t < kTracks; ++t) {
    const size_t from = kDiskHeaderSize + static_cast<size_t>(t) * kTrackBytes;
    PutLe32(out.data() + kTrackTableOffset + 4 * t, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), packed.begin() + static_cast<long>(from), packed.begin() + static_cast<long>(from + kTrackBytes));
    out.insert(out.end(), room - kTrackBytes, fill);
  }
  for (int t = kTracks; t < kTracks + empty; ++t) {
    PutLe32(out.data() + kTrackTableOffset + 4 * t, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), 16, 0);
  }
  PutLe32(out.data() + kDiskSizeOffset, static_cast<uint32_t>(out.size()));
  return out;
}

size_t EntryOf(const Bytes& d, int t) { return GetLe32(d.data() + kTrackTableOffset + 4 * t); }

struct Verdict {
  bool damaged;          // CheckDisk
  const char* finding;   // a line CheckD88File gives, or nullptr for a clean file
  int sectorsOfTrack1;   // as ReadDiskTracks reads them (-1: damaged, not asked)
  bool emptyTrack4;      // ReadDiskTracks shows track 4 without sectors
};

struct Case {
  const char* what;
  Bytes disk;
  Verdict verdict;
};

std::vector<Case> Cases() {
  Bytes countLeavesOut = RoomDisk(kTrackBytes + 512);
  PutLe16(countLeavesOut.data() + EntryOf(countLeavesOut, 1) + 4, 1);
  Bytes countZeroOnASector = RoomDisk(kTrackBytes + 512);
  PutLe16(countZeroOnASector.data() + EntryOf(countZeroOnASector, 1) + 4, 0);
  Bytes zeroCountFlagged = RoomDisk(kTrackBytes, 1);
  // A first record of zeros but for its count: an ID-less record that is still there.
  PutLe16(zeroCountFlagged.data() + EntryOf(zeroCountFlagged, 4) + 14, 16);
  Bytes intoSlack = RoomDisk(kTrackBytes + 512);
  // Track 5 points into track 1's zeros: an empty track of its own, track 1 ends there.
  PutLe32(intoSlack.data() + kTrackTableOffset + 4 * 5, static_cast<uint32_t>(EntryOf(intoSlack, 1) + kTrackBytes + 64));
  Bytes intoRecords = RoomDisk(kTrackBytes + 512);
  // Track 5 points into track 1's records: those are no slack.
  PutLe32(intoRecords.data() + kTrackTableOffset + 4 * 5, static_cast<uint32_t>(EntryOf(intoRecords, 1) + 16 + 256));
  return {
      {"records back to back", RoomDisk(kTrackBytes), {false, nullptr, 3, true}},
      {"zeros after every track", RoomDisk(kTrackBytes + 512), {false, nullptr, 3, true}},
      {"other bytes after every track", RoomDisk(kTrackBytes + 512, 0, 0xE5),
       {false, "ディスクの大きさ", 3, true}},
      {"empty tracks at zeros", RoomDisk(kTrackBytes, 3), {false, nullptr, 3, true}},
      {"both", RoomDisk(kTrackBytes + 512, 3), {false, nullptr, 3, true}},
      {"records the count leaves out, zeros behind them", countLeavesOut,
       {false, "トラック 1: セクタ数が食い違っています", 1, true}},
      {"a count of 0 on a sector that is there", countZeroOnASector,
       {true, "トラック 1: セクタ数 0 はありえません", -1, true}},
      {"a count of 0 on a record with a data size", zeroCountFlagged,
       {true, "トラック 4: セクタ数 0 はありえません", -1, true}},
      {"an entry into another track's zeros", intoSlack, {false, nullptr, 3, true}},
      {"an entry into another track's records", intoRecords, {true, "トラック 1: セクタが次のトラックに重なっています", -1, true}},
  };
}

TEST(D88Slack, TheCheckTheMapAndTheFileCheckAgree) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    FileIO file(test::WriteTempFile(c.disk, "slack"), FileIO::ReadOnly);
    EXPECT_EQ(CheckDisk(file).Damaged(), c.verdict.damaged);
    DiskTracks tracks;
    std::string error;
    const bool read = ReadDiskTracks(file, tracks, error);
    // A damaged disk's map is not asked for.
    if (c.verdict.sectorsOfTrack1 >= 0) {
      ASSERT_TRUE(read) << error;
      EXPECT_EQ(tracks.tracks[1].sectors.size(), static_cast<size_t>(c.verdict.sectorsOfTrack1));
      EXPECT_EQ(tracks.tracks[4].sectors.empty(), c.verdict.emptyTrack4);
    }
    std::vector<std::string> lines;
    for (const FileFinding& f : CheckD88File(file).findings) lines.push_back(SourceText(f.text));
    if (c.verdict.finding == nullptr) {
      EXPECT_TRUE(lines.empty()) << lines.front();
    } else {
      bool found = false;
      for (const std::string& l : lines) found = found || l.find(c.verdict.finding) != std::string::npos;
      EXPECT_TRUE(found) << (lines.empty() ? "(clean)" : lines.front());
    }
  }
}

// The mend keeps every record a track's room holds: the ones the count leaves out
// go back to the track, only the zeros are dropped.
TEST(D88Slack, TheMendKeepsTheRecordsTheCountLeavesOut) {
  Bytes disk = RoomDisk(kTrackBytes + 512, 2);
  PutLe16(disk.data() + EntryOf(disk, 1) + 4, 1);
  const MendResult mend = MendD88Bytes(disk);
  ASSERT_TRUE(mend.ok) << SourceText(mend.why);
  FileIO file(test::WriteTempFile(mend.bytes, "mended"), FileIO::ReadOnly);
  EXPECT_TRUE(CheckD88File(file).Clean());
  DiskTracks tracks;
  std::string error;
  ASSERT_TRUE(ReadDiskTracks(file, tracks, error)) << error;
  for (int t = 0; t < kTracks; ++t) EXPECT_EQ(tracks.tracks[static_cast<size_t>(t)].sectors.size(), 3u) << t;
  EXPECT_TRUE(tracks.tracks[4].sectors.empty());
  EXPECT_EQ(mend.bytes.size(), kDiskHeaderSize + kTracks * kTrackBytes);
}

}  // namespace
}  // namespace rz
