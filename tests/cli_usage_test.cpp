// SPDX-License-Identifier: MIT
// The CLI binary's usage errors, its failures to open the line, and `list`.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/text_width.h"
#include "image/d88.h"
#include "rz_version.h"
#include "support/cli_process.h"

namespace rz::test {
namespace {

// Drives the command-line binary through RunCli and judges each run by its exit code, stdout and
// stderr. Wrong usage must give exit code 2, while a line that does not open and a file that
// cannot be listed give 1. The `list` tests build D88 images in memory: MakeDisk packs one disk,
// MakeFile lays disks end to end, and the result is written to a temporary folder for the binary
// to read. Lines and Words then cut the printed table into pieces, so that rows are compared
// without their padding. Tests that need files make their own TempFolder and share nothing through
// it.
TEST(CliUsageTest, BadUsageExitsWithTwoAndSaysWhatIsWrong) {
  // errPart is looked for as a substring of stderr, so the wording round it can change without
  // breaking a row.
  struct Case {
    std::vector<std::string> args;
    const char* errPart;
  } cases[] = {
      {{}, "usage:"},
      {{"frobnicate"}, "unknown command: frobnicate"},
      {{"read"}, "a file name is needed"},
      {{"read", "a.d88", "b.d88"}, "unexpected argument: b.d88"},
      {{"read", "a.d88", "--drive", "3"}, "--drive takes 1 or 2"},
      {{"read", "a.d88", "--media", "8inch"}, "--media takes auto, 2d, 2dd or 2hd"},
      {{"read", "a.d88", "--rate", "4800"}, "--rate takes 9600 or 19200"},
      {{"read", "a.d88", "--port", "x"}, "--port takes a COM port number"},
      {{"read", "a.d88", "--port", "-2"}, "--port takes a COM port number"},
      {{"hello", "--port", "0"}, "--port takes a COM port number from 1 to 256: 0"},
      {{"upload-loader", "--port", "0", "--yes"}, "--port takes a COM port number"},
      {{"--version", "extra"}, "unexpected argument: extra"},
      {{"read", "a.d88", "--fast", "--no-fast"}, "exclude each other"},
      {{"read", "a.d88", "--name"}, "needs a value"},
      {{"read", "a.d88", "--disk", "1"}, "unknown option: --disk"},
      {{"write", "a.d88"}, "--disk N is needed"},
      {{"write", "a.d88", "--disk", "0"}, "--disk takes a disk number from 1"},
      {{"write", "a.d88", "--disk", "two"}, "--disk takes a disk number from 1"},
      {{"list"}, "a file name is needed"},
      {{"list", "a.d88", "--port", "1"}, "unknown option: --port"},
      {{"roms", "extra"}, "unexpected argument: extra"},
      {{"roms", "--out"}, "needs a value"},
      {{"hello", "--yes=1"}, "takes no value"},
      {{"upload-client", "--file"}, "needs a value"},
      {{"upload-loader", "--rate", "38400"}, "--rate takes 9600 or 19200"},
      {{"ports", "--verbose"}, "unknown option: --verbose"},
      // Values joined with "=" are judged as values given apart.
      {{"read", "a.d88", "--drive=3"}, "--drive takes 1 or 2"},
      {{"write", "a.d88", "--disk=0"}, "--disk takes a disk number from 1"},
      {{"hello", "--rate=4800"}, "--rate takes 9600 or 19200"},
      {{"hello", "--yes=true"}, "takes no value"},
      {{"list", "--bogus=1", "a.d88"}, "unknown option: --bogus"},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    CliResult r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, 2) << label << r.err;
    EXPECT_NE(r.err.find(c.errPart), std::string::npos) << label << "\n" << r.err;
    // Complaints belong on stderr, even the usage text shown when no argument is given; a script
    // reading stdout must get nothing from a failed call.
    EXPECT_EQ(r.out, "") << label;
  }
}

TEST(CliUsageTest, HelpAndVersion) {
  CliResult version = RunCli({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // The string literals are joined at compile time, so RZ_VERSION has to be a string literal
  // macro. The whole of stdout is compared, the newline included.
  EXPECT_EQ(version.out, "rudazezu2-cli " RZ_VERSION "\n");

  CliResult help = RunCli({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // Two spaces before the name and one after it match a row of the command table, not a mention of
  // the command in running text.
  for (const char* command : {"hello", "read", "write", "roms", "list", "upload-client", "upload-loader", "ports"})
    EXPECT_NE(help.out.find(std::string("  ") + command + " "), std::string::npos) << command;

  for (const char* command : {"read", "write", "list", "ports"}) {
    CliResult r = RunCli({command, "--help"});
    EXPECT_EQ(r.exitCode, 0) << command;
    // rfind from position 0 can match only at the very start, so this is a "starts with" test that
    // does not search the rest of the text.
    EXPECT_EQ(r.out.rfind(std::string("usage: rudazezu2-cli ") + command, 0), 0u) << r.out;
  }
}

TEST(CliUsageTest, ALineThatDoesNotOpenFailsAndNamesTheDevice) {
  TempFolder dir;
  WriteBytes(dir.File("plain-file"), {0, 1, 2});
  const std::string missing = dir.File("no-such-tty");
  const std::string regular = dir.File("plain-file");
  WriteBytes(dir.File("pelko2.bas"), {'1', '0'});
  WriteBytes(dir.File("mivota.bas"), {'1', '0'});
  const std::string noDevice = "デバイス " + missing + " がありません.";
  const std::string notSerial = regular + " はシリアルポートではありません.";
  // Two kinds of failure are covered: a path that does not exist and a regular file that exists
  // but is no serial port. The upload commands word logLine without the "(-1)", but the cause
  // after it is the same.
  struct Case {
    std::vector<std::string> args;
    std::string device;  // as stderr names it
    const char* logLine;
    std::string cause;  // the line after it
  } cases[] = {
      {{"hello", "--device", missing}, missing, "通信デバイスの初期化に失敗しました(-1).", noDevice},
      {{"hello", "--device", regular}, regular, "通信デバイスの初期化に失敗しました(-1).", notSerial},
      {{"read", dir.File("x"), "--device", regular, "--yes"}, regular, "通信デバイスの初期化に失敗しました(-1).",
       notSerial},
      {{"write", dir.File("x"), "--disk", "1", "--device", missing}, missing,
       "通信デバイスの初期化に失敗しました(-1).", noDevice},
      {{"roms", "--out", dir.File("roms"), "--device", missing}, missing, "通信デバイスの初期化に失敗しました(-1).",
       noDevice},
      {{"upload-client", "--device", missing, "--yes"}, missing, "通信デバイスの初期化に失敗しました.", noDevice},
      {{"upload-loader", "--device", regular, "--yes"}, regular, "通信デバイスの初期化に失敗しました.", notSerial},
  };
  for (const auto& c : cases) {
    CliResult r = RunCli(c.args, dir.path());
    const std::string label = c.args[0] + " " + c.device;
    EXPECT_EQ(r.exitCode, 1) << label << "\n" << r.out << r.err;
    // Both lines are searched as one string, so the cause has to follow the log line directly,
    // with nothing printed between them.
    EXPECT_NE(r.out.find(std::string(c.logLine) + "\n" + c.cause + "\n"), std::string::npos) << label << "\n" << r.out;
    EXPECT_NE(r.err.find(c.device), std::string::npos) << label << "\n" << r.err;
  }
  // Nothing was created for a reception whose line never opened.
  EXPECT_TRUE(ReadBytes(dir.File("x.D88")).empty());
}

// A disk name that Shift-JIS cannot hold is said to be stored with "?" before the job
// starts, as an over-long one is said to be cut.
TEST(CliUsageTest, ANameShiftJisCannotHoldIsSaidBeforeTheJob) {
  TempFolder dir;
  // The device does not exist, so each run ends with exit code 1 whether it warned or not.
  // "ﾃﾞｨｽｸ?" holds a real question mark, which is no replacement and must not warn; "A\xff" is not
  // valid UTF-8 and must.
  struct Case {
    const char* name;
    bool warned;
  } cases[] = {{"GAME", false}, {"ゲーム", false}, {"ﾃﾞｨｽｸ?", false}, {"😀", true}, {"한글", true}, {"A\xff", true}};
  for (const auto& c : cases) {
    CliResult r = RunCli({"read", dir.File("x"), "--name", c.name, "--device", dir.File("no-such-tty")});
    EXPECT_EQ(r.exitCode, 1) << c.name;
    // Comparing the search result with `warned` checks both directions: the warning appears where
    // it is due and stays away elsewhere.
    EXPECT_EQ(r.err.find("cannot hold; they will be stored as \"?\"") != std::string::npos, c.warned)
        << c.name << "\n" << r.err;
  }
}

// --- list ---

struct DiskSpec {
  std::string name;  // Shift-JIS bytes, at most 17
  uint8_t protect = 0;
  uint8_t media = kMediaByte2D;
  // Lets a case store a size that differs from the bytes present, such as kUnfinishedDiskMarker. A
  // stored size of 0 cannot be asked for this way, so the damaged chain below is put together by
  // hand.
  uint32_t sizeOverride = 0;  // 0: the real size
};

// One disk: a header and one track of one 256-byte sector.
std::vector<uint8_t> MakeDisk(const DiskSpec& wanted) {
  // The 0xE5 filler stays visible only in the sector's data, since both headers are packed over
  // it. With headers of 688 and 16 bytes a disk comes to 688 + 16 + 256 = 960 bytes.
  std::vector<uint8_t> disk(kDiskHeaderSize + kSectorHeaderSize + 256, 0xE5);
  DiskHeader h;
  // The copy checks no bound: a name longer than the header's name field would be written past it.
  std::copy(wanted.name.begin(), wanted.name.end(), h.name.begin());
  h.writeProtect = wanted.protect;
  h.mediaType = wanted.media;
  h.diskSize = wanted.sizeOverride ? wanted.sizeOverride : static_cast<uint32_t>(disk.size());
  h.trackTable[0] = kDiskHeaderSize;
  h.Pack(disk.data());
  SectorHeader s;
  s.r = 1;
  // The size code must agree with dataSize: 128 << 1 = 256.
  s.n = 1;
  s.sectorCount = 1;
  s.dataSize = 256;
  s.Pack(disk.data() + kDiskHeaderSize);
  return disk;
}

// Disks follow each other without a gap, so a reader finds the next one by adding the size field
// of the last. With real sizes the second disk starts at byte 960.
std::vector<uint8_t> MakeFile(const std::vector<DiskSpec>& disks) {
  std::vector<uint8_t> file;
  for (const auto& d : disks) {
    auto bytes = MakeDisk(d);
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  return file;
}

// A newline at the end of the text adds no empty last line, and empty text gives no lines, so the
// result's size is the number of printed lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs of blanks count as one separator, so an empty protect column vanishes: an unprotected row
// gives three words, a protected one four. Names used in the cases must therefore hold no blanks.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The disk header holds Shift-JIS while the expected output is UTF-8, so this name also proves the
// conversion. It is three characters of two bytes each.
const std::string kGameSjis = "\x83\x51\x81\x5B\x83\x80";  // ゲーム

TEST(CliListTest, ListsTheDisksAndSaysWhereTheListStops) {
  // Forty bytes reach past the size field at bytes 28 to 31, so the walk reads a size of 0 there
  // instead of running out of file.
  std::vector<uint8_t> damagedTail(40, 0);  // a size field of 0
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<std::vector<std::string>> rows;  // words of each row
    const char* lastLine;                        // nullptr: the last row ends the output
  } cases[] = {
      {"three disks, the second protected and 2DD, a Japanese name",
       MakeFile({{"GAME"}, {"SECOND", kProtectOn, kMediaByte2DD}, {kGameSjis, 0, kMediaByte2HD}}),
       {{"1", "GAME", "2D"}, {"2", "SECOND", "ON", "2DD"}, {"3", "ゲーム", "2HD"}},
       nullptr},
      {"an unfinished second disk",
       MakeFile({{"ONE"}, {"HALF", 0, 0, kUnfinishedDiskMarker}}),
       {{"1", "ONE", "2D"}},
       "(disk 2 is unfinished: its reception did not complete; the list ends before it)"},
      {"a damaged chain after the first disk", {}, {{"1", "ONE", "2D"}},
       "(the chain of disks is damaged after disk 1; the list ends there)"},
      {"a size beyond 4 MiB at the start", MakeFile({{"BIG", 0, 0, kLargestDiskSize + 1}}), {},
       "(the file does not start with a disk: its chain of disks is damaged)"},
      {"an empty file", {}, {}, "(no disk)"},
      {"odd flag bytes, a 16-byte name, a name cut by a NUL",
       MakeFile({{"ABCDEFGHIJKLMNOP", 0x20, 0x30}, {std::string("ABCDE\0XYZ", 9), 0x10, 0x20}}),
       {{"1", "ABCDEFGHIJKLMNOP", "???", "???"}, {"2", "ABCDE", "ON", "2HD"}},
       nullptr},
  };
  // The index refers to the "damaged chain" row, whose bytes are left empty in the table; a row
  // inserted above it would shift the index.
  cases[2].bytes = MakeFile({{"ONE"}});
  cases[2].bytes.insert(cases[2].bytes.end(), damagedTail.begin(), damagedTail.end());

  for (const auto& c : cases) {
    TempFolder dir;
    WriteBytes(dir.File("image.d88"), c.bytes);
    const std::vector<uint8_t> before = ReadBytes(dir.File("image.d88"));
    CliResult r = RunCli({"list", dir.File("image.d88")});
    // A damaged chain fails, so that scripts can tell; the disks before it are listed.
    const bool damaged = c.lastLine && std::string(c.lastLine).find("damaged") != std::string::npos;
    // An unfinished disk also ends the list early, yet it counts as success, as does an empty
    // file.
    EXPECT_EQ(r.exitCode, damaged ? 1 : 0) << c.what << "\n" << r.err;
    std::vector<std::string> lines = Lines(r.out);
    // One heading, the rows and perhaps a closing note: the damaged chain gives 1 + 1 + 1 = 3. It
    // has to be an ASSERT, because the lines are indexed below.
    ASSERT_EQ(lines.size(), 1 + c.rows.size() + (c.lastLine ? 1 : 0)) << c.what << "\n" << r.out;
    EXPECT_EQ(Words(lines[0]), (std::vector<std::string>{"ﾃﾞｨｽｸ名", "ﾌﾟﾛﾃｸﾄ", "ﾒﾃﾞｨｱ"})) << c.what;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const std::string& row = lines[1 + i];
      EXPECT_EQ(Words(row), c.rows[i]) << c.what << " row " << i + 1;
      // The media column starts at the same place on every row, Japanese names too.
      const std::string media = c.rows[i].back();
      // Cutting the media word off the end works only if the row has no trailing blanks. The
      // remainder is measured in display columns, since a kana takes three bytes in UTF-8 but two
      // columns.
      const std::string lead = row.substr(0, row.size() - media.size());
      EXPECT_EQ(cli::DisplayWidth(lead), 31) << c.what << " row " << i + 1 << ": [" << row << "]";
    }
    if (c.lastLine) {
      EXPECT_EQ(lines.back(), c.lastLine) << c.what;
    }
    EXPECT_EQ(ReadBytes(dir.File("image.d88")), before) << c.what << ": list changed the file";
  }
}

TEST(CliListTest, FindsTheFileWithTheDiskExtensionAndReportsAMissingOne) {
  TempFolder dir;
  WriteBytes(dir.File("games.D88"), MakeFile({{"GAME"}}));
  // A null errPart marks a row that succeeds. Only "games.D88" exists, so "games" is found by
  // trying the extension.
  struct Case {
    std::string name;
    int exitCode;
    const char* errPart;
  } cases[] = {
      {dir.File("games"), 0, nullptr},
      {dir.File("games.D88"), 0, nullptr},
      {dir.File("absent.d88"), 1, "absent.d88: no such file"},
      {dir.File("absent"), 1, "absent"},
      {dir.path(), 1, "is a folder"},
  };
  for (const auto& c : cases) {
    CliResult r = RunCli({"list", c.name});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
    if (c.errPart) {
      EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "") << c.name;
    } else {
      EXPECT_NE(r.out.find("GAME"), std::string::npos) << r.out;
    }
  }
}

}  // namespace
}  // namespace rz::test
