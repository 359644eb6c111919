// SPDX-License-Identifier: MIT
// The N88-DISK BASIC file system: the directory and allocation table of 2D and 2HD
// disks, the bytes of each kind of file, and every kind of damage a chain can
// carry, reported without a read outside the disk or an endless walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/d88.h"
#include "image/file_io.h"
#include "image/n88_fs.h"
#include "link/commands.h"
#include "support/d88_builder.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;

// A freshly formatted disk with an empty file system, and the means to put files on
// it sector by sector as N88-DISK BASIC would.
struct N88Disk {
  DiskTracks disk;
  const N88Layout* layout;
  int nextSlot = 0;

  explicit N88Disk(int mediaCode) {
    layout = mediaCode == kMedia2HD ? &N88Layout2HD() : &N88Layout2D();
    disk.mediaCode = mediaCode;
    disk.trackCount = mediaCode == kMedia2HD ? kTracks2DD : kTracks2D;
    disk.tracks.resize(static_cast<size_t>(disk.trackCount));
    const int formatted = layout->clusters / layout->clustersPerTrack;
    const int sectors = layout->sectorsPerCluster * layout->clustersPerTrack;
    for (int t = 0; t < disk.trackCount; ++t) {
      disk.tracks[static_cast<size_t>(t)].track = t;
      if (t >= formatted) continue;
      for (int r = 1; r <= sectors; ++r) {
        D88Sector s;
        s.c = static_cast<uint8_t>(t / 2);
        s.h = static_cast<uint8_t>(t % 2);
        s.r = static_cast<uint8_t>(r);
        s.n = 1;
        s.data.assign(256, 0xFF);
        disk.tracks[static_cast<size_t>(t)].sectors.push_back(s);
      }
    }
    for (int k = 0; k < layout->clustersPerTrack; ++k) SetFat(SystemCluster() + k, kN88Reserved);
  }

  int SystemCluster() const { return layout->systemTrack * layout->clustersPerTrack; }
  int ClusterBytes() const { return layout->sectorsPerCluster * 256; }

  D88Sector& Sector(int track, int r) {
    for (D88Sector& s : disk.tracks[static_cast<size_t>(track)].sectors) {
      if (s.r == r) return s;
    }
    throw std::runtime_error("no such sector");
  }

  D88Sector& ClusterSector(int cluster, int k) {
    const int track = cluster / layout->clustersPerTrack;
    return Sector(track, (cluster % layout->clustersPerTrack) * layout->sectorsPerCluster + 1 + k);
  }

  void SetFat(int cluster, uint8_t value) {
    for (int r = layout->fatFirst; r <= layout->fatLast; ++r) {
      Sector(layout->systemTrack, r).data[static_cast<size_t>(cluster)] = value;
    }
  }

  uint8_t* Entry(int slot) {
    const int perSector = 256 / kN88EntrySize;
    return Sector(layout->systemTrack, layout->directoryFirst + slot / perSector).data.data() +
           (slot % perSector) * kN88EntrySize;
  }

  // Writes a file over the given clusters and returns its directory slot.
  int AddFile(const std::string& name, const std::string& ext, uint8_t attribute, const Bytes& content,
              const std::vector<int>& clusters) {
    const int slot = nextSlot++;
    uint8_t* e = Entry(slot);
    std::fill(e, e + kN88EntrySize, 0);
    std::string padded = name + std::string(6 - name.size(), ' ') + ext + std::string(3 - ext.size(), ' ');
    std::copy(padded.begin(), padded.end(), e);
    e[9] = attribute;
    e[10] = static_cast<uint8_t>(clusters.front());
    size_t pos = 0;
    for (size_t i = 0; i < clusters.size(); ++i) {
      const int c = clusters[i];
      int used = 0;
      for (int k = 0; k < layout->sectorsPerCluster && pos < content.size(); ++k, ++used) {
        D88Sector& s = ClusterSector(c, k);
        std::fill(s.data.begin(), s.data.end(), 0);
        const size_t n = std::min<size_t>(256, content.size() - pos);
        std::copy(content.begin() + static_cast<std::ptrdiff_t>(pos),
                  content.begin() + static_cast<std::ptrdiff_t>(pos + n), s.data.begin());
        pos += n;
      }
      const bool last = i + 1 == clusters.size();
      SetFat(c, last ? static_cast<uint8_t>(kN88LastCluster + used) : static_cast<uint8_t>(clusters[i + 1]));
    }
    return slot;
  }
};

Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

// ---------------------------------------------------------------------------

struct MediaCase {
  const char* name;
  int mediaCode;
  int systemTrack;
  int clusters;
  int sectorsPerCluster;
};

void PrintTo(const MediaCase& c, std::ostream* os) { *os << c.name; }

class N88Listing : public ::testing::TestWithParam<MediaCase> {};

TEST_P(N88Listing, ListsEachKindWithItsSizeAndTheFreeSpace) {
  const MediaCase& m = GetParam();
  N88Disk d(m.mediaCode);
  ASSERT_EQ(d.layout->systemTrack, m.systemTrack);
  ASSERT_EQ(d.layout->clusters, m.clusters);
  ASSERT_EQ(d.layout->sectorsPerCluster, m.sectorsPerCluster);
  const int cb = d.ClusterBytes();

  // An ASCII file over two clusters that are not next to each other.
  Bytes text = Pattern(static_cast<size_t>(cb + 300), 0x20);
  std::replace(text.begin(), text.end(), uint8_t{0x1A}, uint8_t{'x'});
  text.push_back(0x1A);
  d.AddFile("README", "TXT", 0x00, text, {3, 9});
  // A tokenised program in one cluster, write-protected and read-after-write.
  d.AddFile("GAME", "", kN88AttrBasic | kN88AttrWriteProtected | kN88AttrReadAfterWrite, Pattern(600, 1), {4});
  // Machine code loading at 0xC000 to 0xC1FF, encrypted flag set as well.
  Bytes code{0x00, 0xC0, 0xFF, 0xC1};
  const Bytes body = Pattern(0x200, 9);
  code.insert(code.end(), body.begin(), body.end());
  d.AddFile("LOADER", "BIN", kN88AttrMachineCode | kN88AttrEncrypted, code, {5});
  // A deleted entry between the files, then the end of the directory.
  const int gone = d.AddFile("OLD", "", 0x00, Pattern(10, 3), {6});
  d.Entry(gone)[0] = kN88EntryDeleted;
  d.SetFat(6, kN88Free);
  d.AddFile("LAST", "", 0x00, {'A', 0x1A}, {7});
  ASSERT_EQ(d.Entry(d.nextSlot++)[0], kN88EntryEnd);
  d.AddFile("HIDDEN", "", 0x00, {'B', 0x1A}, {8});  // after the end: not listed

  N88Directory dir;
  std::string error;
  ASSERT_TRUE(ReadN88Directory(d.disk, dir, error)) << error;
  EXPECT_EQ(dir.layout, d.layout);
  EXPECT_TRUE(dir.warnings.empty()) << Joined(dir.warnings);
  ASSERT_EQ(dir.files.size(), 4u);

  const N88Entry& readme = dir.files[0];
  EXPECT_EQ(N88FileName(readme), "README.TXT");
  EXPECT_EQ(readme.kind, N88Kind::Ascii);
  EXPECT_EQ(readme.clusters, 2);
  EXPECT_EQ(readme.size, cb + 300);
  EXPECT_EQ(readme.storedBytes, cb + 512);
  EXPECT_TRUE(readme.damage.empty()) << Joined(readme.damage);

  const N88Entry& game = dir.files[1];
  EXPECT_EQ(N88FileName(game), "GAME");
  EXPECT_EQ(game.kind, N88Kind::Basic);
  EXPECT_TRUE(game.writeProtected);
  EXPECT_TRUE(game.readAfterWrite);
  EXPECT_FALSE(game.encrypted);
  EXPECT_EQ(game.clusters, 1);
  EXPECT_EQ(game.storedBytes, 768);
  EXPECT_EQ(game.size, -1);

  const N88Entry& loader = dir.files[2];
  EXPECT_EQ(loader.kind, N88Kind::MachineCode);
  EXPECT_TRUE(loader.encrypted);
  EXPECT_FALSE(loader.writeProtected);
  EXPECT_EQ(loader.size, 0x200);

  EXPECT_EQ(dir.files[3].slot, 4);
  EXPECT_EQ(N88FileName(dir.files[3]), "LAST");

  // Used: the system track's clusters and 3, 9, 4, 5, 7 (8 after the end too).
  const int used = d.layout->clustersPerTrack + 6;
  EXPECT_EQ(dir.freeClusters, m.clusters - used);
  EXPECT_EQ(dir.freeBytes, static_cast<int64_t>(m.clusters - used) * cb);

  const N88File ascii = ExtractN88File(d.disk, dir, readme);
  EXPECT_EQ(ascii.bytes, Bytes(text.begin(), text.end() - 1));
  EXPECT_TRUE(ascii.damage.empty());

  const N88File basic = ExtractN88File(d.disk, dir, game);
  Bytes stored = Pattern(600, 1);
  stored.resize(768, 0);
  EXPECT_EQ(basic.bytes, stored);

  const N88File mc = ExtractN88File(d.disk, dir, loader);
  ASSERT_TRUE(mc.hasAddresses);
  EXPECT_EQ(mc.loadAddress, 0xC000);
  EXPECT_EQ(mc.endAddress, 0xC1FF);
  ASSERT_GE(mc.bytes.size(), code.size());
  EXPECT_EQ(Bytes(mc.bytes.begin(), mc.bytes.begin() + static_cast<std::ptrdiff_t>(code.size())), code);
}

TEST_P(N88Listing, AnEmptyFileSystemHasEveryOtherClusterFree) {
  const MediaCase& m = GetParam();
  N88Disk d(m.mediaCode);
  N88Directory dir;
  std::string error;
  ASSERT_TRUE(ReadN88Directory(d.disk, dir, error)) << error;
  EXPECT_TRUE(dir.files.empty());
  EXPECT_EQ(dir.freeClusters, m.clusters - d.layout->clustersPerTrack);
}

// The same disk as D88 bytes: sector records in track table order, read back the
// way every disk in a file is read.
Bytes AsD88(const DiskTracks& disk, uint8_t mediaByte) {
  test::BuiltDisk built;
  built.media = mediaByte;
  for (const TrackImage& t : disk.tracks) {
    std::vector<test::BuiltSector> sectors;
    for (const D88Sector& s : t.sectors) {
      test::BuiltSector b;
      b.c = s.c;
      b.h = s.h;
      b.r = s.r;
      b.n = s.n;
      b.status = s.status;
      b.data = s.data;
      sectors.push_back(b);
    }
    built.tracks.push_back(sectors);
  }
  return test::BuildD88Disk(built);
}

TEST_P(N88Listing, ReadsTheSameFromADiskInAD88File) {
  const MediaCase& m = GetParam();
  N88Disk d(m.mediaCode);
  const Bytes text = {'1', '0', ' ', 'E', 'N', 'D', '\r', '\n', 0x1A};
  d.AddFile("PROG", "ASC", 0x00, text, {m.clusters - 1});
  const Bytes program = Pattern(static_cast<size_t>(d.ClusterBytes() + 1), 3);
  d.AddFile("BIG", "", kN88AttrBasic, program, {1, 0});
  const std::string path = test::WriteTempFile(
      AsD88(d.disk, m.mediaCode == kMedia2HD ? kMediaByte2HD : kMediaByte2D), "n88");

  FileIO file;
  ASSERT_TRUE(file.Open(path, FileIO::ReadOnly));
  ASSERT_TRUE(LocateDisk(file, 1));
  DiskTracks disk;
  std::string error;
  ASSERT_TRUE(ReadDiskTracks(file, disk, error)) << error;
  N88Directory dir;
  ASSERT_TRUE(ReadN88Directory(disk, dir, error)) << error;
  ASSERT_EQ(dir.files.size(), 2u);
  EXPECT_EQ(ExtractN88File(disk, dir, dir.files[0]).bytes, Bytes(text.begin(), text.end() - 1));
  const N88File big = ExtractN88File(disk, dir, dir.files[1]);
  EXPECT_TRUE(big.damage.empty());
  ASSERT_EQ(big.bytes.size(), static_cast<size_t>(d.ClusterBytes() + 256));
  EXPECT_EQ(Bytes(big.bytes.begin(), big.bytes.begin() + static_cast<std::ptrdiff_t>(program.size())), program);
  EXPECT_EQ(dir.freeClusters, m.clusters - d.layout->clustersPerTrack - 3);
}

INSTANTIATE_TEST_SUITE_P(Media, N88Listing,
                         ::testing::Values(MediaCase{"2D", kMedia2D, 37, 160, 8},
                                           MediaCase{"2HD", kMedia2HD, 70, 154, 26}),
                         [](const auto& p) { return std::string("Disk") + p.param.name; });

// ---------------------------------------------------------------------------

struct DamageCase {
  const char* name;
  int mediaCode;
  // Spoils a disk holding one file over clusters 10, 11, 12 in slot 0.
  std::function<void(N88Disk&)> spoil;
  const char* expected;     // part of the damage text
  int clustersFollowed;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class N88Damage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(N88Damage, IsReportedAndTheWalkEnds) {
  const DamageCase& c = GetParam();
  N88Disk d(c.mediaCode);
  const Bytes content = Pattern(static_cast<size_t>(d.ClusterBytes() * 2 + 100), 5);
  d.AddFile("DATA", "", kN88AttrBasic, content, {10, 11, 12});
  c.spoil(d);

  N88Directory dir;
  std::string error;
  ASSERT_TRUE(ReadN88Directory(d.disk, dir, error)) << error;
  ASSERT_EQ(dir.files.size(), 1u);
  const N88Entry& entry = dir.files[0];
  EXPECT_NE(Joined(entry.damage).find(c.expected), std::string::npos) << Joined(entry.damage);
  EXPECT_EQ(entry.clusters, c.clustersFollowed);

  const N88File file = ExtractN88File(d.disk, dir, entry);
  EXPECT_NE(Joined(file.damage).find(c.expected), std::string::npos) << Joined(file.damage);
  EXPECT_LE(file.bytes.size(), static_cast<size_t>(d.ClusterBytes() * 3));
}

void RemoveSector(N88Disk& d, int track, int r) {
  auto& sectors = d.disk.tracks[static_cast<size_t>(track)].sectors;
  sectors.erase(std::remove_if(sectors.begin(), sectors.end(), [&](const D88Sector& s) { return s.r == r; }),
                sectors.end());
}

INSTANTIATE_TEST_SUITE_P(
    Chains, N88Damage,
    ::testing::Values(
        DamageCase{"LoopBack2D", kMedia2D, [](N88Disk& d) { d.SetFat(12, 10); }, "loops back to cluster 10", 3},
        DamageCase{"LoopOnItself2HD", kMedia2HD, [](N88Disk& d) { d.SetFat(11, 11); }, "loops back to cluster 11",
                   2},
        DamageCase{"NextOutside2HD", kMedia2HD, [](N88Disk& d) { d.SetFat(11, 0x9B); },
                   "cluster 155, outside the disk", 2},
        DamageCase{"StartOutside2D", kMedia2D, [](N88Disk& d) { d.Entry(0)[10] = 200; },
                   "entry points at cluster 200, outside", 0},
        DamageCase{"StartReserved2D", kMedia2D, [](N88Disk& d) { d.Entry(0)[10] = 75; },
                   "entry points at reserved cluster 75", 0},
        DamageCase{"StartReserved2HD", kMedia2HD, [](N88Disk& d) { d.Entry(0)[10] = 70; },
                   "entry points at reserved cluster 70", 0},
        DamageCase{"RunsIntoFree2D", kMedia2D, [](N88Disk& d) { d.SetFat(11, kN88Free); },
                   "runs into free cluster 11", 1},
        DamageCase{"LastCountTooBig2D", kMedia2D, [](N88Disk& d) { d.SetFat(12, 0xC9); },
                   "cluster 12 has the table value 0xC9", 2},
        DamageCase{"ValueBetweenRanges2HD", kMedia2HD, [](N88Disk& d) { d.SetFat(10, 0xB0); },
                   "cluster 10 has the table value 0xB0", 0},
        DamageCase{"SectorMissing2D", kMedia2D, [](N88Disk& d) { RemoveSector(d, 5, 11); },
                   "cluster 11, track 5: sectors missing: 11", 3},
        DamageCase{"TrackMissing2HD", kMedia2HD,
                   [](N88Disk& d) { d.disk.tracks[11].sectors.clear(); },
                   "cluster 11, track 11: sectors missing: 1, 2, 3", 3},
        DamageCase{"SectorWithError2HD", kMedia2HD,
                   [](N88Disk& d) { d.ClusterSector(12, 0).status = kStatusDataCrc; },
                   "cluster 12, track 12: sectors read with an error: 1 (status 0xB0)", 3}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(N88Damage, AMissingSectorKeepsTheRestInPlace) {
  N88Disk d(kMedia2D);
  const Bytes content = Pattern(static_cast<size_t>(d.ClusterBytes() * 2), 5);
  d.AddFile("DATA", "", kN88AttrBasic, content, {10, 11});
  RemoveSector(d, 5, 2);  // cluster 10 is track 5, sectors 1-8
  N88Directory dir;
  std::string error;
  ASSERT_TRUE(ReadN88Directory(d.disk, dir, error)) << error;
  const N88File file = ExtractN88File(d.disk, dir, dir.files[0]);
  ASSERT_EQ(file.bytes.size(), content.size());
  Bytes expected = content;
  std::fill(expected.begin() + 256, expected.begin() + 512, 0);
  EXPECT_EQ(file.bytes, expected);
}

// ---------------------------------------------------------------------------

struct NoFsCase {
  const char* name;
  std::function<DiskTracks()> make;
  const char* expected;
};

void PrintTo(const NoFsCase& c, std::ostream* os) { *os << c.name; }

class N88NoFileSystem : public ::testing::TestWithParam<NoFsCase> {};

TEST_P(N88NoFileSystem, IsToldApart) {
  const DiskTracks disk = GetParam().make();
  N88Directory dir;
  std::string error;
  EXPECT_FALSE(ReadN88Directory(disk, dir, error));
  EXPECT_NE(error.find("no N88-DISK BASIC file system"), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Disks, N88NoFileSystem,
    ::testing::Values(NoFsCase{"Media2DD",
                               [] {
                                 N88Disk d(kMedia2D);
                                 d.disk.mediaCode = kMedia2DD;
                                 return d.disk;
                               },
                               "only 2D and 2HD"},
                      NoFsCase{"SystemTrackUnformatted",
                               [] {
                                 N88Disk d(kMedia2D);
                                 d.disk.tracks[37].sectors.clear();
                                 return d.disk;
                               },
                               "no allocation table on track 37"},
                      NoFsCase{"TableNotReservingItsTrack",
                               [] {
                                 N88Disk d(kMedia2HD);
                                 d.SetFat(70, kN88Free);
                                 return d.disk;
                               },
                               "does not reserve its own track"},
                      NoFsCase{"EmptyImage", [] { return DiskTracks{}; }, "allocation table"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------

TEST(N88Tables, ACopyReadWithAnErrorGivesWayToTheNext) {
  N88Disk d(kMedia2D);
  d.AddFile("A", "", 0x00, {'x', 0x1A}, {20});
  D88Sector& first = d.Sector(37, 14);
  first.status = kStatusDataCrc;
  first.data[20] = 0x55;  // what a bad read made of it
  N88Directory dir;
  std::string error;
  ASSERT_TRUE(ReadN88Directory(d.disk, dir, error)) << error;
  ASSERT_EQ(dir.files.size(), 1u);
  EXPECT_TRUE(dir.files[0].damage.empty()) << Joined(dir.files[0].damage);
  EXPECT_NE(Joined(dir.warnings).find("sector 14 differs from sector 15"), std::string::npos)
      << Joined(dir.warnings);
}

TEST(N88Tables, WithEveryCopyReadWithAnErrorTheFirstIsUsedAndSaidSo) {
  N88Disk d(kMedia2HD);
  d.AddFile("A", "", 0x00, {'x', 0x1A}, {20});
  for (int r = 24; r <= 26; ++r) d.Sector(70, r).status = kStatusIdCrc;
  d.Sector(70, 25).data[20] = 0x55;
  N88Directory dir;
  std::string error;
  ASSERT_TRUE(ReadN88Directory(d.disk, dir, error)) << error;
  ASSERT_EQ(dir.files.size(), 1u);
  EXPECT_EQ(dir.files[0].size, 1);
  const std::string warnings = Joined(dir.warnings);
  EXPECT_NE(warnings.find("every allocation table copy was read with an error; sector 24 is used"),
            std::string::npos)
      << warnings;
  EXPECT_NE(warnings.find("sector 25 differs from sector 24"), std::string::npos) << warnings;
}

// The first copy read clean but unlike the two after it: the two are named on one
// line, not on a line each.
TEST(N88Tables, CopiesThatDifferAreNamedOnOneLine) {
  N88Disk d(kMedia2D);
  d.AddFile("A", "", 0x00, {'x', 0x1A}, {20});
  d.Sector(37, 14).data[30] = 0x55;
  N88Directory dir;
  std::string error;
  ASSERT_TRUE(ReadN88Directory(d.disk, dir, error)) << error;
  EXPECT_EQ(dir.warnings,
            std::vector<std::string>{"allocation table copies in sectors 15 and 16 differ from sector 14, which is used"});
}

TEST(N88Tables, AMissingDirectorySectorLosesOnlyItsEntries) {
  N88Disk d(kMedia2HD);
  for (int i = 0; i < 17; ++i) d.AddFile("F" + std::to_string(i), "", 0x00, {'x', 0x1A}, {i + 1});
  RemoveSector(d, 70, 1);  // slots 0-15
  N88Directory dir;
  std::string error;
  ASSERT_TRUE(ReadN88Directory(d.disk, dir, error)) << error;
  ASSERT_EQ(dir.files.size(), 1u);
  EXPECT_EQ(N88FileName(dir.files[0]), "F16");
  EXPECT_NE(Joined(dir.warnings).find("directory sector 1 is missing"), std::string::npos);
}

TEST(N88Names, GraphicAndKanaBytesOfANameReadAsCharacters) {
  N88Entry e;
  e.name = "\xB1\xB2\x87";  // ｱｲ█
  e.extension = "\xE8";
  EXPECT_EQ(N88FileName(e), "ｱｲ█.♠");
}

}  // namespace
}  // namespace rz
