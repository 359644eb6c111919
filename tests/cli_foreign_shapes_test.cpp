// SPDX-License-Identifier: MIT
// D88 files as other programs lay them out: every track in a room of a fixed size
// (zeros after its records), and the tracks past the last formatted one pointing at
// zero bytes. Every command takes them for the disk they hold; a mend of another
// fault in them keeps every sector.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/d88.h"
#include "support/cli_process.h"
#include "support/d88_builder.h"
#include "support/sim_fixture.h"

namespace rz::test {
namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Le32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
void SetLe32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// The bytes of track t's records in a disk laid out as one track after another:
// read by hand (16-byte headers, count at +4, data size at +14).
Bytes TrackBytes(const Bytes& disk, int t) {
  const uint32_t entry = Le32(disk, 32 + 4 * static_cast<size_t>(t));
  if (entry == 0) return {};
  const int count = disk[entry + 4] | (disk[entry + 5] << 8);
  size_t at = entry;
  for (int i = 0; i < count; ++i) at += 16 + (disk[at + 14] | (disk[at + 15] << 8));
  return Bytes(disk.begin() + entry, disk.begin() + static_cast<std::ptrdiff_t>(at));
}

struct Shape {
  const char* what;
  uint32_t room;        // every formatted track's room (0: its records only)
  bool emptyTail;       // unformatted tracks of the media point at zero bytes
  uint32_t emptyBytes;  // the zero bytes each of them points at
};

// The 2D disk laid out again in the shape; the size field is the file's size.
Bytes Relaid(const Bytes& disk, const Shape& s) {
  Bytes out(disk.begin(), disk.begin() + kDiskHeaderSize);
  for (int t = 0; t < kTracks2D; ++t) {
    const Bytes records = TrackBytes(disk, t);
    const size_t entryAt = 32 + 4 * static_cast<size_t>(t);
    if (records.empty()) {
      if (!s.emptyTail) continue;
      SetLe32(out, entryAt, static_cast<uint32_t>(out.size()));
      out.insert(out.end(), s.emptyBytes, 0);
      continue;
    }
    SetLe32(out, entryAt, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), records.begin(), records.end());
    if (s.room > records.size()) out.insert(out.end(), s.room - records.size(), 0);
  }
  SetLe32(out, kDiskSizeOffset, static_cast<uint32_t>(out.size()));
  return out;
}

// The largest track of the disk, and 1,280 bytes more: the room of a writer that
// gives 16 sectors of 256 bytes 5,632 bytes.
uint32_t RoomFor(const Bytes& disk) {
  size_t most = 0;
  for (int t = 0; t < kTracks2D; ++t) most = std::max(most, TrackBytes(disk, t).size());
  return static_cast<uint32_t>(most + 1280);
}

const Shape kShapes[] = {
    {"room after each track's records", 1, false, 0},
    {"tracks past the last formatted one at zeros", 0, true, 16},
    {"both, the empty tracks in rooms of their own", 1, true, 1},
};

Shape Sized(Shape s, const Bytes& disk) {
  if (s.room == 1) s.room = RoomFor(disk);
  if (s.emptyBytes == 1) s.emptyBytes = RoomFor(disk);
  return s;
}

// The output from its second line on (the first names the file and its size).
std::string AfterFirstLine(const std::string& text) {
  const size_t nl = text.find('\n');
  return nl == std::string::npos ? std::string() : text.substr(nl + 1);
}

// The JSON's tracks (the size field before them differs).
std::string JsonTracks(const std::string& text) {
  const size_t at = text.find("\"tracks\"");
  return at == std::string::npos ? std::string() : text.substr(at);
}

class CliForeignShapes : public SimFixture {};

// A command in each folder, on the file of the same name there.
struct Both {
  CliResult plain, odd;
};
Both RunBoth(const TempFolder& plain, const TempFolder& odd, const std::vector<std::string>& args) {
  return {RunCli(args, plain.path()), RunCli(args, odd.path())};
}

TEST_F(CliForeignShapes, EveryCommandTakesTheDiskTheShapeHolds) {
  const Bytes sample = sim::VirtualClient::SampleDisk();
  TempFolder plain;
  WriteBytes(plain.File("disk.d88"), sample);
  // What the plain disk's write-back leaves on a blank floppy.
  sim::SimOptions blank = SampleSimOptions();
  blank.drives[0].disk = sim::VirtualClient::BlankDisk(0);
  StartSim(blank);
  ASSERT_EQ(RunCli({"write", "disk.d88", "--disk", "1", "--device", device(), "--yes"}, plain.path()).exitCode, 0);
  const Bytes plainFloppy = sim().DiskImage(0);
  StopSim();

  for (const Shape& raw : kShapes) {
    const Shape shape = Sized(raw, sample);
    SCOPED_TRACE(shape.what);
    const Bytes file = Relaid(sample, shape);
    ASSERT_NE(file, sample);
    TempFolder odd;
    WriteBytes(odd.File("disk.d88"), file);

    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"list", "disk.d88"}, {"files", "disk.d88"}, {"export", "disk.d88", "--disk", "1", "-o", "disk.2d"}}) {
      SCOPED_TRACE(args[0]);
      const Both r = RunBoth(plain, odd, args);
      EXPECT_EQ(r.odd.exitCode, r.plain.exitCode);
      if (args[0] != "list") EXPECT_EQ(r.odd.out, r.plain.out);
      EXPECT_EQ(r.odd.err, r.plain.err);
    }
    EXPECT_EQ(ReadBytes(odd.File("disk.2d")), ReadBytes(plain.File("disk.2d")));
    const Both info = RunBoth(plain, odd, {"info", "disk.d88"});
    EXPECT_EQ(info.odd.exitCode, 0) << info.odd.err;
    EXPECT_EQ(AfterFirstLine(info.odd.out), AfterFirstLine(info.plain.out));
    const Both json = RunBoth(plain, odd, {"info", "disk.d88", "--json"});
    EXPECT_EQ(json.odd.exitCode, 0) << json.odd.err;
    EXPECT_EQ(JsonTracks(json.odd.out), JsonTracks(json.plain.out));
    const CliResult check = RunCli({"check", "disk.d88"}, odd.path());
    EXPECT_EQ(check.exitCode, 0) << check.out;
    const CliResult fix = RunCli({"check", "disk.d88", "--fix", "-o", "mended.d88"}, odd.path());
    EXPECT_EQ(fix.exitCode, 0) << fix.out << fix.err;
    EXPECT_EQ(ReadBytes(odd.File("mended.d88")), Bytes()) << "nothing to mend, no copy";
    EXPECT_EQ(ReadBytes(odd.File("disk.d88")), file);

    // The floppy gets the disk's tracks, the empty ones unformatted.
    StartSim(blank);
    const CliResult write = RunCli({"write", "disk.d88", "--disk", "1", "--device", device(), "--yes"}, odd.path());
    EXPECT_EQ(write.exitCode, 0) << write.out << write.err;
    EXPECT_FALSE(Has(write.out, "壊れています")) << write.out;
    EXPECT_EQ(sim().DiskImage(0), plainFloppy);
    StopSim();
  }
}

// A mend of another fault in such a file drops only the zeros: every sector stays.
TEST_F(CliForeignShapes, AMendOfAnotherFaultKeepsEverySector) {
  BuiltDisk uniform;
  for (int t = 0; t < 80; ++t) uniform.tracks.push_back(PatternTrack(t, 16, 1));
  const Bytes disk = BuildD88Disk(uniform);
  TempFolder dir;
  WriteBytes(dir.File("plain.d88"), disk);
  ASSERT_EQ(RunCli({"export", "plain.d88", "--disk", "1", "-o", "plain.2d"}, dir.path()).exitCode, 0);
  const Bytes plainRaw = ReadBytes(dir.File("plain.2d"));
  for (const Shape& raw : kShapes) {
    const Shape shape = Sized(raw, disk);
    SCOPED_TRACE(shape.what);
    Bytes file = Relaid(disk, shape);
    // Track 2's first record says one sector.
    const uint32_t entry = Le32(file, 32 + 4 * 2);
    file[entry + 4] = 1;
    file[entry + 5] = 0;
    WriteBytes(dir.File("odd.d88"), file);
    const CliResult check = RunCli({"check", "odd.d88"}, dir.path());
    EXPECT_EQ(check.exitCode, 1) << check.out;
    EXPECT_TRUE(Has(check.out, "トラック 2: セクタ数が食い違っています")) << check.out;
    const CliResult fix = RunCli({"check", "odd.d88", "--fix", "-o", "mended.d88", "--force"}, dir.path());
    ASSERT_EQ(fix.exitCode, 0) << fix.out << fix.err;
    EXPECT_EQ(RunCli({"check", "mended.d88"}, dir.path()).exitCode, 0);
    ASSERT_EQ(RunCli({"export", "mended.d88", "--disk", "1", "-o", "m.2d", "--force"}, dir.path()).exitCode, 0);
    EXPECT_EQ(ReadBytes(dir.File("m.2d")), plainRaw);
  }
}

}  // namespace
}  // namespace rz::test
