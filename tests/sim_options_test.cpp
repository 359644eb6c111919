// SPDX-License-Identifier: MIT
// The command line of the virtual client.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "sim/sim_options_parse.h"
#include "support/cli_process.h"

namespace rz::sim {
namespace {

TEST(SimOptions, ParsesFaults) {
  struct Case {
    const char* text;
    bool ok;
    FaultKind kind;
    int at, millis, count;
  };
  // The form is kind@at, then an optional :time and an optional xcount, in that order. The count
  // defaults to 1; a position or count of 0 is refused. A stall takes milliseconds but a mute
  // takes seconds, so 3 becomes 3000, and 3601 is over the limit.
  const Case cases[] = {
      {"corrupt@5", true, FaultKind::CorruptChar, 5, 0, 1},
      {"drop@12x3", true, FaultKind::DropChar, 12, 0, 3},
      {"noise@1x100", true, FaultKind::NoiseBeforePacket, 1, 0, 100},
      {"refuse@2", true, FaultKind::RefuseCommand, 2, 0, 1},
      {"noack@7", true, FaultKind::NoAck, 7, 0, 1},
      {"stall@3:1500", true, FaultKind::Stall, 3, 1500, 1},
      {"stall@3:1500x2", true, FaultKind::Stall, 3, 1500, 2},
      {"hangup@9", true, FaultKind::HangUp, 9, 0, 1},
      {"mute@20:3", true, FaultKind::Mute, 20, 3000, 1},  // seconds
      {"mute@20:3601", false, FaultKind::Mute, 0, 0, 0},
      {"restart@44", true, FaultKind::Restart, 44, 0, 1},
      {"hangup", false, FaultKind::HangUp, 0, 0, 0},
      {"melt@1", false, FaultKind::HangUp, 0, 0, 0},
      {"drop@0", false, FaultKind::HangUp, 0, 0, 0},
      {"drop@x2", false, FaultKind::HangUp, 0, 0, 0},
      {"stall@2:", false, FaultKind::HangUp, 0, 0, 0},
      {"drop@2x0", false, FaultKind::HangUp, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Fault f{FaultKind::CorruptChar};
    ASSERT_EQ(ParseFault(c.text, f), c.ok);
    // For refused texts the kind and numbers in the table mean nothing.
    if (!c.ok) continue;
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.at, c.at);
    EXPECT_EQ(f.millis, c.millis);
    EXPECT_EQ(f.count, c.count);
  }
}

TEST(SimOptions, ParsesTheCommandLine) {
  test::TempFolder folder;
  // Two disks in one file: the second is a blank 2HD disk.
  std::vector<uint8_t> file = VirtualClient::SampleDisk();
  // D88 images can stand one after another in a file: a name with :2 picks the second, a bare name
  // the first.
  const std::vector<uint8_t> blank = VirtualClient::BlankDisk(3);
  file.insert(file.end(), blank.begin(), blank.end());
  test::WriteBytes(folder.File("two.d88"), file);

  SimCommandLine cmd;
  std::string error;
  ASSERT_TRUE(ParseSimCommandLine({"--disk2", folder.File("two.d88") + ":2", "--protect", "--insert-after", "2",
                                   "--version", "2.7", "--2d-only", "--fixed-rate", "--rom-mask", "0x0F", "--pace",
                                   "19200", "--fault", "stall@2:100", "--link", folder.File("x"), "--record", "r.d88"},
                                  cmd, error))
      << error;
  const SimOptions& o = cmd.options;
  // No --disk is given, so the first drive keeps its default, the sample disk, while --disk2 fills
  // index 1.
  EXPECT_EQ(o.drives[0].disk, VirtualClient::SampleDisk());
  EXPECT_EQ(o.drives[1].disk, blank);
  // --protect names no drive and covers both.
  EXPECT_TRUE(o.drives[0].writeProtected && o.drives[1].writeProtected);
  EXPECT_EQ(o.drives[0].insertAfterPrompts, 2);
  EXPECT_EQ(o.versionMajor, 2);
  EXPECT_EQ(o.versionMinor, 7);
  EXPECT_EQ(o.hdDrives, 0);
  EXPECT_EQ(o.variableRate, 0);
  // The mask may be written in hex and must fit one byte, which is why 256 is refused below.
  EXPECT_EQ(o.romMask, 0x0F);
  EXPECT_EQ(o.paceRate, 19200);
  ASSERT_EQ(o.faults.size(), 1u);
  EXPECT_EQ(o.faults[0].millis, 100);
  EXPECT_EQ(cmd.linkPath, folder.File("x"));
  EXPECT_EQ(o.recordFile, "r.d88");

  // The reasons in turn: a disk number past the end of the file, a missing file, half a version, a
  // missing value, a value that is no number, a mask over one byte, a fault without its position,
  // an unknown option, and a value for a flag that takes none. The last line shows that joined
  // values are checked as well.
  const std::vector<std::vector<std::string>> bad = {
      {"--disk", folder.File("two.d88") + ":3"},
      {"--disk", folder.File("missing.d88")},
      {"--version", "2"},
      {"--pace"},
      {"--pace", "fast"},
      {"--rom-mask", "256"},
      {"--fault", "drop"},
      {"--frobnicate"},
      {"--protect=yes"},
      {"--pace=fast"},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(args[0]);
    SimCommandLine c;
    EXPECT_FALSE(ParseSimCommandLine(args, c, error));
    EXPECT_FALSE(error.empty());
  }
  // A value joined with "=" counts as one given apart; options act in their order.
  SimCommandLine joined;
  // The two faults, one in each spelling, must add up; the second does not replace the first.
  ASSERT_TRUE(ParseSimCommandLine({"--pace=9600", "--link=" + folder.File("y"), "--disk=" + folder.File("two.d88") + ":2",
                                   "--fault=drop@3", "--fault", "noack@4"},
                                  joined, error))
      << error;
  EXPECT_EQ(joined.options.paceRate, 9600);
  EXPECT_EQ(joined.linkPath, folder.File("y"));
  EXPECT_EQ(joined.options.drives[0].disk, blank);
  ASSERT_EQ(joined.options.faults.size(), 2u);
  EXPECT_EQ(joined.options.faults[1].kind, FaultKind::NoAck);
  SimCommandLine emptied;
  // --no-disk takes out the disk that the option before it put in.
  ASSERT_TRUE(ParseSimCommandLine({"--disk", folder.File("two.d88"), "--no-disk"}, emptied, error)) << error;
  EXPECT_TRUE(emptied.options.drives[0].disk.empty());

  SimCommandLine none;
  // This needs a check of its own because the first drive holds the sample disk by default.
  ASSERT_TRUE(ParseSimCommandLine({"--no-disk"}, none, error));
  EXPECT_TRUE(none.options.drives[0].disk.empty());
}

// A set of floppies: the first goes in drive 1, the others wait their turn.
TEST(SimOptions, ParsesASetOfFloppies) {
  test::TempFolder folder;
  std::vector<uint8_t> file = VirtualClient::SampleDisk();
  const std::vector<uint8_t> blank = VirtualClient::BlankDisk(3);
  file.insert(file.end(), blank.begin(), blank.end());
  test::WriteBytes(folder.File("two.d88"), file);
  const std::string two = folder.File("two.d88");

  SimCommandLine cmd;
  std::string error;
  // The same file may be named several times with a different image each time. The blank disk goes
  // in the drive; the sample disk and another blank one wait in that order.
  ASSERT_TRUE(ParseSimCommandLine({"--disks", two + ":2," + two + "," + two + ":2"}, cmd, error)) << error;
  EXPECT_TRUE(cmd.options.changeFloppies);
  EXPECT_EQ(cmd.options.drives[0].disk, blank);
  EXPECT_EQ(cmd.options.laterDisks, (std::vector<std::vector<uint8_t>>{VirtualClient::SampleDisk(), blank}));

  SimCommandLine one;
  ASSERT_TRUE(ParseSimCommandLine({"--disks", two}, one, error)) << error;
  // A set of one still switches floppy changing on, with nothing left waiting.
  EXPECT_TRUE(one.options.changeFloppies);
  EXPECT_TRUE(one.options.laterDisks.empty());

  // One bad entry spoils the whole value even if the first entry is good. A trailing comma leaves
  // an empty name, and the file holds two images, so disk 3 cannot be found.
  struct Bad {
    std::string value;
    const char* errorPart;
  } bad[] = {
      {two + ",", "an empty file name"},
      {two + "," + two + ":3", "no disk 3"},
      {two + ":0", "bad disk number 0"},
      {folder.File("missing.d88"), "cannot open"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.value);
    SimCommandLine c;
    EXPECT_FALSE(ParseSimCommandLine({"--disks", b.value}, c, error));
    EXPECT_NE(error.find(b.errorPart), std::string::npos) << error;
  }
}

// Worn sectors: each option adds one; a malformed one is refused with the option named.
TEST(SimOptions, ParsesWornSectors) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::vector<MarginalSector> want;
  };
  // --marginal takes track, R and bad reads; --weak takes track and R, leaves the bad reads at 0
  // and sets the weak flag. Track 163 and R 255 are the last ones accepted. Missing, extra,
  // negative and non-numeric parts are refused.
  const Case cases[] = {
      {{"--marginal", "3:5:2"}, true, {{3, 5, 2, false}}},
      {{"--weak", "0:1", "--marginal=163:255:0"}, true, {{0, 1, 0, true}, {163, 255, 0, false}}},
      {{"--marginal", "3:5"}, false, {}},
      {{"--marginal", "3:5:2:1"}, false, {}},
      {{"--marginal", "164:1:1"}, false, {}},
      {{"--marginal", "1:256:1"}, false, {}},
      {{"--marginal", "1:1:-1"}, false, {}},
      {{"--weak", "1:2:3"}, false, {}},
      {{"--weak", "x:2"}, false, {}},
      {{"--weak", "1:"}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    SimCommandLine line;
    std::string error;
    ASSERT_EQ(ParseSimCommandLine(c.args, line, error), c.ok) << error;
    if (!c.ok) {
      // The refused cases hold a single option, so args[0] is the one the message must name.
      EXPECT_NE(error.find(c.args[0]), std::string::npos) << error;
      continue;
    }
    // The sizes must match before the loop indexes both lists.
    ASSERT_EQ(line.options.marginal.size(), c.want.size());
    for (size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(line.options.marginal[i].track, c.want[i].track);
      EXPECT_EQ(line.options.marginal[i].r, c.want[i].r);
      EXPECT_EQ(line.options.marginal[i].badReads, c.want[i].badReads);
      EXPECT_EQ(line.options.marginal[i].weak, c.want[i].weak);
    }
  }
}

// What the command line would harm or misname is refused before anything starts:
// an existing file in the link's place, a recording into a folder that is not there,
// disk number 0.
TEST(SimOptions, RefusesWhatWouldHarmOrMisleadAndExitsWithTwo) {
  test::TempFolder folder;
  test::WriteBytes(folder.File("keep.txt"), {'K'});
  test::WriteBytes(folder.File("disk.d88"), VirtualClient::SampleDisk());
  // A link whose target does not exist. A check that followed it would find nothing there; it has
  // to be recognised as a link itself, and the command line accepts it.
  ASSERT_EQ(::symlink("/nowhere", folder.File("old-link").c_str()), 0);
  struct Case {
    std::vector<std::string> args;
    bool ok;
    // keep.txt/r.d88 has a plain file where a folder is needed, and :00 has to be refused by its
    // value, not by its spelling.
    const char* errorPart;
  } cases[] = {
      {{"--link", folder.File("keep.txt")}, false, "is not a symbolic link"},
      {{"--link", folder.File("old-link")}, true, ""},
      {{"--link", folder.File("new-link")}, true, ""},
      {{"--record", folder.File("no-folder/r.d88")}, false, "no-folder does not exist"},
      {{"--record", folder.File("keep.txt/r.d88")}, false, "does not exist"},
      {{"--record", folder.File("r.d88")}, true, ""},
      {{"--disk", folder.File("disk.d88") + ":0"}, false, "bad disk number 0"},
      {{"--disk2", folder.File("disk.d88") + ":00"}, false, "bad disk number"},
      {{"--disk", folder.File("disk.d88") + ":1"}, true, ""},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    SCOPED_TRACE(label);
    SimCommandLine cmd;
    std::string error;
    ASSERT_EQ(ParseSimCommandLine(c.args, cmd, error), c.ok) << error;
    // Accepted lines stop here; the refused ones are also run through the real program.
    if (c.ok) continue;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    // The program itself: usage error, and the file in the link's place is untouched.
    std::string command = std::string(RZ_SIM_PATH);
    // The single quotes keep the shell from splitting or expanding an argument, so an argument
    // must not contain a single quote itself.
    for (const auto& a : c.args) command += " '" + a + "'";
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    // std::system returns a wait status, and its exit code has a meaning only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
  }
  // Read after the loop, so it covers the parser calls and the program runs alike.
  EXPECT_EQ(test::ReadBytes(folder.File("keep.txt")), std::vector<uint8_t>({'K'}));
}

}  // namespace
}  // namespace rz::sim
