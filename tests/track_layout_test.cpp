// SPDX-License-Identifier: MIT
// The format record chosen for each kind of track, and the payload built around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image/d88.h"
#include "jobs/track_layout.h"
#include "support/recording_receiver.h"

namespace rz {
namespace {

constexpr uint8_t kMfm = 0x40;
constexpr uint8_t kFm = 0x00;

struct SectorShape {
  int n;
  uint8_t status = 0;
  uint8_t deleted = 0;
};

// A track of sectors C 0, H 0, R 1.., each filled with its own byte pattern.
struct Track {
  std::vector<TrackSector> sectors;
  std::vector<std::vector<uint8_t>> data;

  Track(const std::vector<SectorShape>& specs, uint8_t density, int dataLimit = 1 << 30) {
    data.reserve(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
      TrackSector s;
      s.c = 0;
      s.h = 0;
      s.r = static_cast<uint8_t>(i + 1);
      s.n = static_cast<uint8_t>(specs[i].n);
      s.density = density;
      s.status = specs[i].status;
      s.deleted = specs[i].deleted;
      const int size = std::min(128 << std::min(specs[i].n, 8), dataLimit);
      data.emplace_back(static_cast<size_t>(size), static_cast<uint8_t>(0x10 + i));
      sectors.push_back(s);
    }
    for (size_t i = 0; i < sectors.size(); ++i) {
      sectors[i].data = data[i].data();
      sectors[i].length = static_cast<int32_t>(data[i].size());
    }
  }
};

std::vector<SectorShape> Same(int count, int n) { return std::vector<SectorShape>(static_cast<size_t>(count), SectorShape{n}); }

// The format record at the head of a payload.
struct FormatRecord {
  uint8_t kind, n, count, gap3, fill;
  std::vector<std::array<uint8_t, 4>> ids;
};

FormatRecord ParseFormat(const uint8_t* p) {
  FormatRecord f{p[0], p[1], p[2], p[3], p[4], {}};
  for (int i = 0; i < f.count; ++i) f.ids.push_back({p[5 + 4 * i], p[6 + 4 * i], p[7 + 4 * i], p[8 + 4 * i]});
  return f;
}

// The payload buffer with a guard region behind it to catch overruns.
struct PayloadBuffer {
  static constexpr int kGuard = 4096;
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kTrackPayloadSize + kGuard, 0xA5);
  uint8_t* data() { return bytes.data(); }
  bool GuardIntact() const {
    return std::all_of(bytes.begin() + kTrackPayloadSize, bytes.end(), [](uint8_t b) { return b == 0xA5; });
  }
};

// ---------------------------------------------------------------------------
// Uniform tracks: Gap3 from the space left, reserves tried in turn.

struct UniformCase {
  const char* name;
  std::vector<SectorShape> specs;
  uint8_t density;
  int mediaCode;
  int n;
  uint8_t gap3;
  const char* log;
};

class UniformTrack : public ::testing::TestWithParam<UniformCase> {};

TEST_P(UniformTrack, ChoosesGap3AndListsEveryId) {
  const UniformCase& c = GetParam();
  test::RecordingReceiver log;
  Track track(c.specs, c.density, 0);
  PayloadBuffer buffer;
  BuildTrackPayload(buffer.data(), track.sectors.data(), static_cast<int>(track.sectors.size()), c.mediaCode);
  const FormatRecord f = ParseFormat(buffer.data());
  EXPECT_EQ(f.kind, (c.density | 0x01));
  EXPECT_EQ(f.n, c.n);
  EXPECT_EQ(f.gap3, c.gap3);
  EXPECT_EQ(f.fill, 0x00);
  ASSERT_EQ(f.count, track.sectors.size());
  for (size_t i = 0; i < track.sectors.size(); ++i) {
    EXPECT_EQ(f.ids[i][2], track.sectors[i].r);
    EXPECT_EQ(f.ids[i][3], track.sectors[i].n) << "an ID keeps its own size code";
  }
  EXPECT_EQ(log.Transcript(), c.log);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UniformTrack,
    ::testing::Values(
        UniformCase{"Mfm16x256On2D", Same(16, 1), kMfm, 0, 1, 0x37, " (N:1 Gap3:37h)"},
        UniformCase{"Mfm16x256On2DD", Same(16, 1), kMfm, 1, 1, 0x37, " (N:1 Gap3:37h)"},
        UniformCase{"Mfm8x1024On2HD", Same(8, 3), kMfm, 3, 3, 0xB5, " (N:3 Gap3:b5h)"},
        UniformCase{"Mfm26x256On2HD", Same(26, 1), kMfm, 3, 1, 0x48, " (N:1 Gap3:48h)"},
        UniformCase{"Fm16x128On2D", Same(16, 0), kFm, 0, 0, 0x1A, " (N:0 Gap3:1ah)"},
        UniformCase{"FmSecondReserve", Same(18, 0), kFm, 0, 0, 0x09, " (N:0 Gap3:09h)"},
        UniformCase{"FmThirdReserve", Same(19, 0), kFm, 0, 0, 0x02, " (N:0 Gap3:02h)"},
        UniformCase{"SecondReserve", Same(10, 2), kMfm, 0, 2, 0x24, " (N:2 Gap3:24h)"},
        UniformCase{"ThirdReserve", Same(19, 1), kMfm, 0, 1, 0x07, " (N:1 Gap3:07h)"},
        // Six 1024-byte sectors need more than a 2D track: the gap would be -55, whose
        // low bits (0xC9) ask for a huge gap; the smallest that keeps each sector's
        // data (size + 64 from its slot's start) out of the next slot's ID (slot:
        // size + Gap3 + 62) is sent, 2, and the line says so.
        UniformCase{"DoesNotFit", Same(6, 3), kMfm, 0, 3, 0x02, " (N:3 Gap3:02h[DOES NOT FIT!])"},
        // rest = 10416 - (32768 + 62) = -22414: no fit either.
        UniformCase{"SizeCodeAbove8", Same(1, 9), kMfm, 3, 8, 0x02, " (N:8 Gap3:02h[DOES NOT FIT!])"},
        // Error sectors keep their IDs and count in the space.
        UniformCase{"ErrorSectorsListed",
                    {SectorShape{1}, SectorShape{1, kStatusDataCrc}, SectorShape{1, kStatusIdCrc}, SectorShape{1}}, kMfm, 0, 1, 0x98,
                    " (N:1 Gap3:498h)"},
        // All sectors faulty: formatted at the first sector's size with every ID.
        UniformCase{"AllSectorsFaulty", {SectorShape{2, kStatusDataCrc}, SectorShape{1, kStatusNoAddressMark}}, kMfm, 0, 2,
                    0x6E, " (N:2 Gap3:96eh)"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Mixed tracks: a slot size and Gap3 under which every sector fits whole slots.

struct MixedCase {
  const char* name;
  std::vector<SectorShape> specs;
  uint8_t density;
  int mediaCode;
  int n;
  int gap3;
  // The ID list: R of a real sector, or 0 for a filler.
  std::vector<int> ids;
};

class MixedTrack : public ::testing::TestWithParam<MixedCase> {};

TEST_P(MixedTrack, PlansSlotsAndFillers) {
  const MixedCase& c = GetParam();
  test::RecordingReceiver log;
  Track track(c.specs, c.density, 0);
  PayloadBuffer buffer;
  BuildTrackPayload(buffer.data(), track.sectors.data(), static_cast<int>(track.sectors.size()), c.mediaCode);
  const FormatRecord f = ParseFormat(buffer.data());
  EXPECT_EQ(f.kind, (c.density | 0x01));
  EXPECT_EQ(f.n, c.n);
  EXPECT_EQ(f.gap3, c.gap3);
  EXPECT_EQ(f.fill, 0x4E);
  ASSERT_EQ(f.count, c.ids.size());
  std::vector<int> rs;
  for (const auto& id : f.ids) {
    const bool real = std::any_of(track.sectors.begin(), track.sectors.end(),
                                  [&](const TrackSector& s) { return s.r == id[2]; });
    rs.push_back(real ? id[2] : 0);
  }
  EXPECT_EQ(rs, c.ids);
  char expected[64];
  std::snprintf(expected, sizeof expected, " (N:%d Gap3:%.2xh[Mixed])", c.n, static_cast<unsigned>(c.gap3));
  EXPECT_EQ(log.Transcript(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixedTrack,
    ::testing::Values(
        MixedCase{"MfmOneLargeSector", {SectorShape{1}, SectorShape{3}, SectorShape{1}, SectorShape{1}}, kMfm, 0, 2, 255, {1, 2, 0, 3, 4}},
        MixedCase{"FmOneLargeSector", {SectorShape{1}, SectorShape{3}, SectorShape{1}, SectorShape{1}}, kFm, 0, 0, 103, {1, 2, 0, 0, 0, 3, 4}},
        MixedCase{"NineSmallOneLargeLast",
                  {SectorShape{1}, SectorShape{1}, SectorShape{1}, SectorShape{1}, SectorShape{1}, SectorShape{1}, SectorShape{1}, SectorShape{1}, SectorShape{1}, SectorShape{3}},
                  kMfm,
                  0,
                  0,
                  79,
                  {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10}},
        // N 1 Gap3 124 leaves the same smallest slack; the first pair found stays.
        MixedCase{"EqualSlackKeepsFirstPair",
                  {SectorShape{0}, SectorShape{0}, SectorShape{2}, SectorShape{2}, SectorShape{2}, SectorShape{2}, SectorShape{2}, SectorShape{2}},
                  kMfm,
                  0,
                  0,
                  252,
                  {1, 2, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8}},
        // The error sector in the middle is left out; the sectors after it keep theirs.
        MixedCase{"ErrorSectorInMiddle",
                  {SectorShape{1}, SectorShape{3}, SectorShape{1, kStatusDataCrc}, SectorShape{1}, SectorShape{1}},
                  kMfm,
                  0,
                  2,
                  255,
                  {1, 2, 0, 4, 5}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(MixedTrack, FillersNeverCarryARealSectorNumber) {
  test::RecordingReceiver log;
  Track track({SectorShape{1}, SectorShape{3}, SectorShape{1}, SectorShape{1}}, kMfm, 0);
  track.sectors[2].r = 0xFF;  // the first candidate for a filler number is taken
  PayloadBuffer buffer;
  BuildTrackPayload(buffer.data(), track.sectors.data(), 4, 0);
  const FormatRecord f = ParseFormat(buffer.data());
  ASSERT_EQ(f.count, 5);
  const auto& filler = f.ids[2];
  for (const auto& s : track.sectors) EXPECT_NE(filler[2], s.r);
  EXPECT_EQ(filler[3], f.n) << "a filler slot has the slot size";
}

TEST(MixedTrack, TooDifficultStillFormatsWithFirstSizeCode) {
  // An 8192-byte sector cannot fit a 2D track in any mixed layout.
  test::RecordingReceiver log;
  Track track({SectorShape{6}, SectorShape{0}, SectorShape{0}}, kMfm, 0);
  PayloadBuffer buffer;
  const int length = BuildTrackPayload(buffer.data(), track.sectors.data(), 3, 0);
  const FormatRecord f = ParseFormat(buffer.data());
  EXPECT_EQ(log.Transcript().rfind("[TOO DIFFICULT!] (N:6 Gap3:02h[Mixed])", 0), 0u) << log.Transcript();
  EXPECT_EQ(f.n, 6);
  EXPECT_EQ(f.gap3, 2);
  EXPECT_EQ(f.fill, 0x4E);
  // Unit 8192 + 2 + 62: the large sector needs no filler, the small ones none either.
  EXPECT_EQ(f.count, 3);
  EXPECT_GT(length, 0);
}

// Size codes beyond any real sector: the record carries the first one unchanged,
// while the slot arithmetic, stopping at 32 KiB, neither overflows nor adds fillers.
class TooDifficultSizeCode : public ::testing::TestWithParam<int> {};

TEST_P(TooDifficultSizeCode, IsTheFirstSectorsAsItIs) {
  const int n0 = GetParam();
  test::RecordingReceiver log;
  Track track({SectorShape{n0}, SectorShape{0}, SectorShape{1}}, kMfm, 512);
  PayloadBuffer buffer;
  const int length = BuildTrackPayload(buffer.data(), track.sectors.data(), 3, 0);
  const FormatRecord f = ParseFormat(buffer.data());
  EXPECT_EQ(log.Transcript().rfind("[TOO DIFFICULT!] (N:" + std::to_string(n0) + " Gap3:02h[Mixed])", 0), 0u)
      << log.Transcript();
  EXPECT_EQ(f.n, n0);
  EXPECT_EQ(f.count, 3) << "no fillers behind slots this large";
  EXPECT_LE(length, kTrackPayloadSize);
  EXPECT_TRUE(buffer.GuardIntact());
  EXPECT_EQ(buffer.data()[length - 1], 0x00);
}

INSTANTIATE_TEST_SUITE_P(Codes, TooDifficultSizeCode, ::testing::Values(8, 9, 24, 255));

TEST(MixedTrack, TooDifficultNeverOverflowsTheIdCountOrThePayload) {
  // 64 sectors alternating 32 KiB and 128-byte codes with the small one first: with
  // 128-byte slots each large sector would want some 170 fillers.
  test::RecordingReceiver log;
  std::vector<SectorShape> specs;
  specs.reserve(kMaxTrackSectors);
  for (int i = 0; i < kMaxTrackSectors; ++i) specs.push_back(SectorShape{i % 2 == 0 ? 0 : 8});
  Track track(specs, kMfm, 64);
  PayloadBuffer buffer;
  const int length = BuildTrackPayload(buffer.data(), track.sectors.data(), kMaxTrackSectors, 0);
  EXPECT_TRUE(log.Contains("[TOO DIFFICULT!]"));
  EXPECT_LE(length, kTrackPayloadSize);
  EXPECT_TRUE(buffer.GuardIntact());
  const FormatRecord f = ParseFormat(buffer.data());
  EXPECT_EQ(f.count, 255);
  // Every real sector still has its ID.
  for (const auto& s : track.sectors) {
    EXPECT_EQ(std::count_if(f.ids.begin(), f.ids.end(), [&](const auto& id) { return id[2] == s.r; }), 1)
        << "R " << int(s.r);
  }
  EXPECT_EQ(buffer.data()[length - 1], 0x00);
}

// ---------------------------------------------------------------------------
// Whole payloads.

TEST(TrackPayload, UnformattedTrack) {
  struct Case {
    int mediaCode;
    std::vector<uint8_t> bytes;
  };
  for (const Case& c : {Case{0, {0x41, 0x06, 0x01, 0x06, 0x4E, 0x00}}, Case{1, {0x41, 0x06, 0x01, 0x06, 0x4E, 0x00}},
                        Case{3, {0x41, 0x07, 0x01, 0x06, 0x4E, 0x00}}}) {
    PayloadBuffer buffer;
    const int length = BuildTrackPayload(buffer.data(), nullptr, 0, c.mediaCode);
    EXPECT_EQ(std::vector<uint8_t>(buffer.data(), buffer.data() + length), c.bytes) << "media " << c.mediaCode;
  }
}

TEST(TrackPayload, SixteenMfmSectorsOf256) {
  test::RecordingReceiver log;
  Track track(Same(16, 1), kMfm);
  PayloadBuffer buffer;
  const int length = BuildTrackPayload(buffer.data(), track.sectors.data(), 16, 0);
  ASSERT_EQ(length, 5 + 16 * 4 + 16 * 263 + 1);
  const uint8_t* p = buffer.data();
  EXPECT_EQ(std::vector<uint8_t>(p, p + 5), (std::vector<uint8_t>{0x41, 0x01, 0x10, 0x37, 0x00}));
  p += 5;
  for (int i = 0; i < 16; ++i, p += 4) {
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{0, 0, static_cast<uint8_t>(i + 1), 1}));
  }
  for (int i = 0; i < 16; ++i, p += 263) {
    EXPECT_EQ(std::vector<uint8_t>(p, p + 7),
              (std::vector<uint8_t>{0x42, 0, 0, static_cast<uint8_t>(i + 1), 1, 0x00, 0x01}));
    EXPECT_EQ(std::vector<uint8_t>(p + 7, p + 263), track.data[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(*p, 0x00);
}

TEST(TrackPayload, RecordHeadsByDensityAndDeletedMark) {
  struct Case {
    uint8_t density;
    uint8_t deleted;
    uint8_t head;
  };
  for (const Case& c : {Case{kMfm, 0x00, 0x42}, Case{kMfm, 0x10, 0xC2}, Case{kFm, 0x00, 0x02}, Case{kFm, 0x10, 0x82}}) {
    test::RecordingReceiver log;
    Track track({SectorShape{0, kStatusOk, c.deleted}}, c.density);
    PayloadBuffer buffer;
    BuildTrackPayload(buffer.data(), track.sectors.data(), 1, 0);
    EXPECT_EQ(buffer.data()[5 + 4], c.head) << "density " << int(c.density) << " deleted " << int(c.deleted);
  }
}

TEST(TrackPayload, DataCrcSectorKeepsItsIdButGetsNoRecord) {
  test::RecordingReceiver log;
  Track track({SectorShape{1}, SectorShape{1, kStatusDataCrc}, SectorShape{1}}, kMfm);
  PayloadBuffer buffer;
  const int length = BuildTrackPayload(buffer.data(), track.sectors.data(), 3, 0);
  const FormatRecord f = ParseFormat(buffer.data());
  ASSERT_EQ(f.count, 3);
  EXPECT_EQ(f.ids[1][2], 2);
  ASSERT_EQ(length, 5 + 3 * 4 + 2 * 263 + 1);
  const uint8_t* records = buffer.data() + 5 + 12;
  EXPECT_EQ(records[3], 1);
  EXPECT_EQ(records[263 + 3], 3);
}

TEST(TrackPayload, AllSectorsFaultyGivesIdsWithoutRecords) {
  test::RecordingReceiver log;
  Track track({SectorShape{1, kStatusIdCrc}, SectorShape{1, kStatusNoAddressMark}}, kMfm);
  PayloadBuffer buffer;
  const int length = BuildTrackPayload(buffer.data(), track.sectors.data(), 2, 0);
  EXPECT_EQ(length, 5 + 2 * 4 + 1);
  EXPECT_EQ(buffer.data()[length - 1], 0x00);
}

TEST(TrackPayload, MoreThan64SectorsAreCutTo64) {
  test::RecordingReceiver log;
  Track track(Same(80, 0), kMfm);
  PayloadBuffer buffer;
  const int length = BuildTrackPayload(buffer.data(), track.sectors.data(), 80, 0);
  const FormatRecord f = ParseFormat(buffer.data());
  EXPECT_EQ(f.count, kMaxTrackSectors);
  EXPECT_EQ(length, 5 + 64 * 4 + 64 * (7 + 128) + 1);
  EXPECT_TRUE(buffer.GuardIntact());
}

TEST(TrackPayload, OversizedDataNeverOverrunsThePayload) {
  // Sector lengths beyond what the reader ever hands over: the payload stays in its
  // buffer and still ends with the end byte.
  test::RecordingReceiver log;
  Track track(Same(64, 3), kMfm);
  PayloadBuffer buffer;
  const int length = BuildTrackPayload(buffer.data(), track.sectors.data(), 64, 0);
  EXPECT_LE(length, kTrackPayloadSize);
  EXPECT_TRUE(buffer.GuardIntact());
  EXPECT_EQ(buffer.data()[length - 1], 0x00);
}

}  // namespace
}  // namespace rz
