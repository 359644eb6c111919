// SPDX-License-Identifier: MIT
// Raw sector images: the layouts by media and size, the round trip raw -> D88 ->
// raw, the disks that have no raw form, and a comparison with an independent D88
// reader (MAME's floptool) where it is installed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/d88_toolbox_files.h"
#include "image/file_io.h"
#include "image/raw_image.h"
#include "jobs/file_texts.h"
#include "support/d88_builder.h"
#include "support/work_folder.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes RawPattern(size_t n) {
  Bytes b(n);
  // Not periodic in any sector size, so a sector in the wrong place shows.
  uint32_t x = 12345;
  for (auto& v : b) {
    x = x * 1103515245u + 12345u;
    v = static_cast<uint8_t>(x >> 16);
  }
  return b;
}

void Put(const std::string& path, const Bytes& bytes) {
  FileIO f(path, FileIO::CreateAlways);
  ASSERT_TRUE(f.IsOpen()) << path;
  ASSERT_EQ(f.Write(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
}

std::vector<int> RangeOf(int first, int last) {
  std::vector<int> tracks;
  for (int t = first; t <= last; ++t) tracks.push_back(t);
  return tracks;
}

bool ReadTracks(const Bytes& d88, int disk, DiskTracks& tracks) {
  FileIO f(test::WriteTempFile(d88, "raw"), FileIO::ReadOnly);
  std::string why;
  return f.IsOpen() && LocateDisk(f, disk) && ReadDiskTracks(f, tracks, why);
}

// ---------------------------------------------------------------------------

TEST(RawGeometry, LayoutBySizeAndMedia) {
  struct Case {
    int media;
    size_t size;
    int cylinders, sectors, n;  // 0 cylinders: no layout
  };
  const Case cases[] = {
      {0, 327680, 40, 16, 1},  {1, 655360, 80, 16, 1}, {3, 1025024, 77, 26, 1}, {3, 1261568, 77, 8, 3},
      {0, 655360, 0, 0, 0},    {1, 327680, 0, 0, 0},   {3, 655360, 0, 0, 0},    {0, 327679, 0, 0, 0},
      {0, 0, 0, 0, 0},         {2, 327680, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<RawGeometry> g = RawGeometryForSize(c.media, c.size);
    SCOPED_TRACE("media " + std::to_string(c.media) + ", " + std::to_string(c.size) + " bytes");
    if (c.cylinders == 0) {
      EXPECT_FALSE(g.has_value());
      continue;
    }
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->cylinders, c.cylinders);
    EXPECT_EQ(g->heads, 2);
    EXPECT_EQ(g->sectors, c.sectors);
    EXPECT_EQ(g->n, c.n);
  }
}

struct RoundTripCase {
  const char* name;
  int media;
  size_t size;
  uint8_t mediaByte;
  int tracks;  // formatted tracks of the D88 disk
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class RawRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RawRoundTrip, RawToD88ToRawGivesTheSameBytes) {
  const RoundTripCase& c = GetParam();
  const Bytes raw = RawPattern(c.size);
  Bytes disk;
  ASSERT_TRUE(ImportRaw(raw, c.media, "ゲーム", disk).ok());

  const DiskHeader h = DiskHeader::Unpack(disk.data());
  EXPECT_EQ(h.diskSize, disk.size());
  EXPECT_EQ(h.mediaType, c.mediaByte);
  EXPECT_EQ(h.writeProtect, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.name.data())), "\x83\x51\x81\x5B\x83\x80");
  for (int t = 0; t < kTrackTableEntries; ++t) {
    EXPECT_EQ(h.trackTable[static_cast<size_t>(t)] != 0, t < c.tracks) << "track " << t;
  }

  DiskTracks tracks;
  ASSERT_TRUE(ReadTracks(disk, 1, tracks));
  const TrackImage& last = tracks.tracks[static_cast<size_t>(c.tracks - 1)];
  ASSERT_FALSE(last.sectors.empty());
  EXPECT_EQ(last.sectors.back().c, (c.tracks - 1) / 2);
  EXPECT_EQ(last.sectors.back().h, 1);

  Bytes back;
  const ToolboxError e = ExportRaw(tracks, back);
  ASSERT_TRUE(e.ok()) << ToolboxErrorText(e, "disk");
  EXPECT_EQ(back, raw);
}

INSTANTIATE_TEST_SUITE_P(Cases, RawRoundTrip,
                         ::testing::Values(RoundTripCase{"Raw2D", 0, 327680, 0x00, 80},
                                           RoundTripCase{"Raw2DD", 1, 655360, 0x10, 160},
                                           RoundTripCase{"Raw2HD26x256", 3, 1025024, 0x20, 154},
                                           RoundTripCase{"Raw2HD8x1024", 3, 1261568, 0x20, 154}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Disks with no raw form: refused with exactly the tracks that differ.

// A 2D disk: 80 tracks of four sectors of 256 bytes (not a layout import knows,
// but one a raw image can hold).
test::BuiltDisk Uniform(int tracks = 80) {
  test::BuiltDisk d;
  d.nameSjis = "U";
  for (int t = 0; t < tracks; ++t) d.tracks.push_back(test::PatternTrack(t, 4, 1));
  return d;
}

Bytes UniformRaw() {
  // Tracks in order, sectors by number: the pattern's own order.
  Bytes expected;
  for (int t = 0; t < 80; ++t) {
    for (const auto& s : test::PatternTrack(t, 4, 1)) expected.insert(expected.end(), s.data.begin(), s.data.end());
  }
  return expected;
}

struct UniformityCase {
  const char* name;
  std::function<void(test::BuiltDisk&)> change;
  std::vector<int> tracks;  // empty: exported
  ToolboxFault fault = ToolboxFault::NotUniform;
};

void PrintTo(const UniformityCase& c, std::ostream* os) { *os << c.name; }

std::vector<UniformityCase> UniformityCases() {
  return {
      {"Uniform", [](test::BuiltDisk&) {}, {}},
      {"UnformattedTracksAfterTheLayoutAreNotPartOfIt", [](test::BuiltDisk& d) { d.tracks.resize(84); }, {}},
      {"SectorsStoredOutOfOrder", [](test::BuiltDisk& d) { std::swap(d.tracks[1][0], d.tracks[1][3]); }, {}},
      {"FewerSectors", [](test::BuiltDisk& d) { d.tracks[2].pop_back(); }, {2}},
      {"OtherSectorSize", [](test::BuiltDisk& d) { d.tracks[1] = test::PatternTrack(1, 4, 2); }, {1}},
      {"UnformattedTrackInside", [](test::BuiltDisk& d) { d.tracks[1].clear(); }, {1}, ToolboxFault::Unformatted},
      {"TrackZeroAlone", [](test::BuiltDisk& d) { d.tracks.resize(1); }, RangeOf(1, 79), ToolboxFault::Unformatted},
      {"LastCylinderMissing", [](test::BuiltDisk& d) { d.tracks.resize(78); }, {78, 79}, ToolboxFault::Unformatted},
      {"FormattedBeyondTheLayout",
       [](test::BuiltDisk& d) {
         d.tracks.resize(84);
         d.tracks[81] = test::PatternTrack(81, 4, 1);
       },
       {81}},
      {"UnlikeTracksComeBeforeUnformattedOnes",
       [](test::BuiltDisk& d) {
         d.tracks[5].clear();
         d.tracks[6].pop_back();
       },
       {6}},
      {"DataCrcError", [](test::BuiltDisk& d) { d.tracks[3][2].status = kStatusDataCrc; }, {3}},
      {"DeletedData", [](test::BuiltDisk& d) { d.tracks[0][1].deleted = kDeletedMark; }, {0}},
      {"SingleDensitySector", [](test::BuiltDisk& d) { d.tracks[2][0].density = kDensityFm; }, {2}},
      {"SectorNumbersFromZero",
       [](test::BuiltDisk& d) {
         for (auto& s : d.tracks[1]) --s.r;
       },
       {1}},
      {"SectorNumberTwice", [](test::BuiltDisk& d) { d.tracks[2][3].r = 1; }, {2}},
      {"IdOfAnotherCylinder", [](test::BuiltDisk& d) { d.tracks[3][0].c = 9; }, {3}},
      {"ShortData", [](test::BuiltDisk& d) { d.tracks[0][0].data.resize(128); }, {0}},
      {"SeveralTracks",
       [](test::BuiltDisk& d) {
         d.tracks[0].pop_back();
         d.tracks[3][1].status = kStatusIdCrc;
       },
       {0, 3}},
      {"NothingFormatted", [](test::BuiltDisk& d) { d.tracks.clear(); }, {}},
  };
}

class RawUniformity : public ::testing::TestWithParam<UniformityCase> {};

TEST_P(RawUniformity, ExportedOnlyWhenEveryTrackHasTheSameLayout) {
  const UniformityCase& c = GetParam();
  test::BuiltDisk d = Uniform();
  c.change(d);
  DiskTracks tracks;
  ASSERT_TRUE(ReadTracks(test::BuildD88Disk(d), 1, tracks));
  Bytes raw;
  const ToolboxError e = ExportRaw(tracks, raw);
  const bool nothing = std::string(c.name) == "NothingFormatted";
  if (c.tracks.empty() && !nothing) {
    ASSERT_TRUE(e.ok()) << ToolboxErrorText(e, "disk");
    EXPECT_EQ(raw, UniformRaw());
    return;
  }
  EXPECT_EQ(e.fault, c.fault);
  EXPECT_EQ(e.tracks, c.tracks);
  EXPECT_TRUE(raw.empty());
  EXPECT_EQ(e.detail.empty(), c.fault == ToolboxFault::Unformatted && !nothing);
  EXPECT_NE(ToolboxErrorText(e, "disk").find("トラック"), std::string::npos);

  // A fill writes unformatted tracks, and only those: every other refusal stands.
  const ToolboxError filled = ExportRaw(tracks, raw, uint8_t{0xE5});
  if (c.fault != ToolboxFault::Unformatted) {
    EXPECT_EQ(filled.fault, e.fault);
    EXPECT_EQ(filled.tracks, e.tracks);
    return;
  }
  ASSERT_TRUE(filled.ok()) << ToolboxErrorText(filled, "disk");
  Bytes expected = UniformRaw();
  for (int t : c.tracks) std::fill_n(expected.begin() + t * 1024, 1024, uint8_t{0xE5});
  EXPECT_EQ(raw, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RawUniformity, ::testing::ValuesIn(UniformityCases()),
                         [](const auto& p) { return std::string(p.param.name); });

// The refusal names the unformatted tracks, a run of them by its ends.
TEST(RawUniformity, UnformattedTracksAreNamedByTheirRuns) {
  struct Case {
    std::vector<int> tracks;
    const char* named;
  };
  const Case cases[] = {
      {RangeOf(1, 79), "(トラック 1-79)."},
      {{5}, "(トラック 5)."},
      {{5, 6}, "(トラック 5-6)."},
      {{2, 3, 4, 9, 11, 12, 13, 14}, "(トラック 2-4, 9, 11-14)."},
  };
  for (const Case& c : cases) {
    ToolboxError e;
    e.fault = ToolboxFault::Unformatted;
    e.disk = 1;
    e.tracks = c.tracks;
    const std::string text = ToolboxErrorText(e, "boot.d88");
    EXPECT_EQ(text.rfind("boot.d88 のディスク 1 はフォーマットされていないトラックがあるため", 0), 0u) << text;
    EXPECT_NE(text.find(c.named), std::string::npos) << text;
  }
}

// Each media's layout has the whole of its tracks, filled where the disk has none;
// the image is one our import takes, and gives the disk's sectors back.
TEST(RawFill, ATrackZeroDiskFillsTheLayoutOfItsMedia) {
  struct Case {
    const char* name;
    uint8_t mediaByte;
    int sectors, n;
    size_t size;
    int media;
  };
  const Case cases[] = {
      {"2D", 0x00, 16, 1, 327680, 0},
      {"2DD", 0x10, 16, 1, 655360, 1},
      {"2HD 26x256", 0x20, 26, 1, 1025024, 3},
      {"2HD 8x1024", 0x20, 8, 3, 1261568, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::BuiltDisk d;
    d.nameSjis = "BOOT";
    d.media = c.mediaByte;
    d.tracks = {test::PatternTrack(0, c.sectors, c.n)};
    DiskTracks tracks;
    ASSERT_TRUE(ReadTracks(test::BuildD88Disk(d), 1, tracks));
    Bytes raw;
    EXPECT_EQ(ExportRaw(tracks, raw).fault, ToolboxFault::Unformatted);
    ASSERT_TRUE(ExportRaw(tracks, raw, uint8_t{0x00}).ok());
    ASSERT_EQ(raw.size(), c.size);
    const size_t trackBytes = static_cast<size_t>(c.sectors) * (size_t{128} << c.n);
    Bytes track0;
    for (const auto& s : d.tracks[0]) track0.insert(track0.end(), s.data.begin(), s.data.end());
    EXPECT_TRUE(std::equal(track0.begin(), track0.end(), raw.begin()));
    EXPECT_TRUE(std::all_of(raw.begin() + static_cast<std::ptrdiff_t>(trackBytes), raw.end(),
                            [](uint8_t b) { return b == 0x00; }));

    Bytes imported, again;
    ASSERT_TRUE(ImportRaw(raw, c.media, "BOOT", imported).ok());
    DiskTracks back;
    ASSERT_TRUE(ReadTracks(imported, 1, back));
    ASSERT_TRUE(ExportRaw(back, again).ok());
    EXPECT_EQ(again, raw);
  }
}

// ---------------------------------------------------------------------------
// Files: what is refused writes nothing.

TEST(RawFiles, ImportOfAnUnknownSizeOrNameWritesNothing) {
  test::WorkFolder folder("rz_raw_");
  ASSERT_TRUE(folder.ok());
  const std::string in = folder.path() + "/GAME.2D", out = folder.path() + "/GAME.D88";
  Put(in, RawPattern(327680 - 256));
  ToolboxError e = ImportRawFile(in, 0, "", out, {});
  EXPECT_EQ(e.fault, ToolboxFault::RawSizeUnknown);
  EXPECT_EQ(e.count, 327680 - 256);
  EXPECT_FALSE(std::filesystem::exists(out));

  Put(in, RawPattern(327680));
  EXPECT_EQ(ImportRawFile(in, 1, "", out, {}).fault, ToolboxFault::RawSizeUnknown) << "a 2D size is no 2DD";
  EXPECT_EQ(ImportRawFile(in, 0, "한", out, {}).fault, ToolboxFault::NameNotEncodable);
  EXPECT_FALSE(std::filesystem::exists(out));

  // Larger than any disk: refused by its size, before it is read.
  const std::string huge = folder.path() + "/HUGE.IMG";
  Put(huge, {});
  ASSERT_EQ(::truncate(huge.c_str(), 5 << 20), 0);
  e = ImportRawFile(huge, 3, "", out, {});
  EXPECT_EQ(e.fault, ToolboxFault::RawSizeUnknown);
  EXPECT_EQ(e.count, 5 << 20);
  EXPECT_FALSE(std::filesystem::exists(out));

  ASSERT_TRUE(ImportRawFile(in, 0, "GAME", out, {}).ok());
  EXPECT_EQ(ImportRawFile(in, 0, "GAME", out, {}).write.fault, SafeWriteFault::OutputExists);
}

TEST(RawFiles, ExportOfADiskWithNoRawFormWritesNothing) {
  test::WorkFolder folder("rz_raw_");
  ASSERT_TRUE(folder.ok());
  test::BuiltDisk odd = Uniform();
  odd.tracks[2].pop_back();
  const std::string in = folder.path() + "/GAME.D88", out = folder.path() + "/GAME.2D";
  Put(in, test::BuildD88Disk(odd));
  const ToolboxError e = ExportRawFile(in, 1, out, {});
  EXPECT_EQ(e.fault, ToolboxFault::NotUniform);
  EXPECT_EQ(e.disk, 1);
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(ExportRawFile(in, 2, out, {}).fault, ToolboxFault::DiskOutOfRange);
  EXPECT_FALSE(std::filesystem::exists(out));

  // A boot disk, track 0 alone: refused unless filled, and then the whole layout.
  test::BuiltDisk boot = Uniform(1);
  Put(in, test::BuildD88Disk(boot));
  const ToolboxError unformatted = ExportRawFile(in, 1, out, {});
  EXPECT_EQ(unformatted.fault, ToolboxFault::Unformatted);
  EXPECT_EQ(unformatted.disk, 1);
  EXPECT_EQ(unformatted.file, in);
  EXPECT_FALSE(std::filesystem::exists(out));
  ASSERT_TRUE(ExportRawFile(in, 1, out, {}, uint8_t{0xF6}).ok());
  EXPECT_EQ(std::filesystem::file_size(out), 80u * 1024u);
}

// ---------------------------------------------------------------------------
// An independent reader of D88 files: MAME's floptool converts a D88 disk to its
// raw "2d" format (40 cylinders, 2 heads, 16 sectors of 256 bytes); our export
// of the same disk must give the same bytes.

std::optional<std::string> FindFloptool() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/floptool";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

bool Floptool(const std::string& tool, const std::string& in, const std::string& out) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Its messages are of no interest here; the output file is.
    std::freopen("/dev/null", "w", stdout);
    ::execl(tool.c_str(), "floptool", "flopconvert", "d88", "2d", in.c_str(), out.c_str(), nullptr);
    ::_exit(127);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A 2D disk as a D88 file lays it out, with sectors in an interleaved order.
Bytes Interleaved2D(const std::string& name) {
  test::BuiltDisk d;
  d.nameSjis = name;
  for (int t = 0; t < 80; ++t) {
    std::vector<test::BuiltSector> sectors = test::PatternTrack(t, 16, 1);
    std::vector<test::BuiltSector> order;
    for (int i = 0; i < 16; ++i) order.push_back(sectors[static_cast<size_t>((i * 3 + t) % 16)]);
    d.tracks.push_back(order);
  }
  d.tracks.resize(84);  // a 2D disk's table has room for 84 tracks
  return test::BuildD88Disk(d);
}

TEST(RawFiles, Export2DMatchesFloptool) {
  const std::optional<std::string> tool = FindFloptool();
  if (!tool) GTEST_SKIP() << "floptool (Debian package mame-tools) is not installed: the comparison is skipped";
  test::WorkFolder folder("rz_raw_");
  ASSERT_TRUE(folder.ok());

  Bytes imported;
  ASSERT_TRUE(ImportRaw(RawPattern(327680), 0, "IMPORTED", imported).ok());
  const std::vector<Bytes> disks = {Interleaved2D("ORDERED"), imported};
  // One disk a file for floptool, which reads the first disk of a file; our export
  // takes each from the file that holds them all.
  const std::string all = folder.path() + "/ALL.D88";
  Bytes joined;
  for (const Bytes& d : disks) joined.insert(joined.end(), d.begin(), d.end());
  Put(all, joined);
  for (size_t k = 0; k < disks.size(); ++k) {
    SCOPED_TRACE("disk " + std::to_string(k + 1));
    const std::string one = folder.path() + "/ONE" + std::to_string(k) + ".D88";
    const std::string theirs = folder.path() + "/THEIRS" + std::to_string(k) + ".2D";
    const std::string ours = folder.path() + "/OURS" + std::to_string(k) + ".2D";
    Put(one, disks[k]);
    ASSERT_TRUE(Floptool(*tool, one, theirs)) << "floptool could not convert the disk";
    const ToolboxError e = ExportRawFile(all, static_cast<int>(k) + 1, ours, {});
    ASSERT_TRUE(e.ok()) << ToolboxErrorText(e);
    const Bytes theirBytes = test::ReadWholeFile(theirs);
    EXPECT_EQ(theirBytes.size(), 327680u);
    EXPECT_TRUE(test::ReadWholeFile(ours) == theirBytes);
  }
}

}  // namespace
}  // namespace rz
