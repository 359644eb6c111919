// SPDX-License-Identifier: MIT
// The CLI's track map after read and write, `info`, `write --verify`, the line in
// the failure summary, and `ports --lines`, against the virtual client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/d88.h"
#include "support/cli_process.h"
#include "support/d88_builder.h"
#include "support/pty_pair.h"
#include "support/sim_fixture.h"

namespace rz::test {
namespace {

// Track 0 good, track 1 with a data CRC error in R=2, track 2 deleted data, the rest
// unformatted.
std::vector<uint8_t> MapDisk() {
  BuiltDisk d;
  d.nameSjis = "MAPDISK";
  d.tracks.resize(kTracks2D);
  d.tracks[0] = PatternTrack(0, 3, 1);
  d.tracks[1] = PatternTrack(1, 3, 1);
  d.tracks[1][1].status = kStatusDataCrc;
  d.tracks[2] = PatternTrack(2, 3, 1);
  d.tracks[2][0].deleted = kDeletedMark;
  return BuildD88Disk(d);
}

class CliFeaturesTest : public SimFixture {};

TEST_F(CliFeaturesTest, ReadPrintsTheMapAndInfoShowsTheSameFromTheFile) {
  TempFolder dir;
  sim::SimOptions o = SampleSimOptions();
  o.drives[0].disk = MapDisk();
  StartSim(o);
  CliResult read = RunCli({"read", "maps.d88", "--device", device(), "--map"}, dir.path());
  ASSERT_EQ(read.exitCode, 0) << read.out << read.err;
  const std::string expected[] = {
      "cyl  0-19  head 0  oD------------------",
      "           head 1  E-------------------",
      "tracks: 84; good 2 (1 with deleted data), errors 1, unformatted 81\n",
      "error track   1 (cylinder 0 head 1): R=02 DATA CRC\n",
  };
  ASSERT_TRUE(Has(read.out, "\nread map:\n")) << read.out;
  // The job's log comes first and is unchanged.
  EXPECT_LT(read.out.find("終了しました。"), read.out.find("read map:"));
  CliResult info = RunCli({"info", "maps.d88"}, dir.path());
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_TRUE(Has(info.out, "disk 1 of maps.d88: [")) << info.out;
  for (const std::string& line : expected) {
    EXPECT_TRUE(Has(info.out, line)) << line << "\n" << info.out;
  }
  EXPECT_TRUE(Has(read.out, "tracks: 84; good 2 (1 with deleted data), errors 1, unformatted 81\n")) << read.out;
  EXPECT_TRUE(Has(read.out, "error track   1 (cylinder 0 head 1): R=02 DATA CRC\n")) << read.out;

  // Without --map and with output to a pipe, the log's last line stays last.
  CliResult quiet = RunCli({"read", "quiet.d88", "--device", device()}, dir.path());
  ASSERT_EQ(quiet.exitCode, 0);
  EXPECT_FALSE(Has(quiet.out, "map:")) << quiet.out;
}

TEST_F(CliFeaturesTest, InfoRefusesMissingAndDamagedDisks) {
  TempFolder dir;
  std::vector<uint8_t> bytes = MapDisk();
  WriteBytes(dir.File("one.d88"), bytes);
  PutLe32(bytes.data() + kTrackTableOffset, static_cast<uint32_t>(bytes.size()) + 100);  // track 0 points outside
  WriteBytes(dir.File("bad.d88"), bytes);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* errPiece;
  };
  const Case cases[] = {
      {{"info", "one.d88", "--disk", "2"}, 1, "has no disk 2"},
      {{"info", "bad.d88"}, 1, "track 0: the track table points outside the disk"},
      {{"info", "none.d88"}, 1, "cannot open"},
      {{"info", "one.d88", "--disk", "0"}, 2, "--disk takes a disk number from 1"},
  };
  for (const Case& c : cases) {
    CliResult r = RunCli(c.args, dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[1];
    EXPECT_TRUE(Has(r.err, c.errPiece)) << r.err;
  }
}

TEST_F(CliFeaturesTest, WriteVerifyPassesCleanAndFailsOnACorruptedSector) {
  struct Case {
    const char* what;
    bool corrupt;
    int exitCode;
    const char* piece;
  };
  const Case cases[] = {
      {"clean", false, 0, "照合しました: 8 セクタすべて一致しました."},
      {"corrupted", true, 1, "照合しました: 8 セクタ中 1 セクタが一致しません."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    WriteBytes(dir.File("w.d88"), MapDisk());
    sim::SimOptions o = SampleSimOptions();
    o.drives[0].disk = sim::VirtualClient::BlankDisk(0);
    if (c.corrupt) o.faults.push_back({sim::FaultKind::CorruptWrite, 1});
    StartSim(o);
    CliResult r = RunCli({"write", "w.d88", "--disk", "1", "--device", device(), "--yes", "--verify"}, dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, c.piece)) << r.out;
    EXPECT_EQ(Has(r.out, "Track   0: C=00 H=00 R=01 N=01 データが違います."), c.corrupt) << r.out;
  }
}

TEST(CliLineTest, FailureSummaryNamesTheSilentLineAndPortsShowsItsLines) {
  linktest::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  CliResult hello = RunCli({"hello", "--device", pty.slavePath()});
  EXPECT_EQ(hello.exitCode, 1);
  EXPECT_TRUE(Has(hello.err, "rudazezu2-cli: line: modem lines not available")) << hello.err;
  EXPECT_TRUE(Has(hello.err, "no byte received from the other side since the port was opened")) << hello.err;

  CliResult lines = RunCli({"ports", "--lines", pty.slavePath()});
  EXPECT_EQ(lines.exitCode, 0) << lines.err;
  EXPECT_EQ(lines.out, pty.slavePath() + ": modem lines not available (pseudo-terminal or an adapter without them)\n");
  CliResult missing = RunCli({"ports", "--lines", "/nonexistent/ttyX"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(Has(missing.err, "cannot open /nonexistent/ttyX")) << missing.err;
}

}  // namespace
}  // namespace rz::test
