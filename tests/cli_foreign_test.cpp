// SPDX-License-Identifier: MIT
// D88 files of other machines, as users bring them: the FM-7's D77 is the same
// container under its own name. The commands take it as they take a D88 file, and
// a disk whose file system is not N88-DISK BASIC's is declined by `files` and
// `get`, never called damaged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "support/d88_builder.h"

namespace rz::test {
namespace {

using Bytes = std::vector<uint8_t>;

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// An FM-7 disk as F-BASIC lays it out: 2D, 40 cylinders of 16 sectors of 256
// bytes; track 0 the boot program, track 2 (cylinder 1, side 0) the disk's ID,
// allocation table and directory, the files' clusters after it. `systemTrack` is
// what lies where N88-DISK BASIC keeps its tables (cylinder 18, side 1): a file's
// text, or a format's bytes.
Bytes Fm7Disk(uint8_t systemTrackByte, bool text) {
  BuiltDisk d;
  d.nameSjis = "F-BASIC";
  for (int t = 0; t < 80; ++t) {
    std::vector<BuiltSector> sectors = PatternTrack(t, 16, 1);
    for (BuiltSector& s : sectors) std::fill(s.data.begin(), s.data.end(), uint8_t{0xFF});
    d.tracks.push_back(sectors);
  }
  // The boot sector: a jump and a loader's first bytes.
  const uint8_t boot[] = {0x1A, 0x50, 0x86, 0xFD, 0x1F, 0x8B, 0x10, 0xCE};
  std::memcpy(d.tracks[0][0].data.data(), boot, sizeof boot);
  // ID sector, allocation table (entries from byte 5; 0xFE reserved, 0xC0+n the
  // last cluster of a file), directory (32-byte entries: name, type, ASCII flag,
  // first cluster).
  std::vector<uint8_t>& id = d.tracks[2][0].data;
  std::fill(id.begin(), id.end(), uint8_t{0x00});
  id[0] = 'S';
  std::vector<uint8_t>& fat = d.tracks[2][1].data;
  std::fill(fat.begin(), fat.end(), uint8_t{0xFF});
  std::fill(fat.begin(), fat.begin() + 5, uint8_t{0x00});
  for (int c = 0; c < 4; ++c) fat[5 + c] = 0xFE;
  fat[5 + 4] = 0xC1;
  std::vector<uint8_t>& dir = d.tracks[2][3].data;
  const char name[] = "HELLO   ";
  std::memcpy(dir.data(), name, 8);
  dir[11] = 0x00;  // BASIC
  dir[12] = 0xFF;  // ASCII
  dir[14] = 4;     // first cluster
  for (BuiltSector& s : d.tracks[37]) std::fill(s.data.begin(), s.data.end(), systemTrackByte);
  if (text) {
    const char line[] = "10 PRINT \"FM-7\"\r\n20 END\r\n";
    for (BuiltSector& s : d.tracks[37])
      for (size_t i = 0; i + sizeof line - 1 <= s.data.size(); i += sizeof line - 1)
        std::memcpy(s.data.data() + i, line, sizeof line - 1);
  }
  return BuildD88Disk(d);
}

std::string Printed(const CliResult& r) { return r.out + r.err; }

struct Foreign {
  const char* what;
  Bytes disk;
};

class ForeignDisk : public ::testing::TestWithParam<Foreign> {};

void PrintTo(const Foreign& f, std::ostream* os) { *os << f.what; }

TEST_P(ForeignDisk, IsTakenUnderItsOwnNameAndNeverCalledDamaged) {
  TempFolder dir;
  WriteBytes(dir.File("game.d77"), GetParam().disk);
  // What only reads the container has no word against it.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"list", "game.d77"}, {"info", "game.d77"}, {"check", "game.d77"},
           {"export", "game.d77", "--disk", "1", "-o", "game.2d"}}) {
    const CliResult r = RunCli(args, dir.path());
    EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << Printed(r);
    EXPECT_EQ(Printed(r).find("壊れ"), std::string::npos) << args[0] << ": " << Printed(r);
  }
  EXPECT_TRUE(Exists(dir.File("game.2d")));
  // The file system is declined as not N88-DISK BASIC's, in both languages.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"files", "game.d77"}, {"get", "game.d77", "HELLO"}}) {
    const CliResult r = RunCli(args, dir.path());
    EXPECT_EQ(r.exitCode, 1) << args[0];
    EXPECT_NE(r.err.find("ディスク 1 には N88-DISK BASIC のファイルシステムがありません"), std::string::npos)
        << args[0] << ": " << r.err;
    EXPECT_EQ(Printed(r).find("壊れ"), std::string::npos) << args[0] << ": " << Printed(r);
    std::vector<std::string> english = {"--lang", "en"};
    english.insert(english.end(), args.begin(), args.end());
    const CliResult e = RunCli(english, dir.path());
    EXPECT_EQ(e.exitCode, 1);
    EXPECT_NE(e.err.find("N88-DISK BASIC"), std::string::npos) << e.err;
    EXPECT_EQ(e.err.find("damaged"), std::string::npos) << e.err;
  }
  EXPECT_FALSE(Exists(dir.File("HELLO")));
  EXPECT_EQ(ReadBytes(dir.File("game.d77")), GetParam().disk);
}

INSTANTIATE_TEST_SUITE_P(Fm7, ForeignDisk,
                         ::testing::Values(Foreign{"the system track formatted and unused", Fm7Disk(0xFF, false)},
                                           Foreign{"a file's text in the system track", Fm7Disk(0x00, true)},
                                           Foreign{"the system track zero bytes", Fm7Disk(0x00, false)}),
                         [](const auto& p) {
                           std::string name;
                           for (const char* c = p.param.what; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// A ".d77" name is a D88 file's name: nothing is added to it, in any letter case,
// where the commands add ".D88" to a name without one.
TEST(ForeignNames, AD77NameIsKeptAsItIs) {
  TempFolder dir;
  for (const char* name : {"NEW.D77", "new.d77"}) {
    SCOPED_TRACE(name);
    const CliResult r = RunCli({"list", name}, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(std::string(name) + ".D88"), std::string::npos) << r.err;
  }
  // A name with another extension still gets ".D88".
  const CliResult other = RunCli({"list", "new.d78"}, dir.path());
  EXPECT_NE(other.err.find("new.d78.D88"), std::string::npos) << other.err;
}

}  // namespace
}  // namespace rz::test
