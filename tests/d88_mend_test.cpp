// SPDX-License-Identifier: MIT
// `check` and `check --fix` on one small disk with one thing wrong at a time: what
// the mend does, and that it never puts a sector on a track other than the one it
// was read for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/d88.h"
#include "image/d88_check_file.h"
#include "image/file_io.h"
#include "support/d88_builder.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kTracks = 6;

test::BuiltDisk SmallDisk() {
  test::BuiltDisk d;
  d.nameSjis = "MEND";
  for (int t = 0; t < kTracks; ++t) d.tracks.push_back(test::PatternTrack(t, 4, 1));
  return d;
}

const Bytes& Good() {
  static const Bytes d = test::BuildD88Disk(SmallDisk());
  return d;
}

uint32_t Entry(const Bytes& d, int t) { return GetLe32(d.data() + kTrackTableOffset + 4 * t); }

Bytes WithEntry(int t, uint32_t entry) {
  Bytes d = Good();
  PutLe32(d.data() + kTrackTableOffset + 4 * t, entry);
  return d;
}

// Every record of every track in the mended disk carries that track's C/H (the
// disk's sectors all do).
void ExpectEverySectorOnItsTrack(const Bytes& d) {
  ASSERT_GE(d.size(), static_cast<size_t>(kDiskHeaderSize));
  for (int t = 0; t < kTracks2D; ++t) {
    uint64_t pos = Entry(d, t);
    if (pos == 0) continue;
    ASSERT_LE(pos + kSectorHeaderSize, d.size()) << "track " << t;
    const int count = SectorHeader::Unpack(d.data() + pos).sectorCount;
    for (int i = 0; i < count; ++i) {
      ASSERT_LE(pos + kSectorHeaderSize, d.size()) << "track " << t;
      const SectorHeader h = SectorHeader::Unpack(d.data() + pos);
      EXPECT_EQ(h.c * 2 + h.h, t) << "track " << t << " record " << i;
      pos += kSectorHeaderSize + h.dataSize;
    }
  }
}

std::vector<std::string> CheckLines(const Bytes& bytes) {
  FileIO file(test::WriteTempFile(bytes, "odd"), FileIO::ReadOnly);
  std::vector<std::string> lines;
  for (const FileFinding& f : CheckD88File(file).findings) lines.push_back(SourceText(f.text));
  return lines;
}

bool AnyHas(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

struct MendCase {
  const char* what;
  Bytes file;
  const char* change;  // part of a line the mend prints; nullptr: refused
  bool original;       // the mended file is the disk as it was before the damage
};

std::vector<MendCase> Cases() {
  const uint32_t size = static_cast<uint32_t>(Good().size());
  // Track 3's records carry the C/H of track 40: nothing proves whose they are.
  test::BuiltDisk foreign = SmallDisk();
  for (auto& s : foreign.tracks[3]) s.c = 20;
  Bytes foreignLost = test::BuildD88Disk(foreign);
  PutLe32(foreignLost.data() + kTrackTableOffset + 4 * 3, 0xFFFFFFFF);
  Bytes twoLost = WithEntry(2, 0);
  PutLe32(twoLost.data() + kTrackTableOffset + 4 * 3, 0xFFFFFFFF);
  // A track entry of FFFFFFFFh where the track holds no sector: unformatted.
  Bytes trulyUnformatted = Good();
  PutLe32(trulyUnformatted.data() + kTrackTableOffset + 4 * 7, 0xFFFFFFFF);
  return {
      {"entry FFFFFFFFh", WithEntry(3, 0xFFFFFFFF), "トラック 3 の位置を、前のトラックの後ろ", true},
      {"entry past the end", WithEntry(3, size + 100), "トラック 3 の位置を、前のトラックの後ろ", true},
      {"entry 0", WithEntry(3, 0), "トラック 3 の位置を、前のトラックの後ろ", true},
      {"entry of the track before", WithEntry(3, Entry(Good(), 2)), "トラック 3 の位置を、前のトラックの後ろ", true},
      {"entry of the track after", WithEntry(3, Entry(Good(), 4)), "トラック 3 の位置を、前のトラックの後ろ", true},
      {"entry 1 (inside the header)", WithEntry(3, 1), "トラック 3 の位置を、前のトラックの後ろ", true},
      {"entry 20h (inside the header)", WithEntry(3, 0x20), "トラック 3 の位置を、前のトラックの後ろ", true},
      {"entry 100 (inside the header)", WithEntry(3, 100), "トラック 3 の位置を、前のトラックの後ろ", true},
      {"last track's entry FFFFFFFFh", WithEntry(kTracks - 1, 0xFFFFFFFF), "トラック 5 の位置を", true},
      {"first track's entry 0", WithEntry(0, 0), "トラック 0 の位置を", true},
      {"two lost entries in a row", twoLost, "トラック 2-3 の位置を", true},
      {"lost entry, records of another C/H", foreignLost, nullptr, false},
      {"entry FFFFFFFFh of a track without sectors", trulyUnformatted, "トラック 7 の位置 FFFFFFFFh を未フォーマット", true},
  };
}

TEST(D88Mend, NeverMovesASectorToAnotherTrack) {
  for (const MendCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(CheckLines(c.file).empty());
    const MendResult mend = MendD88Bytes(c.file);
    if (c.change == nullptr) {
      EXPECT_FALSE(mend.ok);
      EXPECT_FALSE(SourceText(mend.why).empty());
      continue;
    }
    ASSERT_TRUE(mend.ok) << SourceText(mend.why);
    std::vector<std::string> changes;
    for (const FileFinding& f : mend.changes) changes.push_back(SourceText(f.text));
    EXPECT_TRUE(AnyHas(changes, c.change)) << Joined(changes);
    ExpectEverySectorOnItsTrack(mend.bytes);
    if (c.original) {
      EXPECT_EQ(mend.bytes, Good());
    }
    const std::vector<std::string> after = CheckLines(mend.bytes);
    EXPECT_TRUE(after.empty()) << Joined(after);
  }
}

// Bytes after the last disk are bytes left over, zeros as much as anything else:
// not sectors of the last track.
TEST(D88Check, BytesAfterTheLastDiskAreLeftOver) {
  for (const uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x41}}) {
    SCOPED_TRACE(static_cast<int>(fill));
    Bytes file = Good();
    file.insert(file.end(), 1024, fill);
    const std::vector<std::string> lines = CheckLines(file);
    ASSERT_EQ(lines.size(), 1u) << Joined(lines);
    EXPECT_EQ(lines[0], "最後のディスクの後ろに 1024 バイトの余りがあります");
    const MendResult mend = MendD88Bytes(file);
    ASSERT_TRUE(mend.ok) << SourceText(mend.why);
    EXPECT_EQ(mend.bytes, Good());
  }
}

// A data size that runs over the next track's records is named so, even where it
// reaches past the end of the disk too.
TEST(D88Check, DataRunningIntoTheNextTrackIsNamedSo) {
  struct Case {
    int track;
    uint16_t dataSize;
    const char* line;
  };
  const Case cases[] = {
      {0, 0xFFFF, "トラック 0: セクタが次のトラックに重なっています"},
      {0, 300, "トラック 0: セクタが次のトラックに重なっています"},
      {kTracks - 1, 0xFFFF, "トラック 5: セクタがディスクの終わりを越えています"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Bytes file = Good();
    PutLe16(file.data() + Entry(file, c.track) + 14, c.dataSize);
    const std::vector<std::string> lines = CheckLines(file);
    EXPECT_TRUE(AnyHas(lines, c.line)) << Joined(lines);
  }
}

}  // namespace
}  // namespace rz
