// SPDX-License-Identifier: MIT
// The CLI against the virtual client with image files that are damaged, cut short,
// huge or no D88 at all: nothing is appended to them and nothing of them reaches
// the floppy.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "image/d88.h"
#include "link/commands.h"
#include "support/cli_process.h"
#include "support/d88_builder.h"
#include "support/sim_fixture.h"

namespace rz::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Linear search through the command codes the simulator recorded. The tests here use it only to
// show that a code is absent, which means the CLI stopped before sending that command.
bool Saw(const std::vector<uint8_t>& codes, uint8_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Takes the length from the file's metadata, so a sparse file of several GiB is measured without
// reading it. A failed stat gives -1, which no real file can have, so a missing file is not
// mistaken for an empty one.
int64_t FileLength(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Returns at most `n` bytes. gcount() trims the buffer to what was really read, so a file that is
// shorter or cannot be opened gives a shorter vector, and comparing it with the expected head
// fails instead of matching zero padding.
Bytes ReadHead(const std::string& path, size_t n) {
  Bytes bytes(n, 0);
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(n));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// Writes `head` at the start of a file and makes the file `length` bytes long; the
// rest is a hole, which costs no disk space.
void MakeSparse(const std::string& path, const Bytes& head, int64_t length) {
  // The write has to come first: truncate() changes only a file that exists. ASSERT_EQ needs a
  // function returning void, hence no result here.
  WriteBytes(path, head);
  ASSERT_EQ(::truncate(path.c_str(), length), 0);
}

// Adds nothing to SimFixture; it only gives these tests a suite name of their own.
class CliImageTest : public SimFixture {};

// Each case must be refused with exit code 1, leave the file as it was, and stop before CMD_MEDIA
// goes out. The heads come from one sample disk, each broken in a single respect.
TEST_F(CliImageTest, ReadAppendsNothingToAFileThatIsNoCompleteChain) {
  const Bytes sample = sim::VirtualClient::SampleDisk();
  Bytes cut = sample;
  // Only the bytes are cut. The size field in the header still names the whole sample, so the disk
  // claims to reach past the end of the file.
  cut.resize(200000);
  Bytes sizeTooLarge = sample;
  // One byte more than the file holds, the smallest possible overrun, to test the exact limit of
  // the comparison.
  PutLe32(sizeTooLarge.data() + kDiskSizeOffset, static_cast<uint32_t>(sample.size()) + 1);
  Bytes of687 = sample;
  // One byte less than the full 688-byte disk header.
  of687.resize(687);
  struct Case {
    const char* what;
    Bytes head;
    int64_t length;  // -1: just the head
  };
  // The lengths are chosen around 32-bit limits: 2500 << 20 is 2621440000, above the signed
  // maximum of 2147483647; 5 << 30 is above 4 GiB; 2^32 + 4096 would look like 4096 if cut to 32
  // bits. The int64_t operands keep the shifts themselves from overflowing an int.
  const Case cases[] = {
      {"2.5 GB of nothing", {}, int64_t{2500} << 20},
      {"5 GiB of nothing", {}, int64_t{5} << 30},
      {"a disk followed by holes past 4 GiB", sample, (int64_t{1} << 32) + 4096},
      {"a disk cut short", cut, -1},
      {"a size field larger than the file", sizeTooLarge, -1},
      {"a file of 687 bytes", of687, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const std::string path = dir.File("big.d88");
    // For -1 the target length equals the head's size, so the truncate changes nothing and the
    // file is just the head.
    MakeSparse(path, c.head, c.length < 0 ? static_cast<int64_t>(c.head.size()) : c.length);
    const int64_t before = FileLength(path);
    // Comes before device() is asked for, as in the other tests here that pass a device.
    StartSim();
    CliResult r = RunCli({"read", "big.d88", "--device", device(), "--yes"}, dir.path());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    // The text says that the disk image file is broken and cannot be appended to.
    EXPECT_TRUE(Has(r.out, "ディスクイメージファイルが壊れているため追加できません.")) << r.out;
    EXPECT_EQ(FileLength(path), before);
    // The length alone would miss bytes overwritten in place, so the head is compared too. For the
    // cases with an empty head this compares nothing, and the length check carries them.
    EXPECT_EQ(ReadHead(path, c.head.size()), c.head);
    EXPECT_FALSE(Saw(sim().stats().commandCodes, CMD_MEDIA));
  }
}

// The counterpart of the refusals above: a partial last disk is replaced if its size field holds
// kUnfinishedDiskMarker. The new disk must start where the partial one did, directly behind the
// complete disk.
TEST_F(CliImageTest, ReadReplacesAnUnfinishedDiskBehindACompleteOne) {
  TempFolder dir;
  const Bytes sample = sim::VirtualClient::SampleDisk();
  Bytes file = sample;
  Bytes unfinished = sample;
  unfinished.resize(5000);
  // Without the marker the field would still hold the sample's full size, and the tail would be a
  // disk cut short like the one refused in the previous test.
  PutLe32(unfinished.data() + kDiskSizeOffset, kUnfinishedDiskMarker);
  file.insert(file.end(), unfinished.begin(), unfinished.end());
  WriteBytes(dir.File("u.d88"), file);
  StartSim();
  CliResult r = RunCli({"read", "u.d88", "--device", device(), "--yes"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const Bytes after = ReadBytes(dir.File("u.d88"));
  // Appending behind the remainder would give 5000 bytes more than this. It is an ASSERT because
  // the next check reads inside the second disk, which has to exist by then.
  ASSERT_EQ(after.size(), 2 * sample.size());
  EXPECT_EQ(GetLe32(after.data() + sample.size() + kDiskSizeOffset), sample.size());
}

// Offsets of the sector records of track `t` of a one-disk image.
std::vector<size_t> RecordsOf(const Bytes& disk, int t) {
  std::vector<size_t> at;
  // Table entries count from the start of the disk, so they can serve as indexes into the vector
  // only while the image holds a single disk.
  size_t pos = DiskHeader::Unpack(disk.data()).trackTable[static_cast<size_t>(t)];
  // An entry of 0 means the track is absent.
  if (pos == 0) return at;
  // The count is taken once, from the track's first record; the counts in later records are not
  // consulted.
  const int count = SectorHeader::Unpack(disk.data() + pos).sectorCount;
  for (int i = 0; i < count; ++i) {
    at.push_back(pos);
    // Records have no fixed stride: each one is its header plus its own data size, so the next
    // offset is known only after unpacking this one.
    pos += kSectorHeaderSize + SectorHeader::Unpack(disk.data() + pos).dataSize;
  }
  return at;
}

// Every kind of damage is tried with and without --verify, and in both modes the refusal must come
// before CMD_MEDIA and CMD_WRITE_TRACK.
TEST_F(CliImageTest, WriteRefusesADamagedDiskBeforeAnythingIsSent) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // one changes the image in place.
    void (*damage)(Bytes&);
    const char* line;
  };
  // Track 5's entry lies 4 * 5 = 20 bytes into the table, and 100 is an offset inside the header.
  // The sector count sits 4 bytes into a record. A size of 600 is below even the short 672-byte
  // header, so the file counts as holding no disk 1 at all. For the size reduced by 300 the
  // expected text stops before the track number, leaving open which track is named.
  const Case cases[] = {
      {"track 5 points into the header", [](Bytes& b) { PutLe32(b.data() + kTrackTableOffset + 4 * 5, 100); },
       "ディスクイメージが壊れています(トラック 5)."},
      {"every sector count of track 3 is 0xFFFF",
       [](Bytes& b) {
         // The range expression is evaluated once, before the loop body runs, so all offsets are
         // collected while the first record still holds its true count.
         for (size_t at : RecordsOf(b, 3)) PutLe16(b.data() + at + 4, 0xFFFF);
       },
       "ディスクイメージが壊れています(トラック 3)."},
      {"sector count 0", [](Bytes& b) { PutLe16(b.data() + RecordsOf(b, 3)[0] + 4, 0); },
       "ディスクイメージが壊れています(トラック 3)."},
      {"size smaller than the tracks", [](Bytes& b) { PutLe32(b.data() + kDiskSizeOffset, static_cast<uint32_t>(b.size() - 300)); },
       "ディスクイメージが壊れています(トラック"},
      {"size smaller than the header", [](Bytes& b) { PutLe32(b.data() + kDiskSizeOffset, 600); }, "指定されたディスクがありません."},
      {"file ends inside the disk", [](Bytes& b) { b.resize(200000); }, "ファイルがディスクの途中で終わっています."},
  };
  for (const Case& c : cases) {
    for (bool verify : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (verify ? " --verify" : ""));
      TempFolder dir;
      Bytes image = sim::VirtualClient::SampleDisk();
      c.damage(image);
      WriteBytes(dir.File("r1.d88"), image);
      sim::SimOptions o = SampleSimOptions();
      // The drive holds a disk, so the refusal cannot be blamed on an empty drive.
      o.drives[0].disk = sim::VirtualClient::BlankDisk(0);
      StartSim(o);
      std::vector<std::string> args = {"write", "r1.d88", "--disk", "1", "--device", device(), "--yes"};
      if (verify) args.push_back("--verify");
      CliResult r = RunCli(args, dir.path());
      EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
      EXPECT_TRUE(Has(r.out, c.line)) << r.out;
      EXPECT_FALSE(Saw(sim().stats().commandCodes, CMD_WRITE_TRACK));
      EXPECT_FALSE(Saw(sim().stats().commandCodes, CMD_MEDIA));
    }
  }
}

// Neither command uses the simulator, so none is started. The oddities are reported, yet info
// still exits with 0.
TEST_F(CliImageTest, InfoNamesWhatAWriteBackLeavesOutAndListsOddProtectBytes) {
  TempFolder dir;
  BuiltDisk d;
  d.writeProtect = 0x20;
  d.tracks.resize(100);
  for (int t : {0, 3}) d.tracks[static_cast<size_t>(t)] = PatternTrack(t, 16, 1);
  for (int t = 84; t < 100; ++t) d.tracks[static_cast<size_t>(t)] = PatternTrack(t, 1, 1);
  // The 16 records claim 1, 2, ... 16 sectors. The first claims 1, and since that count is the one
  // written, the track would go back short.
  for (int i = 0; i < 16; ++i) d.tracks[3][static_cast<size_t>(i)].sectorCountField = i + 1;
  WriteBytes(dir.File("odd.d88"), BuildD88Disk(d));
  CliResult info = RunCli({"info", "odd.d88"}, dir.path());
  EXPECT_EQ(info.exitCode, 0) << info.err;
  const char* pieces[] = {
      ", write-protect byte 20h unknown,",
      "not written back: tracks 84-99 (beyond the 84 tracks of the media)\n",
      "written back short: track 3 (sector counts disagree; the first record's count is written)\n",
  };
  for (const char* piece : pieces) EXPECT_TRUE(Has(info.out, piece)) << piece << "\n" << info.out;
  CliResult list = RunCli({"list", "odd.d88"}, dir.path());
  EXPECT_TRUE(Has(list.out, "???")) << list.out;
}

TEST_F(CliImageTest, FoldersAndFilesThatAreNoDiskChainAreNamedAndFail) {
  TempFolder dir;
  ASSERT_EQ(::mkdir(dir.File("games").c_str(), 0755), 0);
  // Longer than a disk header, so it is refused for its content: the size field reads 0x55555555,
  // far beyond the 1000 bytes present.
  WriteBytes(dir.File("junk.bin"), Bytes(1000, 0x55));
  Bytes cut = sim::VirtualClient::SampleDisk();
  cut.resize(200000);
  WriteBytes(dir.File("cut.d88"), cut);
  Bytes shortSize = sim::VirtualClient::SampleDisk();
  // The file is complete, but its size field is smaller than any header.
  PutLe32(shortSize.data() + kDiskSizeOffset, 100);
  WriteBytes(dir.File("short.d88"), shortSize);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {{"list", "games"}, 1, "", "rudazezu2-cli: list: games is a folder, not a D88 file\n"},
      {{"list", "junk.bin"}, 1, "(the file does not start with a disk", ""},
      {{"list", "cut.d88"}, 1, "(the file ends inside disk 1: it is cut short", ""},
      {{"list", "short.d88"}, 1, "(the file does not start with a disk", ""},
      {{"info", "cut.d88"}, 1, "", "disk 1 of cut.d88 is damaged: the file ends inside the disk"},
      {{"write", "games", "--disk", "1", "--yes"}, 1, "games はフォルダです. ディスクイメージファイルを指定してください.", ""},
  };
  // One simulator serves all cases, as only the write case names a device.
  StartSim();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    std::vector<std::string> args = c.args;
    // The path is added here because the table is built before StartSim.
    if (args[0] == "write") args.insert(args.end(), {"--device", device()});
    CliResult r = RunCli(args, dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, c.out)) << r.out;
    EXPECT_TRUE(Has(r.err, c.err)) << r.err;
    EXPECT_FALSE(Has(r.out, "  1  ")) << "no phantom disk\n" << r.out;
  }
}

// The disk with a 672-byte header, as some files carry: the table's last four
// entries are left out and every offset is 16 bytes smaller.
Bytes WithShortHeader(const Bytes& disk) {
  // Four table entries of 4 bytes, the difference between headers of 688 and 672 bytes.
  constexpr uint32_t kCut = 16;
  Bytes b = disk;
  b.erase(b.begin() + 672, b.begin() + kDiskHeaderSize);
  PutLe32(b.data() + kDiskSizeOffset, static_cast<uint32_t>(b.size()));
  // 160 entries of 4 bytes end exactly at byte 672, so the loop stays inside the shortened table.
  for (int t = 0; t < 160; ++t) {
    const uint32_t entry = GetLe32(b.data() + kTrackTableOffset + 4 * t);
    // An entry of 688 becomes 672. Zero entries stay zero, since they mark absent tracks and
    // subtracting 16 would wrap to 4294967280.
    if (entry != 0) PutLe32(b.data() + kTrackTableOffset + 4 * t, entry - kCut);
  }
  return b;
}

// Both commands must accept the same file, so that a disk info calls sound is not refused when
// written.
TEST_F(CliImageTest, AShortHeaderPassesInfoAndTheWriteBackAlike) {
  TempFolder dir;
  const Bytes sample = sim::VirtualClient::SampleDisk();
  WriteBytes(dir.File("short.d88"), WithShortHeader(sample));
  CliResult info = RunCli({"info", "short.d88"}, dir.path());
  EXPECT_EQ(info.exitCode, 0) << info.out << info.err;
  sim::SimOptions o = SampleSimOptions();
  o.drives[0].disk = sim::VirtualClient::BlankDisk(0);
  StartSim(o);
  CliResult write = RunCli({"write", "short.d88", "--disk", "1", "--device", device(), "--yes", "--verify"}, dir.path());
  EXPECT_EQ(write.exitCode, 0) << write.out << write.err;
}

}  // namespace
}  // namespace rz::test
