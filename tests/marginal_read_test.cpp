// SPDX-License-Identifier: MIT
// Reading worn floppies with the command line against the virtual client: tracks with
// error sectors are read again as often as asked, and each sector keeps its best read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/d88.h"
#include "support/cli_process.h"
#include "support/d88_builder.h"
#include "support/sim_fixture.h"

namespace rz::test {
namespace {

constexpr int kFormatted = 4;

BuiltDisk CleanDisk() {
  BuiltDisk disk;
  disk.tracks.resize(kTracks2D);
  for (int t = 0; t < kFormatted; ++t) disk.tracks[static_cast<size_t>(t)] = PatternTrack(t, 16, 1);
  // The last track too: it is asked for with the other command.
  disk.tracks[kTracks2D - 1] = PatternTrack(kTracks2D - 1, 16, 1);
  return disk;
}

// How a sector is expected to end in the file.
enum class Kept {
  Clean,         // as on the floppy
  FirstMarginal, // status 0xB0, the altered data of a worn sector's bad read
  FirstWeak,     // status 0xB0, the data of a weak sector's first read
  Majority,      // status 0xB0, the data as on the floppy (the majority of three reads)
};

struct Expect {
  int track;
  int r;
  Kept kept;
};

struct MarginalCase {
  std::string name;
  std::vector<sim::MarginalSector> worn;
  std::vector<std::string> retries;  // the option as given; empty: none
  std::vector<Expect> expect;        // sectors not as on the floppy
  int trackStarts;                   // track sequences started (1 + re-reads)
  std::string closing;               // the tally line; empty: none expected
};

class MarginalReadTest : public SimFixture, public ::testing::WithParamInterface<MarginalCase> {};

std::vector<uint8_t> ExpectedDisk(const std::vector<Expect>& expect) {
  BuiltDisk disk = CleanDisk();
  for (const Expect& e : expect) {
    BuiltSector& s = disk.tracks[static_cast<size_t>(e.track)][static_cast<size_t>(e.r - 1)];
    if (e.kept == Kept::Clean) continue;
    s.status = kStatusDataCrc;
    if (e.kept == Kept::FirstMarginal) s.data[0] = static_cast<uint8_t>(s.data[0] ^ 0xFF);
    if (e.kept == Kept::FirstWeak)
      for (size_t p = 0; p < s.data.size(); p += 3) s.data[p] = static_cast<uint8_t>(s.data[p] ^ 1);
  }
  return BuildD88Disk(disk);
}

TEST_P(MarginalReadTest, KeepsTheBestReadOfEverySector) {
  const MarginalCase& c = GetParam();
  TempFolder dir;
  sim::SimOptions o = SampleSimOptions();
  o.drives[0].disk = BuildD88Disk(CleanDisk());
  o.marginal = c.worn;
  StartSim(o);
  std::vector<std::string> args = {"read", "worn.d88", "--device", device(), "--no-map"};
  args.insert(args.end(), c.retries.begin(), c.retries.end());
  const CliResult r = RunCli(args, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  const std::vector<uint8_t> file = ReadBytes(dir.File("worn.d88"));
  const std::vector<uint8_t> want = ExpectedDisk(c.expect);
  ASSERT_EQ(file.size(), want.size());
  EXPECT_TRUE(std::equal(file.begin() + kDiskHeaderSize, file.end(), want.begin() + kDiskHeaderSize))
      << "the tracks differ from what the reads should have kept";
  const auto& codes = sim().stats().commandCodes;
  EXPECT_EQ(std::count(codes.begin(), codes.end(), uint8_t{3}), c.trackStarts);
  if (c.closing.empty()) {
    EXPECT_EQ(r.out.find("再読込"), std::string::npos) << r.out;
  } else {
    EXPECT_NE(r.out.find(c.closing), std::string::npos) << r.out;
  }
}

sim::MarginalSector Worn(int t, int r, int badReads) { return {t, r, badReads, false}; }
sim::MarginalSector Weak(int t, int r) { return {t, r, 0, true}; }

INSTANTIATE_TEST_SUITE_P(
    Floppies, MarginalReadTest,
    ::testing::Values(
        MarginalCase{"RecoveredOnARereadEqualsTheCleanDisk", {Worn(1, 3, 2)}, {"--retries", "3"}, {}, 3,
                     "再読込 2 回, 回復したセクタ 1, エラーが残ったセクタ 0.\n"},
        MarginalCase{"TooFewRereadsKeepTheErrorAndTheFirstData", {Worn(1, 3, 2)}, {"--retries", "1"},
                     {{1, 3, Kept::FirstMarginal}}, 2, "再読込 1 回, 回復したセクタ 0, エラーが残ったセクタ 1.\n"},
        MarginalCase{"WeakSectorKeepsItsStatusAndTheMajority", {Weak(2, 5)}, {"--retries", "2"},
                     {{2, 5, Kept::Majority}}, 3, "再読込 2 回, 回復したセクタ 0, エラーが残ったセクタ 1.\n"},
        MarginalCase{"ZeroRetriesIsTheSingleRead", {Worn(1, 3, 1), Weak(2, 5)}, {"--retries", "0"},
                     {{1, 3, Kept::FirstMarginal}, {2, 5, Kept::FirstWeak}}, 1, ""},
        MarginalCase{"NoOptionIsTheSingleRead", {Worn(1, 3, 1)}, {}, {{1, 3, Kept::FirstMarginal}}, 1, ""},
        MarginalCase{"ACleanDiskIsReadOnce", {}, {"--retries", "9"}, {}, 1,
                     "再読込 0 回, 回復したセクタ 0, エラーが残ったセクタ 0.\n"},
        MarginalCase{"TwoWornTracksAndTheLastTrack", {Worn(0, 1, 1), Worn(3, 16, 1), Worn(83, 1, 1)},
                     {"--retries", "4"}, {}, 4, "再読込 3 回, 回復したセクタ 3, エラーが残ったセクタ 0.\n"}),
    [](const ::testing::TestParamInfo<MarginalCase>& p) { return p.param.name; });

struct BadRetries {
  std::string name;
  std::string value;
};

class RetriesUsageTest : public ::testing::TestWithParam<BadRetries> {};

TEST_P(RetriesUsageTest, IsAUsageErrorAndCreatesNoFile) {
  TempFolder dir;
  const CliResult r =
      RunCli({"read", "x.d88", "--device", dir.File("no-such-tty"), "--retries", GetParam().value}, dir.path());
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("--retries"), std::string::npos) << r.err;
  EXPECT_TRUE(ReadBytes(dir.File("x.d88")).empty());
}

INSTANTIATE_TEST_SUITE_P(OutOfRange, RetriesUsageTest,
                         ::testing::Values(BadRetries{"Ten", "10"}, BadRetries{"Negative", "-1"},
                                           BadRetries{"Word", "two"}, BadRetries{"Empty", ""},
                                           BadRetries{"Fraction", "1.5"}),
                         [](const ::testing::TestParamInfo<BadRetries>& p) { return p.param.name; });

}  // namespace
}  // namespace rz::test
