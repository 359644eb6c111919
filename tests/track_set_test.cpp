// SPDX-License-Identifier: MIT
// Track lists as the user writes them for a repair, and the default list the window
// offers written back in the same form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/track_set.h"

namespace rz {
namespace {

struct ListCase {
  const char* text;
  int limit;
  bool ok;
  std::vector<int> tracks;  // when ok
  const char* bad;          // when not
};

class TrackListParse : public ::testing::TestWithParam<ListCase> {};

TEST_P(TrackListParse, ReadsTracksAndNamesTheFirstBadItem) {
  const ListCase& c = GetParam();
  TrackSet set;
  std::string bad;
  ASSERT_EQ(TrackSet::Parse(c.text, c.limit, set, bad), c.ok) << c.text;
  if (c.ok)
    EXPECT_EQ(set.tracks(), c.tracks);
  else
    EXPECT_EQ(bad, c.bad);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TrackListParse,
    ::testing::Values(ListCase{"0-3,37", 84, true, {0, 1, 2, 3, 37}, ""},
                      ListCase{"37,2,2-3", 84, true, {2, 3, 37}, ""},
                      ListCase{"83", 84, true, {83}, ""},
                      ListCase{"84", 84, false, {}, "84"},
                      ListCase{"0-3,84", 84, false, {}, "84"},
                      ListCase{"163", 164, true, {163}, ""},
                      ListCase{"3-1", 84, false, {}, "3-1"},
                      ListCase{"1,,2", 84, false, {}, ""},
                      ListCase{"", 84, false, {}, ""},
                      ListCase{"-1", 84, false, {}, "-1"},
                      ListCase{"1-x", 84, false, {}, "1-x"}));

struct TextCase {
  std::vector<int> tracks;
  const char* text;
};

class TrackListWrite : public ::testing::TestWithParam<TextCase> {};

TEST_P(TrackListWrite, WritesRunsAsRangesAndReadsBackTheSame) {
  const TextCase& c = GetParam();
  EXPECT_EQ(TrackSet(c.tracks).ListText(), c.text);
  if (c.tracks.empty()) return;
  TrackSet back;
  std::string bad;
  ASSERT_TRUE(TrackSet::Parse(c.text, 164, back, bad)) << bad;
  EXPECT_EQ(back.tracks(), c.tracks);
}

INSTANTIATE_TEST_SUITE_P(Lists, TrackListWrite,
                         ::testing::Values(TextCase{{}, ""}, TextCase{{4}, "4"}, TextCase{{1, 4}, "1,4"},
                                           TextCase{{1, 2}, "1,2"}, TextCase{{0, 1, 2, 3, 37}, "0-3,37"},
                                           TextCase{{5, 6, 7, 9, 10, 11, 12}, "5-7,9-12"}));

}  // namespace
}  // namespace rz
