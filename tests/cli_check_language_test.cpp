// SPDX-License-Identifier: MIT
// The findings, notes and refusals that the image layer words (`check`, `check
// --fix`, `export` to a raw image, the file tools on a damaged file) in the chosen
// language: Japanese by default, English with --lang en, nothing Japanese left in
// an English line.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "image/d88.h"
#include "support/cli_process.h"
#include "support/d88_builder.h"

namespace rz::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Disk(int tracks, int sectors = 2) {
  BuiltDisk d;
  d.nameSjis = "ODD";
  for (int t = 0; t < tracks; ++t) d.tracks.push_back(PatternTrack(t, sectors, 1));
  return BuildD88Disk(d);
}

Bytes WrongCounts() {
  BuiltDisk d;
  d.nameSjis = "ODD";
  for (int t = 0; t < 4; ++t) d.tracks.push_back(PatternTrack(t, 3, 1));
  for (auto& s : d.tracks[2]) s.sectorCountField = 1;
  return BuildD88Disk(d);
}

Bytes Trailing() {
  Bytes b = Disk(4);
  b.insert(b.end(), 100, 0xE5);
  return b;
}

Bytes TrackInHeader() {
  Bytes b = Disk(4);
  PutLe32(b.data() + 32 + 4 * 5, 100);
  return b;
}

// Track 1 has three sectors where the others have two: no single raw layout.
Bytes NotUniform() {
  BuiltDisk d;
  d.nameSjis = "ODD";
  for (int t = 0; t < 4; ++t) d.tracks.push_back(PatternTrack(t, t == 1 ? 3 : 2, 1));
  return BuildD88Disk(d);
}

// Track 0 alone formatted: a raw image lacks the rest of the layout.
Bytes BootDisk() {
  BuiltDisk d;
  d.nameSjis = "BOOT";
  d.tracks = {PatternTrack(0, 16, 1)};
  return BuildD88Disk(d);
}

// A second disk whose size field is smaller than a disk header.
Bytes SmallSecondDisk() {
  Bytes b = Disk(2);
  Bytes second = Disk(1);
  PutLe32(second.data() + 28, 100);
  b.insert(b.end(), second.begin(), second.end());
  return b;
}

struct WordedCase {
  const char* name;
  Bytes file;
  std::vector<std::string> command;  // run in a folder holding the file as odd.d88
  const char* japanese;              // part of what the command prints
  const char* english;
};

void PrintTo(const WordedCase& c, std::ostream* os) { *os << c.name; }

std::string Printed(const CliResult& r) { return r.out + r.err; }

bool AllAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

class ImageTextsLanguage : public ::testing::TestWithParam<WordedCase> {};

TEST_P(ImageTextsLanguage, JapaneseByDefaultEnglishWithLangEn) {
  const WordedCase& c = GetParam();
  TempFolder folder;
  WriteBytes(folder.File("odd.d88"), c.file);

  const CliResult japanese = RunCli(c.command, folder.path());
  EXPECT_NE(Printed(japanese).find(c.japanese), std::string::npos) << Printed(japanese);

  std::vector<std::string> english = {"--lang", "en"};
  english.insert(english.end(), c.command.begin(), c.command.end());
  std::remove(folder.File("mended.d88").c_str());
  const CliResult r = RunCli(english, folder.path());
  EXPECT_EQ(r.exitCode, japanese.exitCode);
  EXPECT_NE(Printed(r).find(c.english), std::string::npos) << Printed(r);
  EXPECT_TRUE(AllAscii(Printed(r))) << Printed(r);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ImageTextsLanguage,
    ::testing::Values(
        WordedCase{"check_counts", WrongCounts(), {"check", "odd.d88"},
                   "odd.d88: ディスク 1: トラック 2: セクタ数が食い違っています",
                   "odd.d88: disk 1: track 2: the sector counts disagree"},
        WordedCase{"check_trailing", Trailing(), {"check", "odd.d88"},
                   "odd.d88: 最後のディスクの後ろに 100 バイトの余りがあります",
                   "odd.d88: 100 bytes are left over after the last disk"},
        WordedCase{"check_disk_fault", TrackInHeader(), {"check", "odd.d88"},
                   "ディスク 1: トラック 5: トラック表がヘッダの中を指しています",
                   "disk 1: track 5: the track table points into the header"},
        WordedCase{"fix_note", WrongCounts(), {"check", "odd.d88", "--fix", "-o", "mended.d88"},
                   "mended.d88: ディスク 1: トラック 2 のセクタ数を実際の数にしました",
                   "mended.d88: disk 1: track 2: set the sector count to the sectors found"},
        WordedCase{"fix_refused", TrackInHeader(), {"check", "odd.d88", "--fix", "-o", "mended.d88"},
                   "odd.d88 は直せません: ディスク 1 のトラック 5 はトラック表がヘッダの中を指しています",
                   "Cannot mend odd.d88: disk 1 track 5: the track table points into the header"},
        WordedCase{"export_not_uniform", NotUniform(), {"export", "odd.d88", "--disk", "1", "-o", "odd.2d"},
                   "トラック 1: セクタ数 3 (ほかは 2)", "track 1: 3 sectors (the others have 2)"},
        WordedCase{"export_unformatted", BootDisk(), {"export", "odd.d88", "--disk", "1", "-o", "odd.2d"},
                   "はフォーマットされていないトラックがあるためベタイメージにできません (トラック 1-79)",
                   "some of its tracks are not formatted (tracks 1-79)"},
        WordedCase{"toolbox_small_disk", SmallSecondDisk(), {"rename", "odd.d88", "--disk", "1", "X"},
                   "ディスクの大きさ 100 バイトはヘッダより小さい",
                   "the disk size of 100 bytes is smaller than the header"},
        WordedCase{"toolbox_damaged_disk", TrackInHeader(), {"export", "odd.d88", "--disk", "1", "-o", "odd.2d"},
                   "トラック 5: トラック表がヘッダの中を指しています",
                   "track 5: the track table points into the header"}),
    [](const ::testing::TestParamInfo<WordedCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace rz::test
