// SPDX-License-Identifier: MIT
// `new`, `put`, `kill` and `name`: blank disks that pass `check` and list empty,
// files of each kind put in with the kind said, every refusal leaving the D88 file
// byte for byte as it was, and a disk made here written to the virtual client and
// read back with its program unchanged.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "image/d88_tracks.h"
#include "image/n88_fs.h"
#include "sim/virtual_client.h"
#include "support/cli_process.h"
#include "support/sim_fixture.h"

namespace rz::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(CliNew, BlankDisksPassCheckAndListEmpty) {
  struct Case {
    std::vector<std::string> options;
    const char* made;
    const char* free;  // the free line of `files`; nullptr: no file system
  };
  const Case cases[] = {
      {{}, "空の 2D ディスクを作りました", nullptr},
      {{"--n88"}, "空の 2D ディスク (N88-DISK BASIC) を作りました", "空き 158 ｸﾗｽﾀ (323584 ﾊﾞｲﾄ)"},
      {{"--media", "2dd"}, "空の 2DD ディスクを作りました", nullptr},
      {{"--media", "2HD", "--n88", "--name", "データ"}, "空の 2HD ディスク (N88-DISK BASIC) を作りました",
       "空き 153 ｸﾗｽﾀ (1018368 ﾊﾞｲﾄ)"},
  };
  TempFolder dir;
  int disk = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.made);
    std::vector<std::string> args = {"new", "blank"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    CliResult r = RunCli(args, dir.path());
    ++disk;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "blank.D88 のディスク " + std::to_string(disk) + " に" + c.made)) << r.out;
    r = RunCli({"check", "blank.D88"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    r = RunCli({"files", "blank.D88", "--disk", std::to_string(disk)}, dir.path());
    if (c.free != nullptr) {
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_TRUE(Has(r.out, "0 files")) << r.out;
      EXPECT_TRUE(Has(r.out, c.free)) << r.out;
    } else {
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_TRUE(Has(r.err, "N88-DISK BASIC のファイルシステムがありません")) << r.err;
    }
  }
  CliResult list = RunCli({"list", "blank.D88"}, dir.path());
  EXPECT_TRUE(Has(list.out, "データ")) << list.out;
  // Refused before anything is made.
  EXPECT_EQ(RunCli({"new", "other", "--media", "2dd", "--n88"}, dir.path()).exitCode, 2);
  EXPECT_EQ(RunCli({"new", "other", "--media", "auto"}, dir.path()).exitCode, 2);
}

// The kind asked for or guessed, said in the line, and the file as `get` gives it back.
TEST(CliPut, EachKindPutAndGotBack) {
  TempFolder dir;
  ASSERT_EQ(RunCli({"new", "d.d88", "--n88"}, dir.path()).exitCode, 0);
  WriteBytes(dir.File("code.bin"), Bytes{0x3E, 0x01, 0xC9});
  WriteBytes(dir.File("withhead.bin"), Bytes{0x00, 0xD0, 0x02, 0xD0, 0x3E, 0x01, 0xC9});
  const std::string notes = "10 ' ｶﾅ と漢字\n\\x01\tタブ\n\nlast line without its end";
  WriteBytes(dir.File("notes.txt"), Text(notes));
  WriteBytes(dir.File("crlf.txt"), Text("A\r\nB\r\n"));
  Bytes padded = {0x00, 0xD0, 0x02, 0xD0, 0x3E, 0x01, 0xC9};
  padded.resize(256, 0x00);  // as `get` writes it: the whole last sector
  WriteBytes(dir.File("padded.bin"), padded);
  struct Case {
    std::vector<std::string> args;
    const char* said;
    const char* name;
    std::vector<std::string> get;  // how to get it back
    Bytes back;
  };
  const std::vector<Case> cases = {
      {{"notes.txt"}, "ASCII (推定)", "notes.txt", {"--text"}, Text(notes)},
      {{"crlf.txt", "--as", "C.BAS", "--ascii"}, "ASCII,", "C.BAS", {"--text"}, Text("A\nB\n")},
      {{"code.bin", "--binary", "--load", "&HC000"}, "機械語, 開始 &HC000, 終了 &HC002", "code.bin",
       {}, Bytes{0x00, 0xC0, 0x02, 0xC0, 0x3E, 0x01, 0xC9}},
      {{"withhead.bin", "--as", "W.BIN"}, "機械語 (推定), 開始 &HD000, 終了 &HD002", "W.BIN", {},
       Bytes{0x00, 0xD0, 0x02, 0xD0, 0x3E, 0x01, 0xC9}},
      {{"code.bin", "--as", "H.COD", "--binary", "--load", "0x8000", "--protect"}, "機械語", "H.COD", {},
       Bytes{0x00, 0x80, 0x02, 0x80, 0x3E, 0x01, 0xC9}},
      {{"padded.bin", "--as", "P.BIN"}, "機械語 (推定), 開始 &HD000, 終了 &HD002", "P.BIN", {},
       Bytes{0x00, 0xD0, 0x02, 0xD0, 0x3E, 0x01, 0xC9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    std::vector<std::string> args = {"put", "d.d88"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliResult r = RunCli(args, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Has(r.out, c.said)) << r.out;
    std::vector<std::string> get = {"get", "d.d88", c.name, "-o", "-"};
    get.insert(get.end(), c.get.begin(), c.get.end());
    r = RunCli(get, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (c.get.empty()) {
      // Machine code comes out as stored, up to the end of its sector.
      ASSERT_GE(r.out.size(), c.back.size());
      EXPECT_EQ(Text(r.out.substr(0, c.back.size())), c.back);
    } else {
      EXPECT_EQ(Text(r.out), c.back);
    }
  }
  CliResult files = RunCli({"files", "d.d88"}, dir.path());
  EXPECT_TRUE(Has(files.out, "6 files")) << files.out;
  EXPECT_TRUE(Has(files.out, "P.BIN         machine code        1      3 (&HD000-&HD002)")) << files.out;
  EXPECT_TRUE(Has(files.out, "H.COD         machine code  P")) << files.out;

  // Renamed and killed; the clusters come back.
  CliResult r = RunCli({"name", "d.d88", "w.bin", "NEW.BIN"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "w.bin を NEW.BIN にしました")) << r.out;
  r = RunCli({"kill", "d.d88", "NEW.BIN"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "(1 クラスタ空きました)")) << r.out;
  files = RunCli({"files", "d.d88"}, dir.path());
  EXPECT_TRUE(Has(files.out, "5 files")) << files.out;
  EXPECT_TRUE(Has(files.out, "空き 153 ｸﾗｽﾀ")) << files.out;
}

// A stored program as `get` writes it goes back as stored; a listing is tokenised; a
// .BAS text is taken for a listing.
TEST(CliPut, ProgramsStoredOrTokenised) {
  TempFolder dir;
  WriteBytes(dir.File("sample.d88"), sim::VirtualClient::SampleDisk());
  ASSERT_EQ(RunCli({"get", "sample.d88", "HELLO.BAS", "-o", "hello.bas"}, dir.path()).exitCode, 0);
  ASSERT_EQ(RunCli({"get", "sample.d88", "HELLO.BAS", "--text", "-o", "hello.txt"}, dir.path()).exitCode, 0);
  const CliResult listing = RunCli({"get", "sample.d88", "HELLO.BAS", "--text", "-o", "-"}, dir.path());
  ASSERT_EQ(RunCli({"new", "d.d88", "--n88"}, dir.path()).exitCode, 0);
  struct Case {
    std::vector<std::string> args;
    const char* said;
    const char* name;
  };
  const Case cases[] = {
      {{"hello.bas"}, "BASIC (推定), 保存形式のまま", "hello.bas"},
      {{"hello.txt", "--as", "T.BAS"}, "BASIC (推定), リストから 5 行", "T.BAS"},
      {{"hello.txt", "--as", "U", "--basic"}, "BASIC, リストから 5 行", "U"},
      {{"hello.bas", "--as", "S", "--basic"}, "BASIC, 保存形式のまま", "S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    std::vector<std::string> args = {"put", "d.d88"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliResult r = RunCli(args, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Has(r.out, c.said)) << r.out;
    r = RunCli({"get", "d.d88", c.name, "--text", "-o", "-"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, listing.out);
  }
  // A listing that does not tokenise: its line and the file as it was.
  WriteBytes(dir.File("bad.bas"), Text("10 PRINT 1\nPRINT 2\n"));
  const Bytes before = ReadBytes(dir.File("d.d88"));
  CliResult r = RunCli({"put", "d.d88", "bad.bas"}, dir.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Has(r.err, "rudazezu2-cli: put: line 2: ")) << r.err;
  EXPECT_EQ(ReadBytes(dir.File("d.d88")), before);
}

// Each refusal: its line, its exit status, and the D88 file exactly as it was.
TEST(CliPut, RefusalsLeaveTheFileAsItWas) {
  TempFolder dir;
  ASSERT_EQ(RunCli({"new", "d.d88", "--n88"}, dir.path()).exitCode, 0);
  ASSERT_EQ(RunCli({"new", "d.d88"}, dir.path()).exitCode, 0);                       // disk 2: no file system
  ASSERT_EQ(RunCli({"new", "d.d88", "--n88"}, dir.path()).exitCode, 0);              // disk 3: protected
  ASSERT_EQ(RunCli({"protect", "d.d88", "--disk", "3"}, dir.path()).exitCode, 0);
  WriteBytes(dir.File("a.bin"), Bytes{1, 2, 3});
  WriteBytes(dir.File("big.bin"), Bytes(400 * 1024, 0x55));
  // Sparse: more than any disk holds, and more than a file is read whole for.
  WriteBytes(dir.File("huge.bin"), {});
  ASSERT_EQ(::truncate(dir.File("huge.bin").c_str(), int64_t{5} << 30), 0);
  WriteBytes(dir.File("junk.d88"), Bytes(100000, 0));  // no D88 file at all
  WriteBytes(dir.File("euro.txt"), Text("price: 10\xE2\x82\xAC\n"));
  WriteBytes(dir.File("mark.txt"), Text("one\n\\x1A two\n"));
  ASSERT_EQ(RunCli({"put", "d.d88", "a.bin", "--as", "LOCK", "--binary", "--load", "49152", "--protect"}, dir.path())
                .exitCode,
            0);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* line;
  };
  const std::vector<Case> cases = {
      {{"put", "d.d88", "a.bin", "--as", "TOOLONG.BIN", "--binary", "--load", "0"}, 1,
       "a name holds up to 6 characters and an extension up to 3"},
      {{"put", "d.d88", "a.bin", "--as", "A:B", "--binary", "--load", "0"}, 1, "a character a file name cannot hold"},
      {{"put", "d.d88", "a.bin", "--as", "lock", "--binary", "--load", "0"}, 1, "LOCK is already on the disk"},
      {{"put", "d.d88", "a.bin", "--as", "LOCK", "--binary", "--load", "0", "--force"}, 1,
       "LOCK is write-protected; it is not replaced"},
      {{"put", "d.d88", "a.bin"}, 1, "cannot tell the kind of this file"},
      {{"put", "d.d88", "euro.txt"}, 1, "line 1: U+20AC"},
      {{"put", "d.d88", "mark.txt", "--ascii"}, 1, "line 2 holds the end mark 1Ah"},
      {{"put", "d.d88", "a.bin", "--as", "\xE2\x82\xAC", "--binary", "--load", "0"}, 1, "U+20AC"},
      {{"put", "d.d88", "a.bin", "--binary"}, 1, "--binary needs --load ADDR"},
      {{"put", "d.d88", "a.bin", "--binary", "--load", "&H10000"}, 1, "--load takes an address"},
      {{"put", "d.d88", "a.bin", "--binary", "--load", "&HFFFE"}, 1, "runs past &HFFFF"},
      {{"put", "d.d88", "a.bin", "--ascii", "--binary"}, 1, "choose one kind"},
      {{"put", "d.d88", "big.bin", "--binary", "--load", "0"}, 1, "the code runs past &HFFFF"},
      {{"put", "d.d88", "huge.bin", "--as", "HUGE"}, 1, "huge.bin is 5368709120 bytes, more than a disk holds"},
      {{"put", "d.d88", "d.d88", "--binary", "--load", "0"}, 1, "is the D88 file itself"},
      {{"put", "d.d88", "missing.bin", "--binary", "--load", "0"}, 1, "missing.bin"},
      {{"put", "d.d88", "--disk", "2", "a.bin", "--binary", "--load", "0"}, 1,
       "N88-DISK BASIC のファイルシステムがありません"},
      {{"put", "d.d88", "--disk", "3", "a.bin", "--binary", "--load", "0"}, 1, "the disk is write-protected"},
      {{"put", "d.d88", "--disk", "4", "a.bin", "--binary", "--load", "0"}, 1, "has no disk 4"},
      {{"put", "junk.d88", "a.bin", "--binary", "--load", "0"}, 1, "junk.d88 は D88 ファイルではありません"},
      {{"kill", "junk.d88", "X"}, 1, "junk.d88 は D88 ファイルではありません"},
      {{"name", "junk.d88", "X", "Y"}, 1, "junk.d88 は D88 ファイルではありません"},
      {{"kill", "d.d88", "LOCK"}, 1, "LOCK is write-protected; it is not killed"},
      {{"kill", "d.d88", "NONE"}, 1, "NONE is not on disk 1 of d.d88"},
      {{"name", "d.d88", "LOCK", "FREE"}, 1, "LOCK is write-protected; it is not renamed"},
      {{"name", "d.d88", "NONE", "FREE"}, 1, "NONE is not on disk 1"},
      {{"kill", "d.d88", "--disk", "3", "X"}, 1, "X is not on disk 3"},
      {{"kill", "d.d88"}, 2, ""},
      {{"name", "d.d88", "LOCK"}, 2, ""},
  };
  const Bytes before = ReadBytes(dir.File("d.d88"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.line);
    CliResult r = RunCli(c.args, dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, c.line)) << r.err;
    EXPECT_EQ(ReadBytes(dir.File("d.d88")), before);
  }
  // A full disk: the second large file does not fit.
  WriteBytes(dir.File("half.bin"), Bytes(60000, 0x11));
  ASSERT_EQ(RunCli({"put", "d.d88", "half.bin", "--as", "H1", "--binary", "--load", "0"}, dir.path()).exitCode, 0);
  for (int i = 2; i <= 5; ++i)
    ASSERT_EQ(RunCli({"put", "d.d88", "half.bin", "--as", "H" + std::to_string(i), "--binary", "--load", "0"}, dir.path())
                  .exitCode,
              0)
        << i;
  const Bytes full = ReadBytes(dir.File("d.d88"));
  CliResult r = RunCli({"put", "d.d88", "half.bin", "--as", "H6", "--binary", "--load", "0"}, dir.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Has(r.err, "the disk is full: the file needs 30 clusters")) << r.err;
  EXPECT_EQ(ReadBytes(dir.File("d.d88")), full);
}

DiskTracks TracksOf(const Bytes& disk) {
  DiskTracks t;
  std::string error;
  EXPECT_TRUE(ParseDiskTracks(disk, t, error)) << error;
  return t;
}

// A disk holding "abc" and "ABC" (another program wrote them): each name typed as
// stored reaches its own file, for reading and for killing.
TEST(CliKill, OfTwoNamesThatDifferInCaseTheOneTypedIsReached) {
  TempFolder dir;
  ASSERT_EQ(RunCli({"new", "d.d88", "--n88"}, dir.path()).exitCode, 0);
  WriteBytes(dir.File("lower.txt"), Text("lower\n"));
  WriteBytes(dir.File("upper.txt"), Text("upper\n"));
  ASSERT_EQ(RunCli({"put", "d.d88", "lower.txt", "--as", "abc"}, dir.path()).exitCode, 0);
  ASSERT_EQ(RunCli({"put", "d.d88", "upper.txt", "--as", "ABX"}, dir.path()).exitCode, 0);
  Bytes two = ReadBytes(dir.File("d.d88"));
  const DiskTracks tracks = TracksOf(two);
  const N88Layout& l = N88Layout2D();
  for (const D88Sector& s : tracks.tracks[static_cast<size_t>(l.systemTrack)].sectors)
    if (s.r == l.directoryFirst) two[DataOffsetOf(tracks, s) + kN88EntrySize + 2] = 'C';  // ABX -> ABC
  struct Case {
    const char* name;
    const char* text;
    const char* other;
    const char* otherText;
  };
  const Case cases[] = {{"abc", "lower", "ABC", "upper"}, {"ABC", "upper", "abc", "lower"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir.File("d.d88"), two);
    CliResult r = RunCli({"get", "d.d88", c.name, "-o", "-"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Has(r.out, c.text)) << r.out;
    ASSERT_EQ(RunCli({"kill", "d.d88", c.name}, dir.path()).exitCode, 0);
    r = RunCli({"get", "d.d88", c.other, "-o", "-"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Has(r.out, c.otherText)) << r.out;
    r = RunCli({"files", "d.d88"}, dir.path());
    EXPECT_TRUE(Has(r.out, std::string("\n") + c.other + " ")) << r.out;
    EXPECT_FALSE(Has(r.out, std::string("\n") + c.name + " ")) << r.out;
  }
}

TEST(CliPut, HelpTellsFilesFromDisks) {
  struct Case {
    const char* command;
    const char* piece;
  };
  const Case cases[] = {{"kill", "`delete`"}, {"name", "`rename`"}, {"delete", "`kill`"}, {"rename", "`name`"},
                        {"put", "`kill` and `name`"}};
  for (const Case& c : cases) {
    const CliResult r = RunCli({c.command, "--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(Has(r.out, c.piece)) << c.command << ": " << r.out;
  }
}

class CliPutSim : public SimFixture {};

// A listing made into a program on a disk made here: the disk goes to the virtual
// client sector for sector, and the program read back from it lists as the listing.
TEST_F(CliPutSim, ListingPutWrittenAndReadBack) {
  TempFolder dir;
  const std::string listing =
      "10 ' ROUND TRIP ｶﾅ\n"
      "20 FOR I=1 TO 10:PRINT I*2.5;:NEXT\n"
      "30 A$=\"HELLO\"+CHR$(33):PRINT A$\n"
      "40 IF INKEY$=\"\" THEN 40 ELSE END\n";
  WriteBytes(dir.File("prog.txt"), Text(listing));
  ASSERT_EQ(RunCli({"new", "made.d88", "--n88"}, dir.path()).exitCode, 0);
  CliResult r = RunCli({"put", "made.d88", "prog.txt", "--as", "PROG.BAS", "--basic"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "BASIC, リストから 4 行")) << r.out;

  sim::SimOptions o = SampleSimOptions();
  o.drives[0].disk = sim::VirtualClient::BlankDisk(0);
  o.recordFile = dir.File("recorded.d88");
  StartSim(o);
  r = RunCli({"write", "made.d88", "--disk", "1", "--device", device(), "--yes", "--no-map"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const Bytes written = sim().DiskImage(0);
  StopSim();
  const DiskTracks made = TracksOf(ReadBytes(dir.File("made.d88")));
  const DiskTracks got = TracksOf(written);
  ASSERT_EQ(made.mediaCode, got.mediaCode);
  for (size_t t = 0; t < made.tracks.size(); ++t) {
    const auto& a = made.tracks[t].sectors;
    const auto& b = got.tracks[t].sectors;
    ASSERT_EQ(a.size(), b.size()) << "track " << t;
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].r, b[i].r);
      EXPECT_EQ(a[i].n, b[i].n);
      ASSERT_EQ(a[i].data, b[i].data) << "track " << t << " sector " << int{a[i].r};
    }
  }

  o.recordFile.clear();
  o.drives[0].disk = written;
  StartSim(o);
  r = RunCli({"read", "back.d88", "--device", device(), "--yes", "--no-map"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  StopSim();
  r = RunCli({"get", "back.d88", "PROG.BAS", "--text", "-o", "-"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, listing);
}

}  // namespace
}  // namespace rz::test
