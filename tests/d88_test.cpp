// SPDX-License-Identifier: MIT
// The D88 container: header packing, the walk that finds a disk or the append
// position, the disk list, labels and header normalisation.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "image/d88.h"
#include "image/file_io.h"
#include "image/media_codes.h"
#include "jobs/disk_locate.h"
#include "support/d88_builder.h"
#include "support/recording_receiver.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;

// A small disk whose size is `tracks` tracks of one 256-byte sector.
Bytes SmallDisk(const std::string& name, int tracks, uint8_t protect = 0, uint8_t media = 0) {
  test::BuiltDisk d;
  d.nameSjis = name;
  d.writeProtect = protect;
  d.media = media;
  // The track count sets the size of the disk, so disks built with different counts have different
  // lengths and a wrong offset in a chain shows.
  for (int t = 0; t < tracks; ++t) d.tracks.push_back(test::PatternTrack(t, 1, 1));
  return test::BuildD88Disk(d);
}

// Puts the parts end to end without padding, which is how disks lie in a D88 file; it also serves
// to attach bytes that are no disk.
Bytes Join(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Changes only the four size bytes, so the field can be made to disagree with the bytes that
// really follow.
void SetSizeField(Bytes& bytes, size_t diskOffset, uint32_t value) { PutLe32(bytes.data() + diskOffset + kDiskSizeOffset, value); }

// ---------------------------------------------------------------------------

TEST(D88Records, DiskHeaderFieldsSitAtTheirOffsets) {
  DiskHeader h;
  h.name = {'G', 'A', 'M', 'E'};
  h.writeProtect = 0x10;
  h.mediaType = 0x20;
  h.diskSize = 0x00123456;
  h.trackTable[0] = 0x2B0;
  h.trackTable[163] = 0xA1B2C3D4;
  uint8_t bytes[kDiskHeaderSize];
  // Bytes that Pack failed to write would keep 0xEE, so the zero checks below prove that the
  // reserved bytes are written too.
  std::fill(std::begin(bytes), std::end(bytes), 0xEE);
  h.Pack(bytes);
  EXPECT_EQ(bytes[0], 'G');
  EXPECT_EQ(bytes[16], 0);
  for (int i = 17; i < 26; ++i) EXPECT_EQ(bytes[i], 0) << "reserved byte " << i;
  EXPECT_EQ(bytes[26], 0x10);
  EXPECT_EQ(bytes[27], 0x20);
  // Numbers are stored lowest byte first: 0x00123456 becomes 56 34 12 00.
  EXPECT_EQ(Bytes(bytes + 28, bytes + 32), (Bytes{0x56, 0x34, 0x12, 0x00}));
  EXPECT_EQ(Bytes(bytes + 32, bytes + 36), (Bytes{0xB0, 0x02, 0x00, 0x00}));
  // Entry 163 is the last one: 32 + 4 * 163 = 684, and its four bytes end the header at 688.
  EXPECT_EQ(Bytes(bytes + 684, bytes + 688), (Bytes{0xD4, 0xC3, 0xB2, 0xA1}));

  const DiskHeader back = DiskHeader::Unpack(bytes);
  EXPECT_EQ(back.name, h.name);
  EXPECT_EQ(back.diskSize, h.diskSize);
  EXPECT_EQ(back.trackTable, h.trackTable);
}

TEST(D88Records, SectorHeaderFieldsSitAtTheirOffsets) {
  // The fields get different values, so two of them swapped would be noticed.
  SectorHeader s;
  s.c = 1;
  s.h = 2;
  s.r = 3;
  s.n = 4;
  s.sectorCount = 0x0110;
  s.density = 0x40;
  s.deleted = 0x10;
  s.status = 0xB0;
  s.dataSize = 0x0800;
  uint8_t bytes[kSectorHeaderSize];
  std::fill(std::begin(bytes), std::end(bytes), 0xEE);
  s.Pack(bytes);
  // sectorCount 0x0110 sits in bytes 4 and 5 as 10 01, and dataSize 0x0800 in bytes 14 and 15 as
  // 00 08. Bytes 9 to 13 are reserved and must be zero.
  EXPECT_EQ(Bytes(bytes, bytes + 16),
            (Bytes{1, 2, 3, 4, 0x10, 0x01, 0x40, 0x10, 0xB0, 0, 0, 0, 0, 0, 0x00, 0x08}));
  const SectorHeader back = SectorHeader::Unpack(bytes);
  EXPECT_EQ(back.sectorCount, 0x0110);
  EXPECT_EQ(back.dataSize, 0x0800);
  EXPECT_EQ(back.status, 0xB0);
}

TEST(D88Records, MediaByteForCode) {
  // Codes 0 and 2 share the byte 0x00, so the code cannot be recovered from the byte. Values
  // outside 0 to 3 fall back to 0x00 as well.
  const std::pair<int, uint8_t> cases[] = {{0, 0x00}, {1, 0x10}, {2, 0x00}, {3, 0x20}, {-1, 0x00}, {4, 0x00}};
  for (const auto& [code, byte] : cases) EXPECT_EQ(MediaByteForCode(code), byte) << code;
}

// ---------------------------------------------------------------------------
// The walk.

struct WalkCase {
  const char* name;
  Bytes file;
  // Disks count from 1. 99999 is more than a test file holds, so it asks for the position behind
  // the last disk.
  int n;
  bool found;
  // The disk's offset if it was found. If not, it is the place to append, or 0 when the chain is
  // damaged.
  int64_t base;
  // A walk that finds its disk stops there and gives EndOfFile, even if the chain is broken
  // further on.
  ChainEnd end;
};

// Three disks of different lengths, so each offset in a chain belongs to one disk alone. The sizes
// below are read from them, and objects at namespace scope are initialised from top to bottom, so
// these must stay first.
const Bytes kDisk1 = SmallDisk("ONE", 1);
const Bytes kDisk2 = SmallDisk("TWO", 2);
const Bytes kDisk3 = SmallDisk("THREE", 3);
const int32_t kS1 = static_cast<int32_t>(kDisk1.size());
const int32_t kS2 = static_cast<int32_t>(kDisk2.size());
const int32_t kS3 = static_cast<int32_t>(kDisk3.size());

Bytes ThreeDisks() { return Join({kDisk1, kDisk2, kDisk3}); }

Bytes WithSecondSize(uint32_t size) {
  Bytes b = ThreeDisks();
  // Disk 2 starts where disk 1 ends, so disk 1's length is the offset of its header. Disk 3's
  // bytes stay in place behind it, though a wrong size keeps the walk from reaching them.
  SetSizeField(b, kDisk1.size(), size);
  return b;
}

Bytes TruncatedLast() {
  Bytes b = Join({kDisk1, kDisk2});
  // The size field of disk 2 is left alone and still promises 100 bytes more than the file has.
  b.resize(b.size() - 100);
  return b;
}

// Disk 2's size is `size` and the file holds that many bytes for it.
Bytes SecondOfSize(uint32_t size) {
  Bytes b = Join({kDisk1, kDisk2});
  // The resize cuts disk 2 or extends it with zeros. It comes before the size is written, so that
  // field and file length agree and a refusal can come only from the size itself.
  b.resize(kDisk1.size() + size, 0);
  SetSizeField(b, kDisk1.size(), size);
  return b;
}

// A 687-byte file: a disk header cut one byte short, its size field intact.
Bytes HeaderOf687() {
  Bytes b = kDisk1;
  b.resize(687);
  return b;
}

Bytes WithFragment(size_t length) {
  // With a length of 20 the file ends before the fragment's size field, which would start at its
  // byte 28.
  Bytes b = Join({kDisk1, Bytes(length, 0x55)});
  return b;
}

// Number 0 is found at offset 0 without passing a disk, while -1 is not found. For an unfinished
// disk the append position is that disk's own start: UnfinishedAppend expects kS1, not the end of
// the file.
std::vector<WalkCase> WalkCases() {
  return {
      {"EmptyFileAppend", {}, 99999, false, 0, ChainEnd::EndOfFile},
      {"EmptyFileFirst", {}, 1, false, 0, ChainEnd::EndOfFile},
      {"ThreeFirst", ThreeDisks(), 1, true, 0, ChainEnd::EndOfFile},
      {"ThreeSecond", ThreeDisks(), 2, true, kS1, ChainEnd::EndOfFile},
      {"ThreeThird", ThreeDisks(), 3, true, kS1 + kS2, ChainEnd::EndOfFile},
      {"ThreeFourth", ThreeDisks(), 4, false, kS1 + kS2 + kS3, ChainEnd::EndOfFile},
      {"ThreeAppend", ThreeDisks(), 99999, false, kS1 + kS2 + kS3, ChainEnd::EndOfFile},
      {"NumberZero", ThreeDisks(), 0, true, 0, ChainEnd::EndOfFile},
      {"Negative", ThreeDisks(), -1, false, 0, ChainEnd::EndOfFile},
      {"UnfinishedFirstStillFound", WithSecondSize(kUnfinishedDiskMarker), 1, true, 0, ChainEnd::EndOfFile},
      {"UnfinishedSecond", WithSecondSize(kUnfinishedDiskMarker), 2, false, kS1, ChainEnd::Unfinished},
      {"UnfinishedAppend", WithSecondSize(kUnfinishedDiskMarker), 99999, false, kS1, ChainEnd::Unfinished},
      // Disk 1 is found without looking at disk 2's size.
      {"ZeroSizeFirstFound", WithSecondSize(0), 1, true, 0, ChainEnd::EndOfFile},
      {"ZeroSizeSecond", WithSecondSize(0), 2, false, 0, ChainEnd::Damaged},
      {"ZeroSizeAppend", WithSecondSize(0), 99999, false, 0, ChainEnd::Damaged},
      {"HugeSizeAppend", WithSecondSize(kLargestDiskSize + 1), 99999, false, 0, ChainEnd::Damaged},
      {"LargestSizeIsADisk", SecondOfSize(kLargestDiskSize), 99999, false, kS1 + 0x400000,
       ChainEnd::EndOfFile},
      {"HeaderOnlyIsADisk", SecondOfSize(kDiskHeaderSize), 99999, false, kS1 + kDiskHeaderSize,
       ChainEnd::EndOfFile},
      // A size below the header's own 688 bytes would start the next disk inside it.
      {"SizeBelowHeader", SecondOfSize(kDiskHeaderSize - 1), 99999, false, 0, ChainEnd::Damaged},
      {"SizeBelowHeaderSecond", SecondOfSize(kDiskHeaderSize - 1), 2, false, 0, ChainEnd::Damaged},
      {"SizeBeyondFileIsDamaged", WithSecondSize(kLargestDiskSize), 99999, false, 0, ChainEnd::Damaged},
      {"FragmentBeforeSizeField", WithFragment(20), 99999, false, 0, ChainEnd::Damaged},
      // A file that ends inside a disk is a damaged chain: nothing may be appended
      // behind the gap, and the cut disk is not one to write back.
      {"TruncatedLastDiskRefusesTheAppend", TruncatedLast(), 99999, false, 0, ChainEnd::Damaged},
      {"TruncatedLastDiskFoundForItsCheck", TruncatedLast(), 2, true, kS1, ChainEnd::EndOfFile},
      {"TruncatedDiskPassedOver", TruncatedLast(), 3, false, 0, ChainEnd::Damaged},
      {"TruncatedLastDiskKeepsTheFirst", TruncatedLast(), 1, true, 0, ChainEnd::EndOfFile},
      {"FileOf687Bytes", HeaderOf687(), 99999, false, 0, ChainEnd::Damaged},
  };
}

class LocateDiskWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(LocateDiskWalk, FindsDiskOrAppendPosition) {
  const WalkCase& c = GetParam();
  FileIO file(test::WriteTempFile(c.file), 0);
  ASSERT_TRUE(file.IsOpen());
  file.baseOffset = 12345;  // left over from an earlier walk
  // The variable starts with a value the case does not expect, so a walk that forgets to set it
  // fails: a row expecting Damaged starts from EndOfFile.
  ChainEnd end = ChainEnd::Damaged;
  if (c.end == ChainEnd::Damaged) end = ChainEnd::EndOfFile;
  EXPECT_EQ(LocateDisk(file, c.n, &end), c.found);
  EXPECT_EQ(file.baseOffset, c.base);
  EXPECT_EQ(end, c.end);
  // Tell counts from baseOffset, so 0 here means byte kS1 of the file when disk 2 was located.
  EXPECT_EQ(file.Tell(), 0) << "positioned at the disk's first byte";
}

// The case names become parts of the test names, so GoogleTest needs them unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LocateDiskWalk, ::testing::ValuesIn(WalkCases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(LocateDisk, VerboseLineShowsTheDisksPassed) {
  struct Case {
    int n;
    const char* line;
  };
  const std::string path = test::WriteTempFile(ThreeDisks());
  verboseOn = true;
  // The index is the number of disks counted, not the number asked for: 99999 on a file of three
  // gives 3.
  for (const Case& c : {Case{2, "disk index: 2"}, Case{99999, "disk index: 3"}, Case{0, "disk index: 0"}}) {
    test::RecordingReceiver log;
    FileIO file(path, 0);
    LocateDiskForJob(file, c.n);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{c.line}) << c.n;
    // The image's own walk reports to its caller and logs nothing.
    test::RecordingReceiver walkOnly;
    // -1 is no possible count, so a walk that leaves `passed` unset does not match the line.
    int passed = -1;
    LocateDisk(file, c.n, nullptr, &passed);
    EXPECT_TRUE(walkOnly.Lines().empty()) << c.n;
    EXPECT_EQ(std::string("disk index: ") + std::to_string(passed), c.line);
  }
  {
    test::RecordingReceiver damaged;
    FileIO file(test::WriteTempFile(WithSecondSize(0)), 0);
    LocateDiskForJob(file, 99999);
    EXPECT_TRUE(damaged.Lines().empty()) << "no index on a damaged chain";
  }
  // The setting is global: it is cleared for the quiet check here and so that later tests do not
  // log.
  verboseOn = false;
  test::RecordingReceiver quiet;
  FileIO file(path, 0);
  LocateDiskForJob(file, 2);
  EXPECT_TRUE(quiet.Lines().empty());
}

TEST(LocateDisk, AppendAfterDamageWouldHitDiskOne) {
  // The walk's base is 0 after damage: the caller has only howEnded to refuse by.
  FileIO file(test::WriteTempFile(WithSecondSize(0)), 0);
  ChainEnd end = ChainEnd::EndOfFile;
  EXPECT_FALSE(LocateDisk(file, 99999, &end));
  EXPECT_EQ(end, ChainEnd::Damaged);
  EXPECT_EQ(file.baseOffset, 0);
}

// Files past 4 GiB, sparse so that they cost no disk space: a chain of empty 4 MiB
// disks (headers only, the rest holes), optionally followed by bytes that are no disk.
class HugeFileWalk : public ::testing::Test {
 protected:
  void TearDown() override {
    // The path stays empty when a test has built no file, and then there is nothing to remove.
    if (!path_.empty()) std::remove(path_.c_str());
  }
  // `disks` headers of 4 MiB disks, then `tail` bytes of junk (0x55) or of holes.
  std::string Build(int disks, int64_t tail, bool junk) {
    path_ = test::WriteTempFile({}, "huge");
    const int fd = ::open(path_.c_str(), O_WRONLY);
    EXPECT_GE(fd, 0);
    Bytes header(kDiskHeaderSize, 0);
    // Only the size field is filled in. The walk goes by sizes, so a header with an all-zero track
    // table is enough.
    PutLe32(header.data() + kDiskSizeOffset, kLargestDiskSize);
    for (int i = 0; i < disks; ++i) {
      // The cast comes before the multiplication so that the product is worked out in off_t: from
      // i = 1024 on it no longer fits in 32 bits.
      const off_t at = static_cast<off_t>(i) * kLargestDiskSize;
      EXPECT_EQ(::pwrite(fd, header.data(), header.size(), at), static_cast<ssize_t>(header.size()));
    }
    const int64_t end = static_cast<int64_t>(disks) * kLargestDiskSize + tail;
    if (junk && tail > 0) {
      const Bytes bytes(static_cast<size_t>(tail), 0x55);
      // Junk occupies the last `tail` bytes, right behind the last disk. A tail of holes is not
      // written at all and comes from the ftruncate below.
      EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(end - tail)),
                static_cast<ssize_t>(bytes.size()));
    }
    // Gives the file its full length: the body of the last disk and a tail of holes were not
    // written and read as zeros. After junk the length is already right.
    EXPECT_EQ(::ftruncate(fd, end), 0);
    ::close(fd);
    return path_;
  }
  std::string path_;
};

TEST_F(HugeFileWalk, ChainsAndJunkPastFourGiB) {
  struct Case {
    const char* what;
    int disks;
    int64_t tail;
    bool junk;
    bool appendable;  // the walk ends at the end of the file
    int64_t base;
  };
  // 4 GiB plus 1 MiB, so that the file of holes also ends beyond the 32-bit range.
  constexpr int64_t kPast4GiB = (int64_t{1} << 32) + 0x100000;
  // 1024 disks of 4 MiB fill 4 GiB exactly; two more make the last one start at 4 GiB + 4 MiB.
  const int kDisks = static_cast<int>((int64_t{1} << 32) / kLargestDiskSize) + 2;  // 1026 disks
  const int64_t chainEnd = static_cast<int64_t>(kDisks) * kLargestDiskSize;
  // Holes read as a size of 0 and junk as 0x55555555, which is above the largest size, so both
  // count as damage.
  const Case cases[] = {
      {"chain of 4 MiB disks past 4 GiB", kDisks, 0, false, true, chainEnd},
      {"the same chain followed by junk", kDisks, 1000, true, false, 0},
      {"holes only: no disk at all", 0, kPast4GiB, false, false, 0},
      {"junk only", 0, 4096, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileIO file(Build(c.disks, c.tail, c.junk), 0);
    ASSERT_TRUE(file.IsOpen());
    // No case expects Unfinished, so a value left unset would show.
    ChainEnd end = ChainEnd::Unfinished;
    EXPECT_FALSE(LocateDisk(file, 99999, &end));
    EXPECT_EQ(end, c.appendable ? ChainEnd::EndOfFile : ChainEnd::Damaged);
    EXPECT_EQ(file.baseOffset, c.base);
    const DiskList list = ListDisks(file);
    // The list keeps the disks before the junk, although the walk over the same file reports
    // damage and a base of 0.
    EXPECT_EQ(list.disks.size(), static_cast<size_t>(c.disks));
    if (!list.disks.empty()) {
      EXPECT_EQ(list.disks.back().offset, chainEnd - kLargestDiskSize);
    }
    if (c.disks > 0) {
      // The last disk lies past 4 GiB and is found there.
      EXPECT_TRUE(LocateDisk(file, c.disks));
      EXPECT_EQ(file.baseOffset, chainEnd - kLargestDiskSize);
    }
  }
}

// ---------------------------------------------------------------------------
// The disk list.

struct ListedDisk {
  int number;
  int64_t offset;
  std::string name;
  // Protect and media are kept as the texts shown to the user, because the test compares them
  // after ProtectText and MediaTypeText.
  std::string protect;
  std::string media;
  bool complete;
};

struct ListCase {
  const char* name;
  Bytes file;
  std::vector<ListedDisk> disks;
  ChainEnd end;
};

Bytes ListThree() {
  return Join({SmallDisk("ONE", 1), SmallDisk("TWO", 2, 0x10, 0x10), SmallDisk("THREE", 3, 0x00, 0x20)});
}

Bytes ShortSecondHeader(size_t keep) {
  Bytes b = Join({kDisk1, SmallDisk("CUTHEADER", 1, 0x10, 0x10)});
  // `keep` counts from the start of disk 2. With 100 its size field is still readable but the
  // header is not whole; with 30 the cut goes through the size field at bytes 28 to 31.
  b.resize(kDisk1.size() + keep);
  return b;
}

Bytes OddFlags() {
  Bytes d = SmallDisk("X", 1, 0x20, 0x30);
  return d;
}

Bytes NameOf16() { return SmallDisk("ABCDEFGHIJKLMNOP", 1); }

Bytes NameWithEarlyNul() {
  Bytes d = SmallDisk("ABCDEFGHIJ", 1);
  // The letters behind the NUL stay in the field, so the list has to stop at the NUL rather than
  // drop zeros from the end.
  d[5] = 0;
  return d;
}

std::vector<ListCase> ListCases() {
  // Flag bytes do not change a disk's length, so these plain disks give the right offsets for the
  // protected and 2DD ones in ListThree.
  const int64_t s1 = static_cast<int64_t>(SmallDisk("ONE", 1).size());
  const int64_t s2 = static_cast<int64_t>(SmallDisk("TWO", 2).size());
  return {
      {"Empty", {}, {}, ChainEnd::EndOfFile},
      {"ThreeDisks",
       ListThree(),
       {{1, 0, "ONE", "", "2D", true}, {2, s1, "TWO", "ON", "2DD", true}, {3, s1 + s2, "THREE", "", "2HD", true}},
       ChainEnd::EndOfFile},
      {"UnfinishedSecond", WithSecondSize(kUnfinishedDiskMarker), {{1, 0, "ONE", "", "2D", true}},
       ChainEnd::Unfinished},
      {"DamagedSecond", WithSecondSize(0), {{1, 0, "ONE", "", "2D", true}}, ChainEnd::Damaged},
      // The file ends inside disk 2's header: a damaged chain, no phantom disk.
      {"HeaderCutShort", ShortSecondHeader(100), {{1, 0, "ONE", "", "2D", true}}, ChainEnd::Damaged},
      {"SizeBelowHeader", SecondOfSize(100), {{1, 0, "ONE", "", "2D", true}}, ChainEnd::Damaged},
      // The size field itself is cut: no disk.
      {"SizeFieldCut", ShortSecondHeader(30), {{1, 0, "ONE", "", "2D", true}}, ChainEnd::Damaged},
      {"OddFlags", OddFlags(), {{1, 0, "X", "???", "???", true}}, ChainEnd::EndOfFile},
      {"NameOf16Bytes", NameOf16(), {{1, 0, "ABCDEFGHIJKLMNOP", "", "2D", true}}, ChainEnd::EndOfFile},
      {"NameWithNulAt5", NameWithEarlyNul(), {{1, 0, "ABCDE", "", "2D", true}}, ChainEnd::EndOfFile},
  };
}

class DiskListing : public ::testing::TestWithParam<ListCase> {};

TEST_P(DiskListing, ListsCompleteDisksBeforeTheStop) {
  const ListCase& c = GetParam();
  FileIO file(test::WriteTempFile(c.file), 0);
  ASSERT_TRUE(file.IsOpen());
  // An offset left from earlier use must not shift the listing, which reads from the start of the
  // file and leaves the base at 0.
  file.baseOffset = 77;
  const DiskList list = ListDisks(file);
  EXPECT_EQ(file.baseOffset, 0);
  EXPECT_EQ(list.end, c.end);
  // The loop indexes both lists by the same number, so a difference in length has to end the test
  // here.
  ASSERT_EQ(list.disks.size(), c.disks.size());
  for (size_t i = 0; i < c.disks.size(); ++i) {
    const DiskListEntry& got = list.disks[i];
    const ListedDisk& want = c.disks[i];
    EXPECT_EQ(got.number, want.number);
    EXPECT_EQ(got.offset, want.offset);
    EXPECT_EQ(got.nameBytes, want.name);
    EXPECT_EQ(ProtectText(got.writeProtect), want.protect);
    EXPECT_EQ(MediaTypeText(got.mediaType), want.media);
    EXPECT_EQ(got.headerComplete, want.complete);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DiskListing, ::testing::ValuesIn(ListCases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(DiskListTexts, ByHighNibble) {
  // The low nibble is ignored: 0x0F reads as unprotected like 0x00, and 0x1F in the media table
  // below as 2DD.
  const std::pair<uint8_t, const char*> protect[] = {{0x00, ""}, {0x0F, ""}, {0x10, "ON"}, {0x20, "???"}, {0xF0, "???"}};
  for (const auto& [b, text] : protect) EXPECT_STREQ(ProtectText(b), text) << int(b);
  const std::pair<uint8_t, const char*> media[] = {
      {0x00, "2D"}, {0x10, "2DD"}, {0x20, "2HD"}, {0x30, "???"}, {0x1F, "2DD"}, {0xFF, "???"}};
  for (const auto& [b, text] : media) EXPECT_STREQ(MediaTypeText(b), text) << int(b);
}

// ---------------------------------------------------------------------------
// Labels.

struct LabelCase {
  const char* name;
  std::string utf8;
  bool protect;
  Bytes nameField;  // the 16 bytes expected
  uint8_t protectByte;
};

// Takes bytes already in Shift-JIS and fills up with zeros to 16, the part of the name field that
// a label writes.
Bytes Padded(const std::string& s) {
  Bytes b(s.begin(), s.end());
  b.resize(16, 0);
  return b;
}

class DiskLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(DiskLabel, WritesNameAndProtectIntoTheLocatedDisk) {
  const LabelCase& c = GetParam();
  // The label goes to the second disk, so that writing from the start of the file instead of from
  // the located disk would damage disk 1 and be seen.
  Bytes file = Join({kDisk1, kDisk2});
  file[kDisk1.size() + 16] = 0x77;  // byte 16 of disk 2's name field: never touched
  // Starts as neither 0x00 nor 0x10, so the unprotected cases prove that the byte is written and
  // not merely left alone.
  file[kDisk1.size() + kDiskProtectOffset] = 0x55;
  const std::string path = test::WriteTempFile(file);
  {
    // The block closes the file before it is read back from disk.
    FileIO io(path, 0);
    ASSERT_TRUE(LocateDisk(io, 2));
    EXPECT_TRUE(WriteDiskLabel(io, c.utf8, c.protect));
  }
  const Bytes after = test::ReadWholeFile(path);
  ASSERT_EQ(after.size(), file.size());
  const size_t at = kDisk1.size();
  EXPECT_EQ(Bytes(after.begin() + static_cast<long>(at), after.begin() + static_cast<long>(at) + 16), c.nameField);
  EXPECT_EQ(after[at + 16], 0x77);
  EXPECT_EQ(after[at + kDiskProtectOffset], c.protectByte);
  // Nothing else changed.
  Bytes expected = file;
  std::copy(c.nameField.begin(), c.nameField.end(), expected.begin() + static_cast<long>(at));
  expected[at + kDiskProtectOffset] = c.protectByte;
  EXPECT_EQ(after, expected);
}

// A half-width kana takes one byte in Shift-JIS, so "ｹﾞｰﾑ" fills four. The emoji takes four bytes
// in UTF-8 but is replaced by a single "?".
INSTANTIATE_TEST_SUITE_P(
    Cases, DiskLabel,
    ::testing::Values(LabelCase{"Short", "GAME", false, Padded("GAME"), 0x00},
                      LabelCase{"Protected", "GAME", true, Padded("GAME"), 0x10},
                      LabelCase{"Exactly16", "ABCDEFGHIJKLMNOP", false, Padded("ABCDEFGHIJKLMNOP"), 0x00},
                      LabelCase{"Longer", "ABCDEFGHIJKLMNOPQRS", false, Padded("ABCDEFGHIJKLMNOP"), 0x00},
                      LabelCase{"Empty", "", false, Padded(""), 0x00},
                      // "A" then nine kana of two bytes: the eighth kana would end at
                      // byte 17, so the name stops after seven.
                      LabelCase{"JapaneseCutOnCharacter", "Aあいうえおかきくけ", false,
                                Padded("A\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x82\xa9\x82\xab"), 0x00},
                      LabelCase{"HalfWidthKana", "ｹﾞｰﾑ", true, Padded("\xb9\xde\xb0\xd1"), 0x10},
                      LabelCase{"Unmappable", "A😀B", false, Padded("A?B"), 0x00}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Header normalisation.

TEST(NormalizeHeader, ClearsTrackBytesReadAsHeader) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, uint32_t>> entries;  // track, offset
    // The smallest non-zero offset below 688 among the first 84 entries: there the track data
    // begins, and the bytes from it to 687 are not header. An entry of 0x2A0 = 672 clears the last
    // 16 bytes.
    int clearFrom;                                  // 688: untouched
  };
  const Case cases[] = {
      {"ShortHeader672", {{0, 0x2A0}, {1, 0x2A0 + 0x1100}}, 672},
      {"SmallestEntryWins", {{0, 0x2B0}, {5, 0x2A0}, {7, 0x290}}, 0x290},
      {"AllAtLeast688", {{0, 0x2B0}, {1, 0x2B0 + 0x1100}}, 688},
      {"AllZero", {}, 688},
      {"EntryExactly688", {{0, 688}}, 688},
      // Only the first 84 entries count.
      {"SmallEntryBeyond84", {{0, 0x2B0}, {84, 0x2A0}}, 688},
      {"SmallEntryAt83", {{0, 0x2B0}, {83, 0x2A0}}, 672},
  };
  for (const Case& c : cases) {
    uint8_t header[kDiskHeaderSize];
    // Each byte has its top bit set, so none is zero beforehand and a cleared byte cannot be
    // mistaken for an untouched one.
    for (int i = 0; i < kDiskHeaderSize; ++i) header[i] = static_cast<uint8_t>(0x80 | (i & 0x7F));
    // Entries 84 on keep the pattern (large values), so cleared bytes show.
    for (int t = 0; t < kTracks2D; ++t) PutLe32(header + kTrackTableOffset + 4 * t, 0);
    for (const auto& [t, v] : c.entries) PutLe32(header + kTrackTableOffset + 4 * t, v);
    uint8_t expected[kDiskHeaderSize];
    std::copy(std::begin(header), std::end(header), expected);
    for (int i = c.clearFrom; i < kDiskHeaderSize; ++i) expected[i] = 0;
    NormalizeHeader(header);
    // The whole header is compared, so clearing one byte too many or too few fails as well.
    EXPECT_EQ(Bytes(header, header + kDiskHeaderSize), Bytes(expected, expected + kDiskHeaderSize)) << c.name;
  }
}

}  // namespace
}  // namespace rz
