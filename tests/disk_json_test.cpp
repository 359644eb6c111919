// SPDX-License-Identifier: MIT
// The JSON a program reads: `info --json` of a D88 file, and the report of `read`
// and `write`, parsed back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "image/d88.h"
#include "support/cli_process.h"
#include "support/d88_builder.h"
#include "support/sim_fixture.h"

namespace rz::test {
namespace {

using nlohmann::json;

// Disk 1: "ONE", 2D, write-protected; track 0 holds a clean MFM sector, a deleted FM
// sector, a data CRC sector and an ID CRC sector. Disk 2: "TWO", 2DD, one track.
std::vector<uint8_t> TwoDisks() {
  // BuiltDisk keeps what each test sets, and tracks left empty come out as unformatted: only track
  // 0 of this disk gets sectors, so track 1 can stand for that state below.
  BuiltDisk one;
  one.nameSjis = "ONE";
  one.writeProtect = 0x10;
  one.tracks.resize(kTracks2D);
  auto& t0 = one.tracks[0];
  t0 = PatternTrack(0, 4, 1);
  // Density, size code and data length change together: size code 0 means 128 bytes, so the 256
  // bytes of the pattern are cut to match.
  t0[1].density = 0x40;
  t0[1].deleted = kDeletedMark;
  t0[1].n = 0;
  t0[1].data.resize(128);
  t0[2].status = kStatusDataCrc;
  t0[3].status = kStatusIdCrc;
  // Only the data goes; the size code stays 1. The JSON must then show n 1 with dataSize 0, which
  // tells a size taken from the stored data from one worked out from n.
  t0[3].data.clear();
  BuiltDisk two;
  two.nameSjis = "TWO";
  two.media = 0x10;
  two.tracks.resize(kTracks2DD);
  // Track 1 rather than 0, with size code 2 (512 bytes), so a reader that packs formatted tracks
  // together or assumes 256 bytes fails here.
  two.tracks[1] = PatternTrack(1, 2, 2);
  std::vector<uint8_t> bytes = BuildD88Disk(one);
  const std::vector<uint8_t> second = BuildD88Disk(two);
  // Disks in a D88 file simply follow one another, and a disk's number is its place in that chain,
  // counted from 1.
  bytes.insert(bytes.end(), second.begin(), second.end());
  return bytes;
}

struct InfoCase {
  // Becomes the suffix of the test name, so it must be unique and hold only letters, digits or
  // underscores.
  std::string name;
  std::vector<std::string> extra;
  int exitCode;
  std::vector<int> numbers;  // the disks printed
};

class InfoJsonTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(InfoJsonTest, ParsesBackToTheDisksOfTheFile) {
  const InfoCase& c = GetParam();
  TempFolder dir;
  WriteBytes(dir.File("two.d88"), TwoDisks());
  std::vector<std::string> args = {"info", "two.d88", "--json"};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  const CliResult r = RunCli(args, dir.path());
  ASSERT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
  // A failed call must print nothing on stdout, so that a program reading it never gets half a
  // document.
  if (c.exitCode != 0) {
    EXPECT_EQ(r.out, "");
    return;
  }
  const json j = json::parse(r.out);
  ASSERT_EQ(j["disks"].size(), c.numbers.size());
  for (size_t i = 0; i < c.numbers.size(); ++i) {
    const json& d = j["disks"][i];
    EXPECT_EQ(d["number"], c.numbers[i]);
    if (c.numbers[i] == 1) {
      // The name is compared as byte values, here 79, 78, 69, not as a JSON string.
      EXPECT_EQ(d["nameBytes"], json(std::vector<int>{'O', 'N', 'E'}));
      EXPECT_EQ(d["writeProtect"], "on");
      EXPECT_EQ(d["media"], "2D");
      ASSERT_EQ(d["tracks"].size(), 84u);
      const json& t0 = d["tracks"][0];
      EXPECT_EQ(t0["state"], "errors");
      ASSERT_EQ(t0["sectors"].size(), 4u);
      // Status values are decimal in the JSON: 176 is 0xB0 and 160 is 0xA0. Comparing parsed
      // values makes key order and spacing irrelevant, but an added or missing key fails.
      const json want = json::parse(R"([
        {"c":0,"h":0,"r":1,"n":1,"dataSize":256,"density":"MFM","deleted":false,"status":0,"statusName":"ok"},
        {"c":0,"h":0,"r":2,"n":0,"dataSize":128,"density":"FM","deleted":true,"status":0,"statusName":"ok"},
        {"c":0,"h":0,"r":3,"n":1,"dataSize":256,"density":"MFM","deleted":false,"status":176,"statusName":"data-crc"},
        {"c":0,"h":0,"r":4,"n":1,"dataSize":0,"density":"MFM","deleted":false,"status":160,"statusName":"id-crc"}])");
      EXPECT_EQ(t0["sectors"], want) << t0["sectors"].dump();
      EXPECT_EQ(d["tracks"][1]["state"], "unformatted");
    } else {
      EXPECT_EQ(d["nameBytes"], json(std::vector<int>{'T', 'W', 'O'}));
      EXPECT_EQ(d["writeProtect"], "off");
      EXPECT_EQ(d["media"], "2DD");
      ASSERT_EQ(d["tracks"].size(), 164u);
      EXPECT_EQ(d["tracks"][1]["state"], "good");
      EXPECT_EQ(d["tracks"][1]["sectors"][1]["r"], 2);
      EXPECT_EQ(d["tracks"][1]["sectors"][1]["dataSize"], 512);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, InfoJsonTest,
                         ::testing::Values(InfoCase{"EveryDisk", {}, 0, {1, 2}},
                                           InfoCase{"DiskTwo", {"--disk", "2"}, 0, {2}},
                                           InfoCase{"DiskOne", {"--disk", "1"}, 0, {1}},
                                           InfoCase{"NoSuchDisk", {"--disk", "3"}, 1, {}}),
                         [](const ::testing::TestParamInfo<InfoCase>& p) { return p.param.name; });

class TransferReportTest : public SimFixture {};

// A read with re-reads reports every track's reads and outcome; a write-back reports
// the disk it wrote.
TEST_F(TransferReportTest, ReadAndWriteReportsParseBack) {
  TempFolder dir;
  BuiltDisk floppy;
  floppy.tracks.resize(kTracks2D);
  for (int t = 0; t < 3; ++t) floppy.tracks[static_cast<size_t>(t)] = PatternTrack(t, 8, 1);
  sim::SimOptions o = SampleSimOptions();
  o.drives[0].disk = BuildD88Disk(floppy);
  // Track 1 is to come good on its second read, while sector 3 of track 2 still fails after the
  // last one.
  o.marginal = {{1, 2, 1, false}, {2, 3, 0, true}};
  StartSim(o);
  const CliResult r = RunCli(
      {"read", "r.d88", "--device", device(), "--retries", "2", "--report", "r.json", "--name", "REP"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const json j = json::parse(ReadBytes(dir.File("r.json")));
  EXPECT_EQ(j["operation"], "read");
  EXPECT_EQ(j["file"], "r.d88");
  const json& d = j["disk"];
  EXPECT_EQ(d["nameBytes"], json(std::vector<int>{'R', 'E', 'P'}));
  ASSERT_EQ(d["tracks"].size(), 84u);
  // With two retries a track is read at most 1 + 2 = 3 times. Track 1 stops at 2 because it
  // recovered, track 2 uses all 3, and unformatted tracks such as 3 and 83 (the last of 84) are
  // not read again.
  const struct { int track; int reads; const char* outcome; } want[] = {
      {0, 1, "clean"}, {1, 2, "recovered"}, {2, 3, "errors"}, {3, 1, "unformatted"}, {83, 1, "unformatted"}};
  for (const auto& w : want) {
    SCOPED_TRACE(w.track);
    EXPECT_EQ(d["tracks"][w.track]["reads"], w.reads);
    EXPECT_EQ(d["tracks"][w.track]["outcome"], w.outcome);
  }
  EXPECT_EQ(d["tracks"][2]["sectors"][2]["statusName"], "data-crc");

  // Needs the file the read above has just made, and the same virtual client. Track 2 is stored
  // with its error, yet the write still has to end with status 0.
  const CliResult w = RunCli({"write", "r.d88", "--disk", "1", "--device", device(), "--yes", "--report", "w.json"},
                             dir.path());
  ASSERT_EQ(w.exitCode, 0) << w.out << w.err;
  const json wj = json::parse(ReadBytes(dir.File("w.json")));
  EXPECT_EQ(wj["operation"], "write");
  EXPECT_EQ(wj["disk"]["number"], 1);
  EXPECT_EQ(wj["disk"]["tracks"][0]["outcome"], "written");
  EXPECT_EQ(wj["disk"]["tracks"][3]["outcome"], "unformatted");
}

}  // namespace
}  // namespace rz::test
