// SPDX-License-Identifier: MIT
// Every media byte and every sector status gets one answer from every part that
// judges it: the reading the window and `info` show, the limits of `--tracks` and
// `--from-track`, the checker, the JSON report, the repair's choice of tracks and
// the write-back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/d88.h"
#include "image/d88_check.h"
#include "image/d88_tracks.h"
#include "image/file_io.h"
#include "image/media_codes.h"
#include "image/sector_status.h"
#include "image/track_set.h"
#include "jobs/disk_json.h"
#include "jobs/disk_reception.h"
#include "jobs/track_layout.h"
#include "jobs/track_list.h"
#include "jobs/track_merge.h"
#include "support/d88_builder.h"

namespace rz {
namespace {

using test::BuildD88Disk;
using test::BuiltDisk;
using test::BuiltSector;
using test::WriteTempFile;

// The kind of disk a media byte stands for: only the three bytes the D88 format
// gives them; any other byte (0x1F, 0x30 of other programs) is a 2D disk.
struct MediaAnswer {
  int code;
  int tracks;
};

MediaAnswer ExpectedMedia(uint8_t b) {
  if (b == 0x10) return {kMedia2DD, 164};
  if (b == 0x20) return {kMedia2HD, 164};
  return {kMedia2D, 84};
}

TEST(MediaByteRules, EveryByteGivesOneKindEverywhere) {
  for (int value = 0; value < 256; ++value) {
    const auto b = static_cast<uint8_t>(value);
    SCOPED_TRACE(value);
    BuiltDisk built;
    built.media = b;
    built.tracks.resize(1);
    built.tracks[0] = test::PatternTrack(0, 1, 1);
    const std::string path = WriteTempFile(BuildD88Disk(built), "media");
    const MediaAnswer want = ExpectedMedia(b);

    // The limit of --tracks and --from-track, and of the window's repair dialog.
    EXPECT_EQ(TracksOfStoredDisk(path, 1), want.tracks);
    // The reading the window's map and repair dialog, `info` and the JSON take.
    FileIO file;
    ASSERT_TRUE(file.Open(path, FileIO::ReadOnly));
    EXPECT_EQ(TracksOfStoredDisk(file, 1), want.tracks);
    DiskTracks disk;
    std::string error;
    ASSERT_TRUE(ReadDiskTracks(file, disk, error)) << error;
    EXPECT_EQ(disk.mediaCode, want.code);
    EXPECT_EQ(disk.trackCount, want.tracks);
    EXPECT_EQ(DiskJson(disk, 1)["media"], MediaName(want.code));
    // The checker, which the write-back and `check` go by.
    const DiskCheck check = CheckDisk(file);
    EXPECT_EQ(check.mediaCode, want.code);
    EXPECT_EQ(check.trackCount, want.tracks);
    // The disk list shows the stored byte by its high nibble.
    const char* const labels[] = {"2D", "2DD", "2HD"};
    EXPECT_STREQ(MediaTypeText(b), b >> 4 < 3 ? labels[b >> 4] : "???");
    // A disk made of that kind carries the kind's own byte.
    EXPECT_EQ(MediaCodeOfMediaByte(MediaByteForCode(want.code)), want.code);
  }
}

// What a sector status means. 0x00 is read clean, 0x10 deleted data read clean (as
// other writers store it); any other byte is an error.
bool ExpectedError(uint8_t status) { return status != 0x00 && status != 0x10; }

TEST(SectorStatusRules, EveryStatusGivesOneVerdictEverywhere) {
  for (int value = 0; value < 256; ++value) {
    const auto st = static_cast<uint8_t>(value);
    SCOPED_TRACE(value);
    const bool error = ExpectedError(st);
    const bool deleted = st == 0x10;
    BuiltDisk built;
    built.tracks.resize(2);
    built.tracks[0] = test::PatternTrack(0, 2, 1);
    built.tracks[0][1].status = st;
    const std::string path = WriteTempFile(BuildD88Disk(built), "status");
    FileIO file;
    ASSERT_TRUE(file.Open(path, FileIO::ReadOnly));
    DiskTracks disk;
    std::string why;
    ASSERT_TRUE(ReadDiskTracks(file, disk, why)) << why;

    // Both track maps.
    const std::vector<TrackFact> facts = TrackFactsOf(disk);
    EXPECT_EQ(facts[0].state, error ? TrackState::SectorErrors : deleted ? TrackState::Deleted : TrackState::Good);
    // The JSON report of `info --json` and of a reception.
    const nlohmann::json json = DiskJson(disk, 1);
    EXPECT_EQ(json["tracks"][0]["state"] == "errors", error);
    EXPECT_EQ(std::string(ReceivedOutcome(disk.tracks[0], 1)) == "errors", error);
    EXPECT_EQ(json["tracks"][0]["sectors"][1]["statusName"] == "other",
              st != 0x00 && st != 0x10 && st != 0xA0 && st != 0xB0 && st != 0xF0);
    EXPECT_EQ(json["tracks"][0]["sectors"][1]["deleted"], deleted);
    // The window's repair dialog offers the track, and the repair reads it again.
    EXPECT_EQ(TracksWithErrorSectors(disk) == std::vector<int>{0}, error);
    const std::vector<ReceivedSector> received = disk.tracks[0].sectors;
    EXPECT_EQ(CountBadSectors(received) == 1, error);
    // The write-back writes the sector's data only when it was read clean.
    TrackSector sectors[2];
    for (int i = 0; i < 2; ++i) {
      const D88Sector& s = disk.tracks[0].sectors[static_cast<size_t>(i)];
      sectors[i].r = s.r;
      sectors[i].n = s.n;
      sectors[i].status = s.status;
      sectors[i].data = s.data.data();
      sectors[i].length = static_cast<int32_t>(s.data.size());
    }
    std::vector<uint8_t> payload(kTrackPayloadSize);
    const int length = BuildTrackPayload(payload.data(), sectors, 2, kMedia2D);
    const int record = 7 + 256;
    const int format = 5 + 2 * 4;
    EXPECT_EQ(length, format + (error ? 1 : 2) * record + 1);
    // Deleted data is written with the deleted data mark (0xC2: an MFM sector write).
    if (!error) {
      EXPECT_EQ(payload[static_cast<size_t>(format + record)], static_cast<uint8_t>(deleted ? 0xC2 : 0x42));
    }
  }
}

TEST(TrackSetForms, OneWalkGivesBothForms) {
  struct Case {
    std::vector<int> tracks;
    const char* list;
    const char* ranges;
  };
  const Case cases[] = {{{}, "", ""},
                        {{5}, "5", "5"},
                        {{1, 2}, "1,2", "1-2"},
                        {{3, 5, 84, 85, 86, 99}, "3,5,84-86,99", "3, 5, 84-86, 99"},
                        {{7, 0, 1, 2, 2}, "0-2,7", "0-2, 7"}};
  for (const Case& c : cases) {
    const TrackSet set(c.tracks);
    EXPECT_EQ(set.ListText(), c.list);
    EXPECT_EQ(set.RangesText(), c.ranges);
    TrackSet back;
    std::string bad;
    if (!set.empty()) {
      ASSERT_TRUE(TrackSet::Parse(set.ListText(), 164, back, bad)) << bad;
      EXPECT_EQ(back.tracks(), set.tracks());
    }
  }
  int track = -1;
  EXPECT_TRUE(TrackSet::ParseTrack("83", 84, track));
  EXPECT_EQ(track, 83);
  for (const char* bad : {"84", "-1", "", "1-2", "x"}) EXPECT_FALSE(TrackSet::ParseTrack(bad, 84, track)) << bad;
}

}  // namespace
}  // namespace rz
