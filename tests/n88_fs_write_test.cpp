// SPDX-License-Identifier: MIT
// The N88-DISK BASIC file system writer: blank disks of each media, files of each
// kind put in and read back by the reader, clusters taken nearest the system track,
// kill and rename, and every refusal leaving the disk's bytes as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "image/d88.h"
#include "image/d88_tracks.h"
#include "image/media_codes.h"
#include "image/n88_fs.h"
#include "image/n88_fs_write.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Blank(int media, bool fs = true) {
  Bytes disk;
  EXPECT_TRUE(CreateBlankDisk(media, "BLANK", fs, disk).ok());
  return disk;
}

DiskTracks Tracks(const Bytes& disk) {
  DiskTracks t;
  std::string error;
  EXPECT_TRUE(ParseDiskTracks(disk, t, error)) << error;
  return t;
}

const D88Sector* Sector(const DiskTracks& d, int track, int r) {
  for (const D88Sector& s : d.tracks[static_cast<size_t>(track)].sectors)
    if (s.r == r) return &s;
  return nullptr;
}

N88Directory Dir(const Bytes& disk) {
  N88Directory dir;
  std::string error;
  EXPECT_TRUE(ReadN88Directory(Tracks(disk), dir, error)) << error;
  return dir;
}

// What every write must leave: the reader content, the copies of the table equal,
// no cluster in two chains.
void ExpectSound(const Bytes& disk) {
  const DiskTracks t = Tracks(disk);
  N88Directory dir;
  std::string error;
  ASSERT_TRUE(ReadN88Directory(t, dir, error)) << error;
  EXPECT_TRUE(dir.warnings.empty()) << dir.warnings.front();
  const N88Layout& l = *dir.layout;
  const D88Sector* first = Sector(t, l.systemTrack, l.fatFirst);
  for (int r = l.fatFirst; r <= l.fatLast; ++r) EXPECT_EQ(Sector(t, l.systemTrack, r)->data, first->data);
  int used = 0;
  for (const N88Entry& e : dir.files) {
    EXPECT_TRUE(e.damage.empty()) << N88FileName(e) << ": " << e.damage.front();
    used += e.clusters;
  }
  EXPECT_EQ(used + dir.freeClusters + l.clustersPerTrack, l.clusters);
}

const N88Entry* FindFile(const N88Directory& dir, const std::string& name) {
  for (const N88Entry& e : dir.files)
    if (N88FileName(e) == name) return &e;
  return nullptr;
}

N88PutRequest Request(const std::string& name, const std::string& ext, N88Kind kind, Bytes stored) {
  N88PutRequest r;
  r.name = {name, ext};
  r.kind = kind;
  r.stored = std::move(stored);
  return r;
}

Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

TEST(N88BlankDisk, EveryMediaFormattedAndTheFileSystemEmpty) {
  struct Case {
    int media;
    int tracks;
    int sectors;
    bool fs;
  };
  const Case cases[] = {{kMedia2D, 80, 16, false}, {kMedia2D, 80, 16, true},  {kMedia2DD, 160, 16, false},
                        {kMedia2HD, 154, 26, false}, {kMedia2HD, 154, 26, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(MediaName(c.media)) + (c.fs ? " with file system" : ""));
    const Bytes disk = Blank(c.media, c.fs);
    const DiskTracks t = Tracks(disk);
    EXPECT_EQ(t.mediaCode, c.media);
    const N88Layout* l = c.media == kMedia2HD ? &N88Layout2HD() : &N88Layout2D();
    int formatted = 0;
    for (const TrackImage& track : t.tracks) {
      if (track.sectors.empty()) continue;
      ++formatted;
      ASSERT_EQ(static_cast<int>(track.sectors.size()), c.sectors);
      for (const D88Sector& s : track.sectors) {
        EXPECT_EQ(s.c, track.track / 2);
        EXPECT_EQ(s.h, track.track % 2);
        EXPECT_EQ(s.n, 1);
        ASSERT_EQ(s.data.size(), 256u);
        const bool fat = c.fs && track.track == l->systemTrack && s.r >= l->fatFirst;
        for (size_t i = 0; i < s.data.size(); ++i) {
          const bool reserved = fat && static_cast<int>(i) / l->clustersPerTrack == l->systemTrack;
          ASSERT_EQ(s.data[i], reserved ? kN88Reserved : kN88FormatFill) << track.track << "/" << int{s.r};
        }
      }
    }
    EXPECT_EQ(formatted, c.tracks);
    N88Directory dir;
    std::string error;
    EXPECT_EQ(ReadN88Directory(t, dir, error), c.fs) << error;
    if (c.fs) {
      EXPECT_TRUE(dir.files.empty());
      EXPECT_TRUE(dir.warnings.empty());
      EXPECT_EQ(dir.freeClusters, l->clusters - l->clustersPerTrack);
    }
  }
  Bytes disk;
  EXPECT_EQ(CreateBlankDisk(kMedia2DD, "", true, disk).fault, ToolboxFault::DamagedDisk);
}

TEST(N88Allocation, NearestTheSystemTrackFirstEveryClusterOnce) {
  for (const N88Layout* l : {&N88Layout2D(), &N88Layout2HD()}) {
    SCOPED_TRACE(l->name);
    const std::vector<int> order = N88AllocationOrder(*l);
    const int s = l->systemTrack * l->clustersPerTrack;
    EXPECT_EQ(order.front(), s + l->clustersPerTrack);  // the track after the system track
    EXPECT_EQ(order[static_cast<size_t>(l->clustersPerTrack)], s - l->clustersPerTrack);  // then the one before
    const std::set<int> all(order.begin(), order.end());
    EXPECT_EQ(all.size(), order.size());
    EXPECT_EQ(static_cast<int>(order.size()), l->clusters - l->clustersPerTrack);
    EXPECT_EQ(all.count(s), 0u);
  }
}

// Files of each kind and of sizes around the sector and cluster bounds come back
// from the reader as they were stored.
TEST(N88Put, EachKindAndSizeReadsBack) {
  struct Case {
    int media;
    N88Kind kind;
    size_t size;
  };
  const Case cases[] = {
      {kMedia2D, N88Kind::Ascii, 0},         {kMedia2D, N88Kind::Ascii, 255},   {kMedia2D, N88Kind::Ascii, 2047},
      {kMedia2D, N88Kind::Ascii, 2048},      {kMedia2D, N88Kind::Ascii, 9000},  {kMedia2D, N88Kind::Basic, 256},
      {kMedia2D, N88Kind::MachineCode, 1},   {kMedia2D, N88Kind::MachineCode, 4092},
      {kMedia2HD, N88Kind::Ascii, 6655},     {kMedia2HD, N88Kind::Ascii, 6656}, {kMedia2HD, N88Kind::Basic, 20000},
      {kMedia2HD, N88Kind::MachineCode, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(MediaName(c.media)) + " " + N88KindText(c.kind) + " " + std::to_string(c.size));
    Bytes disk = Blank(c.media);
    const int freeBefore = Dir(disk).freeClusters;
    Bytes content = Pattern(c.size, 0x21);
    if (c.kind == N88Kind::Ascii) std::replace(content.begin(), content.end(), uint8_t{0x1A}, uint8_t{0x20});
    Bytes stored = content;
    std::string why;
    if (c.kind == N88Kind::Ascii) stored = N88AsciiStored(content);
    if (c.kind == N88Kind::MachineCode) {
      ASSERT_TRUE(N88MachineCodeStored(0xC000, content, stored, why)) << why;
    }
    const N88WriteResult r = PutN88File(disk, Request("FILE", "X", c.kind, stored));
    ASSERT_TRUE(r.ok()) << r.detail;
    ExpectSound(disk);
    const N88Directory dir = Dir(disk);
    const N88Entry* e = FindFile(dir, "FILE.X");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, c.kind);
    // The chain takes the free clusters in the allocation order.
    const std::vector<int> order = N88AllocationOrder(*dir.layout);
    ASSERT_LE(r.clusters.size(), order.size());
    EXPECT_TRUE(std::equal(r.clusters.begin(), r.clusters.end(), order.begin()));
    EXPECT_EQ(e->startCluster, order.front());
    const size_t clusterBytes = static_cast<size_t>(dir.layout->sectorsPerCluster) * 256;
    EXPECT_EQ(static_cast<size_t>(e->clusters), (stored.size() + clusterBytes - 1) / clusterBytes);
    EXPECT_EQ(dir.freeClusters, freeBefore - e->clusters);
    const N88File file = ExtractN88File(Tracks(disk), dir, *e);
    EXPECT_TRUE(file.damage.empty());
    if (c.kind == N88Kind::Ascii) {
      EXPECT_EQ(file.bytes, content);
    } else if (c.kind == N88Kind::MachineCode) {
      EXPECT_EQ(MachineCodeBytes(file), stored);
    }
    if (c.kind == N88Kind::Basic) {
      // As stored, up to the last sector the chain holds.
      ASSERT_GE(file.bytes.size(), stored.size());
      EXPECT_TRUE(std::equal(stored.begin(), stored.end(), file.bytes.begin()));
      EXPECT_EQ(file.bytes.size(), (stored.size() + 255) / 256 * 256);
    }
  }
}

TEST(N88Put, ProtectAndReplaceAndSlotsReused) {
  Bytes disk = Blank(kMedia2D);
  ASSERT_TRUE(PutN88File(disk, Request("A", "", N88Kind::Ascii, N88AsciiStored(Pattern(5000, 1)))).ok());
  N88PutRequest b = Request("B", "BAS", N88Kind::Basic, Pattern(100, 2));
  b.protect = true;
  ASSERT_TRUE(PutN88File(disk, b).ok());
  N88Directory dir = Dir(disk);
  ASSERT_EQ(dir.files.size(), 2u);
  EXPECT_TRUE(FindFile(dir, "B.BAS")->writeProtected);

  // Replacing gives back the old clusters first: a file as large takes the same count.
  N88PutRequest again = Request("a", "", N88Kind::Ascii, N88AsciiStored(Pattern(5000, 9)));
  again.replace = true;
  const N88WriteResult r = PutN88File(disk, again);
  ASSERT_TRUE(r.ok()) << r.detail;
  EXPECT_TRUE(r.replaced);
  EXPECT_EQ(r.freedClusters, 3);
  EXPECT_EQ(r.slot, 0);
  ExpectSound(disk);
  EXPECT_EQ(Dir(disk).freeClusters, dir.freeClusters);

  // A killed file's entry and clusters are taken by the next file.
  const N88WriteResult k = KillN88File(disk, {"a", ""});
  ASSERT_TRUE(k.ok()) << k.detail;
  EXPECT_EQ(k.freedClusters, 3);
  ExpectSound(disk);
  EXPECT_EQ(Dir(disk).files.size(), 1u);
  const N88WriteResult c = PutN88File(disk, Request("C", "", N88Kind::Ascii, N88AsciiStored(Pattern(10, 3))));
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c.slot, 0);
  EXPECT_EQ(c.clusters.front(), N88AllocationOrder(N88Layout2D()).front());
  ExpectSound(disk);

  ASSERT_TRUE(RenameN88File(disk, {"C", ""}, {"DD", "TXT"}).ok());
  ExpectSound(disk);
  EXPECT_NE(FindFile(Dir(disk), "DD.TXT"), nullptr);
  EXPECT_EQ(FindFile(Dir(disk), "C"), nullptr);
  // A change of letter case alone is no clash with itself.
  EXPECT_TRUE(RenameN88File(disk, {"DD", "TXT"}, {"dd", "txt"}).ok());
}

// A disk may hold "abc" and "ABC" (another program wrote them): each change acts
// on the file named exactly, never on the other.
TEST(N88Write, OfTwoNamesThatDifferInCaseTheOneNamedExactlyIsChanged) {
  Bytes two = Blank(kMedia2D);
  ASSERT_TRUE(PutN88File(two, Request("abc", "", N88Kind::Ascii, N88AsciiStored(Pattern(10, 1)))).ok());
  ASSERT_TRUE(PutN88File(two, Request("ABX", "", N88Kind::Ascii, N88AsciiStored(Pattern(10, 2)))).ok());
  const DiskTracks tracks = Tracks(two);
  const D88Sector* directory = Sector(tracks, N88Layout2D().systemTrack, N88Layout2D().directoryFirst);
  two[DataOffsetOf(tracks, *directory) + kN88EntrySize + 2] = 'C';  // the second entry's name: ABX -> ABC
  ASSERT_NE(FindFile(Dir(two), "abc"), nullptr);
  ASSERT_NE(FindFile(Dir(two), "ABC"), nullptr);

  enum class Op { Kill, Rename, Replace };
  for (const Op op : {Op::Kill, Op::Rename, Op::Replace}) {
    for (const char* target : {"abc", "ABC"}) {
      SCOPED_TRACE(std::string(target) + " op " + std::to_string(static_cast<int>(op)));
      const std::string other = std::string(target) == "abc" ? "ABC" : "abc";
      const N88Directory before = Dir(two);
      const int targetStart = FindFile(before, target)->startCluster;
      const int otherStart = FindFile(before, other)->startCluster;
      Bytes disk = two;
      N88WriteResult r;
      if (op == Op::Kill) r = KillN88File(disk, {target, ""});
      if (op == Op::Rename) r = RenameN88File(disk, {target, ""}, {"XYZ", ""});
      if (op == Op::Replace) {
        N88PutRequest put = Request(target, "", N88Kind::Ascii, N88AsciiStored(Pattern(5000, 3)));
        put.replace = true;
        r = PutN88File(disk, put);
      }
      ASSERT_TRUE(r.ok()) << r.detail;
      ExpectSound(disk);
      const N88Directory after = Dir(disk);
      ASSERT_NE(FindFile(after, other), nullptr);
      EXPECT_EQ(FindFile(after, other)->startCluster, otherStart);
      EXPECT_EQ(FindFile(after, other)->clusters, 1);
      if (op == Op::Kill) EXPECT_EQ(after.files.size(), 1u);
      if (op == Op::Rename) EXPECT_EQ(FindFile(after, "XYZ")->startCluster, targetStart);
      if (op == Op::Replace) EXPECT_EQ(FindFile(after, target)->clusters, 3);
    }
  }
}

// Every refusal names its cause and leaves the bytes exactly as they were.
TEST(N88Write, RefusalsLeaveTheDiskAsItWas) {
  auto withFiles = [] {
    Bytes disk = Blank(kMedia2D);
    EXPECT_TRUE(PutN88File(disk, Request("HELLO", "BAS", N88Kind::Basic, Pattern(600, 5))).ok());
    N88PutRequest p = Request("LOCKED", "", N88Kind::Ascii, N88AsciiStored(Pattern(10, 6)));
    p.protect = true;
    EXPECT_TRUE(PutN88File(disk, p).ok());
    return disk;
  };
  auto put = [](N88PutRequest r) { return [r](Bytes& d) { return PutN88File(d, r); }; };
  auto setHeader = [](int offset, uint8_t v) { return [offset, v](Bytes& d) { d[static_cast<size_t>(offset)] = v; }; };
  const N88Layout& l = N88Layout2D();
  // Where a system-track sector's data lies in the disk's bytes.
  auto systemSector = [&l](const Bytes& d, int r) {
    const DiskTracks t = Tracks(d);
    return DataOffsetOf(t, *Sector(t, l.systemTrack, r));
  };
  struct Case {
    const char* what;
    std::function<void(Bytes&)> prepare;
    std::function<N88WriteResult(Bytes&)> change;
    N88WriteFault fault;
  };
  N88PutRequest forced = Request("LOCKED", "", N88Kind::Ascii, N88AsciiStored(Pattern(10, 7)));
  forced.replace = true;
  const std::vector<Case> cases = {
      {"name too long", nullptr, put(Request("SEVENCH", "", N88Kind::Ascii, {0x1A})), N88WriteFault::BadName},
      {"extension too long", nullptr, put(Request("A", "TEXT", N88Kind::Ascii, {0x1A})), N88WriteFault::BadName},
      {"empty name", nullptr, put(Request("", "BAS", N88Kind::Ascii, {0x1A})), N88WriteFault::BadName},
      {"colon", nullptr, put(Request("A:B", "", N88Kind::Ascii, {0x1A})), N88WriteFault::BadName},
      {"control byte", nullptr, put(Request("A\x01", "", N88Kind::Ascii, {0x1A})), N88WriteFault::BadName},
      {"trailing space", nullptr, put(Request("AB ", "", N88Kind::Ascii, {0x1A})), N88WriteFault::BadName},
      {"name taken in other case", nullptr, put(Request("hello", "bas", N88Kind::Ascii, {0x1A})),
       N88WriteFault::NameTaken},
      {"protected file not replaced", nullptr, put(forced), N88WriteFault::FileProtected},
      {"no bytes", nullptr, put(Request("E", "", N88Kind::Basic, {})), N88WriteFault::BadContent},
      {"disk full", nullptr, put(Request("BIG", "", N88Kind::Basic, Bytes(157 * 2048, 1))),
       N88WriteFault::DiskFull},
      {"disk protected", setHeader(kDiskProtectOffset, kProtectOn), put(Request("N", "", N88Kind::Ascii, {0x1A})),
       N88WriteFault::DiskProtected},
      {"table copies differ",
       [&](Bytes& d) { d[systemSector(d, l.fatLast) + 100] = 0x01; },
       put(Request("N", "", N88Kind::Ascii, {0x1A})), N88WriteFault::FileSystemDamaged},
      {"cluster in two chains",
       [&](Bytes& d) {
         // LOCKED's entry is made to start at HELLO's cluster.
         const size_t dir = systemSector(d, l.directoryFirst);
         d[dir + kN88EntrySize + 10] = d[dir + 10];
       },
       [](Bytes& d) { return KillN88File(d, {"HELLO", "BAS"}); }, N88WriteFault::FileSystemDamaged},
      {"chain into a free cluster",
       [&](Bytes& d) {
         for (int r = l.fatFirst; r <= l.fatLast; ++r) d[systemSector(d, r) + 76] = 0x10;
       },
       [](Bytes& d) { return RenameN88File(d, {"LOCKED", ""}, {"X", ""}); }, N88WriteFault::FileSystemDamaged},
      {"no file system",
       [&](Bytes& d) {
         for (int r = l.fatFirst; r <= l.fatLast; ++r) std::fill_n(d.begin() + systemSector(d, r), 256, 0xFF);
       },
       put(Request("N", "", N88Kind::Ascii, {0x1A})), N88WriteFault::NoFileSystem},
      {"kill missing", nullptr, [](Bytes& d) { return KillN88File(d, {"NONE", ""}); }, N88WriteFault::NotFound},
      {"kill protected", nullptr, [](Bytes& d) { return KillN88File(d, {"LOCKED", ""}); },
       N88WriteFault::FileProtected},
      {"rename protected", nullptr, [](Bytes& d) { return RenameN88File(d, {"LOCKED", ""}, {"FREE", ""}); },
       N88WriteFault::FileProtected},
      {"rename onto another", nullptr, [](Bytes& d) { return RenameN88File(d, {"LOCKED", ""}, {"HELLO", "BAS"}); },
       N88WriteFault::NameTaken},
      {"rename to a bad name", nullptr, [](Bytes& d) { return RenameN88File(d, {"HELLO", "BAS"}, {"A.B", ""}); },
       N88WriteFault::BadName},
      {"rename missing", nullptr, [](Bytes& d) { return RenameN88File(d, {"NONE", ""}, {"X", ""}); },
       N88WriteFault::NotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes disk = withFiles();
    if (c.prepare) c.prepare(disk);
    const Bytes before = disk;
    const N88WriteResult r = c.change(disk);
    EXPECT_EQ(r.fault, c.fault) << r.detail;
    EXPECT_FALSE(r.detail.empty());
    EXPECT_EQ(disk, before);
  }
}

}  // namespace
}  // namespace rz
