// SPDX-License-Identifier: MIT
// Merging the reads of one track: which read of a sector is kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/d88.h"
#include "jobs/track_merge.h"

namespace rz {
namespace {

// A sector of four data bytes (none for the statuses without data).
ReceivedSector Sec(uint8_t r, uint8_t status, std::vector<uint8_t> data = {1, 2, 3, 4}) {
  ReceivedSector s;
  s.c = 1;
  s.h = 0;
  s.r = r;
  s.n = 1;
  s.status = status;
  if (status == kStatusIdCrc || status == kStatusNoAddressMark) data.clear();
  s.data = data;
  return s;
}

using Track = std::vector<ReceivedSector>;

struct MergeCase {
  std::string name;
  std::vector<Track> reads;          // the first read, then the re-reads
  std::vector<uint8_t> statuses;     // merged, per sector
  std::vector<std::vector<uint8_t>> data;
  int recovered;                     // over all re-reads
};

class TrackMergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(TrackMergeTest, KeepsTheBestReadOfEachSector) {
  const MergeCase& c = GetParam();
  TrackMerge merge(c.reads.front());
  int recovered = 0;
  for (size_t i = 1; i < c.reads.size(); ++i) recovered += merge.Add(c.reads[i]);
  ASSERT_EQ(merge.sectors().size(), c.statuses.size());
  for (size_t k = 0; k < c.statuses.size(); ++k) {
    EXPECT_EQ(merge.sectors()[k].status, c.statuses[k]) << "sector " << k;
    EXPECT_EQ(merge.sectors()[k].data, c.data[k]) << "sector " << k;
    EXPECT_EQ(merge.sectors()[k].data.size(), c.data[k].size()) << "sector " << k;
  }
  EXPECT_EQ(recovered, c.recovered);
  EXPECT_EQ(merge.reads(), static_cast<int>(c.reads.size()));
}

const std::vector<uint8_t> kGood = {1, 2, 3, 4};
const std::vector<uint8_t> kNone = {};

INSTANTIATE_TEST_SUITE_P(
    Reads, TrackMergeTest,
    ::testing::Values(
        MergeCase{"CleanReadReplacesDataCrc",
                  {{Sec(1, 0), Sec(2, kStatusDataCrc, {9, 2, 3, 4})}, {Sec(1, 0), Sec(2, 0)}},
                  {0, 0}, {kGood, kGood}, 1},
        MergeCase{"CleanReadReplacesIdCrcAndMissingMark",
                  {{Sec(1, kStatusIdCrc), Sec(2, kStatusNoAddressMark)},
                   {Sec(1, 0), Sec(2, kStatusNoAddressMark)},
                   {Sec(1, kStatusIdCrc), Sec(2, 0)}},
                  {0, 0}, {kGood, kGood}, 2},
        MergeCase{"ALaterErrorNeverReplacesACleanRead",
                  {{Sec(1, kStatusDataCrc, {0, 0, 0, 0}), Sec(2, kStatusDataCrc, {7, 7, 7, 7})},
                   {Sec(1, 0), Sec(2, kStatusDataCrc, {8, 8, 8, 8})},
                   {Sec(1, kStatusDataCrc, {5, 5, 5, 5}), Sec(2, kStatusDataCrc, {6, 6, 6, 6})}},
                  {0, kStatusDataCrc}, {kGood, {7, 7, 7, 7}}, 1},
        MergeCase{"NeverCleanKeepsItsErrorStatus",
                  {{Sec(1, kStatusIdCrc), Sec(2, kStatusNoAddressMark)},
                   {Sec(1, kStatusIdCrc), Sec(2, kStatusNoAddressMark)}},
                  {kStatusIdCrc, kStatusNoAddressMark}, {kNone, kNone}, 0},
        MergeCase{"DataCrcReadBeatsAReadWithoutData",
                  {{Sec(1, 0), Sec(2, kStatusNoAddressMark)}, {Sec(1, 0), Sec(2, kStatusDataCrc, {4, 3, 2, 1})}},
                  {0, kStatusDataCrc}, {kGood, {4, 3, 2, 1}}, 0},
        MergeCase{"TwoDataCrcReadsKeepTheFirst",
                  {{Sec(1, kStatusDataCrc, {1, 1, 1, 1})}, {Sec(1, kStatusDataCrc, {2, 2, 2, 2})}},
                  {kStatusDataCrc}, {{1, 1, 1, 1}}, 0},
        MergeCase{"ThreeDataCrcReadsKeepTheByteWiseMajority",
                  {{Sec(1, kStatusDataCrc, {9, 2, 3, 9})},
                   {Sec(1, kStatusDataCrc, {1, 8, 3, 4})},
                   {Sec(1, kStatusDataCrc, {1, 2, 7, 4})}},
                  {kStatusDataCrc}, {kGood}, 0},
        MergeCase{"AMajorityTieKeepsTheEarliestRead",
                  {{Sec(1, kStatusDataCrc, {5, 2, 3, 4})},
                   {Sec(1, kStatusDataCrc, {6, 2, 3, 4})},
                   {Sec(1, kStatusDataCrc, {7, 2, 3, 4})}},
                  {kStatusDataCrc}, {{5, 2, 3, 4}}, 0},
        MergeCase{"SectorsAreMatchedByIdWhenTheTrackComesInAnotherOrder",
                  {{Sec(1, kStatusDataCrc, {0, 0, 0, 0}), Sec(2, 0, {5, 5, 5, 5})},
                   {Sec(2, kStatusDataCrc, {6, 6, 6, 6}), Sec(3, 0), Sec(1, 0)}},
                  {0, 0}, {kGood, {5, 5, 5, 5}}, 1},
        MergeCase{"AWhollyCleanReadStandsAsItCame",
                  {{Sec(1, kStatusDataCrc, {0, 0, 0, 0})}, {Sec(1, 0), Sec(2, 0)}},
                  {0, 0}, {kGood, kGood}, 1},
        MergeCase{"AnUnansweredReadChangesNothing",
                  {{Sec(1, kStatusDataCrc, {0, 2, 3, 4})}, {}},
                  {kStatusDataCrc}, {{0, 2, 3, 4}}, 0}),
    [](const ::testing::TestParamInfo<MergeCase>& p) { return p.param.name; });

}  // namespace
}  // namespace rz
