// SPDX-License-Identifier: MIT
// Where the CLI's results go: a report name that reaches a file the job reads or
// writes (or cannot be replaced) is refused before the line is opened, a repair
// writes its report, a standard output that takes nothing fails the run, `info`
// gives the same verdict on a damaged file as `list` and `check` and names the
// tracks a write-back cannot put on the floppy as stored.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "image/d88.h"
#include "support/cli_process.h"
#include "support/d88_builder.h"
#include "support/sim_fixture.h"

namespace rz::test {
namespace {

using Bytes = std::vector<uint8_t>;
using nlohmann::json;

// Builds a D88 image of one disk in memory, with tracks numbered from 0. Every track gets four
// sectors of size code 1, which is 128 << 1 = 256 bytes, so the contents are small and the same on
// each run.
Bytes Disk(const std::string& name, int tracks) {
  BuiltDisk d;
  d.nameSjis = name;
  for (int t = 0; t < tracks; ++t) d.tracks.push_back(PatternTrack(t, 4, 1));
  return BuildD88Disk(d);
}

// A D88 file with several disks is their images laid end to end, with no index in front. Disk 1 is
// therefore "ONE" with two tracks and disk 2 is "TWO" with three, which is what `--disk 2` and
// `--disks 1-2` below count on.
Bytes TwoDisks() {
  Bytes all = Disk("ONE", 2);
  const Bytes two = Disk("TWO", 3);
  all.insert(all.end(), two.begin(), two.end());
  return all;
}

// lstat looks at the name itself and does not follow a link, so a dangling symbolic link counts as
// existing. With stat it would be reported as missing.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

TEST(CliOutputsTest, ReportNamesThatReachAJobFileAreRefusedBeforeThePortOpens) {
  TempFolder dir;
  const Bytes image = TwoDisks();
  WriteBytes(dir.File("c.d88"), image);
  // A hard link has a path of its own but the same inode, so comparing path text alone cannot tell
  // that hard.json is the image.
  ASSERT_EQ(::link(dir.File("c.d88").c_str(), dir.File("hard.json").c_str()), 0);
  // The link's target is relative to the folder that holds the link, so sym.json leads to c.d88
  // inside this temporary folder.
  ASSERT_EQ(::symlink("c.d88", dir.File("sym.json").c_str()), 0);
  // new.d88 does not exist yet, so here neither the link's target nor the job's image can be
  // looked up as a file. The two must still be recognized as one place.
  ASSERT_EQ(::symlink("new.d88", dir.File("dangling.json").c_str()), 0);
  // The folder has to exist for the kernel to resolve "sub/../c.d88"; without it that name would
  // lead nowhere.
  ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0755), 0);
  // A port that cannot be opened: a job that got past the checks fails with 1.
  const std::string device = dir.File("no-such-port");
  // Exit code 2 is a refusal and must come with `errPart`. Exit code 1 means the report name was
  // accepted and the job went on to fail at the port; those rows leave `errPart` empty because it
  // is not compared.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* errPart;  // for a refusal
  } cases[] = {
      {{"read", "c.d88", "--report", "c.d88"}, 2, "--report c.d88 is the image file c.d88"},
      {{"read", "c.d88", "--report", "sym.json"}, 2, "is the image file c.d88"},
      {{"read", "c.d88", "--report", "hard.json"}, 2, "is the image file c.d88"},
      {{"read", "c.d88", "--report", "sub/../c.d88"}, 2, "is the image file c.d88"},
      {{"read", "c.d88", "--repair", "1", "--report", "c.d88"}, 2, "is the image file c.d88"},
      {{"write", "c.d88", "--disk", "2", "--report", "c.d88"}, 2, "is the image file c.d88"},
      {{"write", "c.d88", "--disks", "1-2", "--report", "hard.json"}, 2, "is the image file c.d88"},
      {{"read", "c.d88", "--report", "c.d88.resume"}, 2, "the journal that lets a read resume"},
      {{"read", "new.d88", "--report", "./new.d88"}, 2, "is the image file new.d88"},
      {{"read", "new.d88", "--report", "dangling.json"}, 2, "is the image file new.d88"},
      {{"read", "s.d88", "--batch", "--split", "--report", "s-01.d88"}, 2, "is s-01.d88, a file of the split batch"},
      {{"read", "s.d88", "--batch", "--split", "--report", "sub/../s-12.d88"}, 2, "is s-12.d88, a file of the split"},
      {{"read", "s.d88", "--batch", "--split", "--report", "s-03.d88.resume"}, 2, "is s-03.d88.resume, the journal"},
      {{"read", "c.d88", "--report", "/dev/null"}, 2, "--report /dev/null is not a regular file"},
      {{"write", "c.d88", "--disk", "1", "--report", "/dev/full"}, 2, "--report /dev/full is not a regular file"},
      {{"read", "c.d88", "--report", "folder"}, 2, "--report folder is a folder"},
      // Names that are none of the job's files go on to the port.
      {{"read", "c.d88", "--report", "c.json"}, 1, ""},
      {{"read", "s.d88", "--batch", "--report", "s-01.d88"}, 1, ""},
      {{"read", "s.d88", "--batch", "--split", "--report", "s-1.d88"}, 1, ""},
      {{"write", "c.d88", "--disk", "1", "--report", "c.d88.json"}, 1, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // The report name is the last argument in each row, so the trace shows command, image and
    // report. It has to be built before the common options are appended.
    SCOPED_TRACE(args[0] + " " + args[1] + " " + args[args.size() - 1]);
    args.insert(args.end(), {"--device", device, "--yes", "--no-map"});
    // The CLI runs with the temporary folder as its current folder, so the relative names in the
    // table refer to the files made above.
    const CliResult r = RunCli(args, dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    if (c.exitCode == 2) {
      EXPECT_TRUE(Has(r.err, c.errPart)) << r.err;
      // The connection line contains this word, so its absence shows that the refusal came before
      // the job announced a connection.
      EXPECT_FALSE(Has(r.out, "接続します")) << "nothing is sent\n" << r.out;
    }
    // Checked after accepted names too: a job that fails at the port must leave the stored image
    // byte for byte as it was.
    EXPECT_EQ(ReadBytes(dir.File("c.d88")), image);
    // Opening dangling.json for writing would create new.d88 through the link, and this catches
    // that.
    EXPECT_FALSE(Exists(dir.File("new.d88")));
  }
}

// A suite name of its own is needed because GoogleTest does not let TEST and TEST_F with different
// fixtures share one suite.
class CliRepairReportTest : public SimFixture {};

TEST_F(CliRepairReportTest, RepairWritesTheReportOfTheRepairedDisk) {
  TempFolder dir;
  BuiltDisk floppy;
  // Tracks from 3 on stay without sectors, which is why the report is expected to call track 3
  // unformatted.
  floppy.tracks.resize(kTracks2D);
  for (int t = 0; t < 3; ++t) floppy.tracks[static_cast<size_t>(t)] = PatternTrack(t, 8, 1);
  BuiltDisk stored = floppy;
  // Index 2 is the third sector of track 1. Only the stored copy carries the CRC status; the
  // floppy in the virtual drive keeps the good sector, so a second reading can mend it.
  stored.tracks[1][2].status = kStatusDataCrc;
  WriteBytes(dir.File("one.d88"), BuildD88Disk(stored));
  sim::SimOptions o = SampleSimOptions();
  o.drives[0].disk = BuildD88Disk(floppy);
  StartSim(o);
  const CliResult r = RunCli(
      {"read", "one.d88", "--repair", "1", "--report", "rep.json", "--device", device(), "--no-map"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // Stops the test here if no report was written, since parsing an empty text would throw.
  ASSERT_TRUE(Exists(dir.File("rep.json"))) << r.out;
  const json j = json::parse(ReadBytes(dir.File("rep.json")));
  EXPECT_EQ(j["operation"], "read");
  EXPECT_EQ(j["file"], "one.d88");
  EXPECT_EQ(j["disk"]["number"], 1);
  const json& tracks = j["disk"]["tracks"];
  // The report lists tracks that were not read as well. This must be an ASSERT, because indexing a
  // const json array past its end is undefined.
  ASSERT_EQ(tracks.size(), 84u);
  // Only track 1 was read again, and it came clean.
  EXPECT_EQ(tracks[1]["reads"], 1);
  EXPECT_EQ(tracks[1]["outcome"], "clean");
  // Track 0 had no error in the file, so the repair leaves it alone and its count of reads stays
  // 0.
  EXPECT_EQ(tracks[0]["reads"], 0);
  EXPECT_EQ(tracks[3]["outcome"], "unformatted");
}

// Runs each command twice, first into an ordinary file and then into /dev/full, where writes fail
// with ENOSPC. The first run proves that the command itself works, so the exit code 1 of the
// second can only come from the output.
TEST(CliOutputsTest, AStandardOutputThatTakesNothingFailsTheRun) {
  TempFolder dir;
  WriteBytes(dir.File("c.d88"), TwoDisks());
  WriteBytes(dir.File("sample.d88"), sim::VirtualClient::SampleDisk());
  const std::vector<std::vector<std::string>> commands = {
      {"info", "c.d88", "--json"}, {"info", "c.d88"},          {"list", "c.d88"},
      {"check", "c.d88"},          {"files", "sample.d88"},    {"get", "sample.d88", "HELLO.BAS", "-o", "-"},
      {"list", "--help"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const CliResult fine = RunCliWithStdout(args, dir.path(), dir.File("out.txt"));
    EXPECT_EQ(fine.exitCode, 0) << fine.err;
    const CliResult full = RunCliWithStdout(args, dir.path(), "/dev/full");
    EXPECT_EQ(full.exitCode, 1) << full.err;
    // strerror supplies the system's own wording, so the expected line does not depend on how the
    // C library phrases this error.
    EXPECT_TRUE(Has(full.err, "rudazezu2-cli " + args[0] + ": cannot write to standard output: " +
                                  std::strerror(ENOSPC) + "\n"))
        << full.err;
    EXPECT_FALSE(Has(full.err, "(standard output)")) << "nothing claims to have been written\n" << full.err;
  }
}

TEST(CliOutputsTest, InfoListAndCheckGiveOneVerdictOnADamagedFile) {
  TempFolder dir;
  // The line is 32 bytes long, so the loop stops after 32 of them, at 1024 bytes. That is longer
  // than a D88 header, so the file cannot be turned down merely for being short.
  std::string text;
  while (text.size() < 1000) text += "root:x:0:0:root:/root:/bin/bash\n";
  WriteBytes(dir.File("passwd"), Bytes(text.begin(), text.end()));
  Bytes small = Disk("ONE", 2);
  // The header claims a disk of 100 bytes, less than the header alone takes up, while the data
  // behind it is intact.
  PutLe32(small.data() + kDiskSizeOffset, 100);
  WriteBytes(dir.File("small.d88"), small);
  Bytes tail = Disk("ONE", 2);
  // Ten bytes are too few for another disk header, so disk 1 is whole and the damage lies after
  // it.
  tail.insert(tail.end(), 10, 0xAA);
  WriteBytes(dir.File("tail.d88"), tail);
  struct Case {
    const char* file;
    const char* damage;
  } cases[] = {
      {"passwd", "passwd は D88 ファイルではありません."},
      {"small.d88", "small.d88 のディスク 1 が壊れています"},
      {"tail.d88", "tail.d88 はディスク 1 の後ろが壊れています."},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"info", c.file, "--json"}, {"info", c.file}, {"list", c.file}, {"check", c.file}}) {
      SCOPED_TRACE(args[0] + " " + args[1] + (args.size() > 2 ? " --json" : ""));
      const CliResult r = RunCli(args, dir.path());
      EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
      // Only the command name in front may differ; the verdict after it has to be the same text
      // for the four forms.
      EXPECT_TRUE(Has(r.err, "rudazezu2-cli " + args[0] + ": " + c.damage)) << r.err;
    }
  }
  // The disk before the damage is still shown.
  const CliResult r = RunCli({"info", "tail.d88", "--json"}, dir.path());
  // The failing exit code does not suppress the JSON: standard output still parses and holds the
  // one intact disk.
  EXPECT_EQ(json::parse(r.out)["disks"].size(), 1u) << r.out;
}

TEST(CliOutputsTest, InfoNamesTheTracksWhoseSectorsDoNotFitTheFloppysTrack) {
  TempFolder dir;
  BuiltDisk d;
  d.tracks.resize(3);
  d.tracks[0] = PatternTrack(0, 4, 1);
  // The sectors carry 6 x 1024 = 6144 bytes of data before any gaps or ID fields are counted.
  d.tracks[1] = PatternTrack(1, 6, 3);  // six sectors of 1024 bytes: more than a 2D track holds
  d.tracks[2] = PatternTrack(2, 6, 3);
  WriteBytes(dir.File("wide.d88"), BuildD88Disk(d));
  const CliResult r = RunCli({"info", "wide.d88"}, dir.path());
  // The remark about Gap3 is information and not a failure, so the exit code stays 0.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Neighbouring tracks are joined into one range, and track 0 with its 4 x 256 bytes is not
  // named.
  EXPECT_TRUE(Has(r.out, "written back with Gap3 2: tracks 1-2 (the sectors do not fit one track")) << r.out;
}

TEST(CliOutputsTest, AnEmptyItemInTheTrackListIsNamedPlainly) {
  TempFolder dir;
  WriteBytes(dir.File("c.d88"), TwoDisks());
  struct Case {
    const char* tracks;
    const char* errPart;
  } cases[] = {
      {",", "as 0-3,37: ',' has an empty item (a comma at an end or two commas together)\n"},
      {"1,,2", "as 0-3,37: '1,,2' has an empty item"},
      {"3,", "as 0-3,37: '3,' has an empty item"},
      {"1-x", "as 0-3,37: 1-x\n"},
  };
  // "1-x" is malformed without having an empty item. Its expected text ends in a line end right
  // after the item, so no remark about commas may follow it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tracks);
    const CliResult r = RunCli({"read", "c.d88", "--repair", "1", "--tracks", c.tracks}, dir.path());
    // Exit code 2 marks a refused argument, unlike the 1 of a job that started and failed.
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_TRUE(Has(r.err, c.errPart)) << r.err;
  }
}

}  // namespace
}  // namespace rz::test
