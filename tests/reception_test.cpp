// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "image/d88.h"
#include "image/file_io.h"
#include "image/media_codes.h"
#include "jobs/disk_reception.h"
#include "log/log_bridge.h"
#include "jobs/sector_descriptors.h"
#include "link/commands.h"
#include "link/peer_link.h"
#include "support/d88_builder.h"
#include "support/recording_receiver.h"
#include "support/scripted_client.h"
#include "support/sim_fixture.h"

namespace rz {
namespace {

using test::Bytes;
using test::RecordingReceiver;
using test::ScriptedClient;

// ---- descriptor decoding ----

std::vector<uint8_t> WireDescriptors(const std::vector<SectorDescriptor>& wire) {
  std::vector<uint8_t> bytes(wire.size() * kDescriptorSize);
  for (size_t i = 0; i < wire.size(); ++i) PackDescriptor(wire[i], bytes.data() + i * kDescriptorSize);
  return bytes;
}

void ExpectDescriptor(const SectorDescriptor& got, const SectorDescriptor& want) {
  EXPECT_EQ(got.r, want.r);
  EXPECT_EQ(got.length, want.length);
  EXPECT_EQ(got.offset, want.offset);
  EXPECT_EQ(got.c, want.c);
  EXPECT_EQ(got.h, want.h);
  EXPECT_EQ(got.n, want.n);
  EXPECT_EQ(got.density, want.density);
  EXPECT_EQ(got.st0, want.st0);
  EXPECT_EQ(got.st1, want.st1);
  EXPECT_EQ(got.st2, want.st2);
}

SectorDescriptor Desc(uint8_t r, uint16_t length, uint16_t offset, uint8_t c, uint8_t h, uint8_t n,
                      uint8_t density, uint8_t st0 = 0, uint8_t st1 = 0, uint8_t st2 = 0) {
  SectorDescriptor d;
  d.r = r;
  d.length = length;
  d.offset = offset;
  d.c = c;
  d.h = h;
  d.n = n;
  d.density = density;
  d.st0 = st0;
  d.st1 = st1;
  d.st2 = st2;
  return d;
}

struct DecodeCase {
  const char* what;
  int track;
  std::vector<SectorDescriptor> wire;
  std::vector<SectorDescriptor> decoded;
};

TEST(SectorDescriptorTest, DecodesDifferencesAgainstThePreviousSector) {
  const DecodeCase cases[] = {
      {"all-zero first descriptor on track 5", 5, {SectorDescriptor{}}, {Desc(1, 256, 0, 2, 1, 1, 0x40)}},
      {"regular track 0: zeros after the first",
       0,
       {SectorDescriptor{}, SectorDescriptor{}, SectorDescriptor{}},
       {Desc(1, 256, 0, 0, 0, 1, 0x40), Desc(2, 256, 256, 0, 0, 1, 0x40), Desc(3, 256, 512, 0, 0, 1, 0x40)}},
      {"first descriptor's offset is negated", 2, {Desc(0, 0, 0xFFF0, 0, 0, 0, 0)},
       {Desc(1, 256, 16, 1, 0, 1, 0x40)}},
      {"mixed sizes, a jump in R, FM with errors, odd IDs",
       3,
       {
           Desc(0, 0, 0, 0, 0, 2, 0),                                  // R1 N3 1024 bytes at 0
           Desc(0, 0, 0xFD00, 0, 0, 0xFE, 0),                          // R2 N1 at 1024
           Desc(0xFA, 0xFF80, 0, 0, 0, 0, 0xC0, 0x40, 0x20, 0x20),     // R9 FM, 128 bytes, CRC
           Desc(0, 0, 0x0180, 0x4F, 0xFF, 1, 0x40, 0xC0, 0xE0, 0xE0),  // R10 C 0x50 H0 N2
       },
       {
           Desc(1, 1024, 0, 1, 1, 3, 0x40),
           Desc(2, 256, 1024, 1, 1, 1, 0x40),
           Desc(9, 128, 1280, 1, 1, 1, 0x00, 0x40, 0x20, 0x20),
           Desc(10, 512, 1408, 0x50, 0, 2, 0x40),
       }},
      {"size code 7 and above counts 256 bytes", 0, {Desc(0, 0, 0, 0, 0, 6, 0), Desc(0, 0, 0, 0, 0, 0x7A, 0)},
       {Desc(1, 256, 0, 0, 0, 7, 0x40), Desc(2, 256, 256, 0, 0, 0x81, 0x40)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = WireDescriptors(c.wire);
    DecodeSectorDescriptors(bytes.data(), static_cast<int>(c.wire.size()), c.track);
    for (size_t i = 0; i < c.decoded.size(); ++i) {
      SCOPED_TRACE(i);
      ExpectDescriptor(UnpackDescriptor(bytes.data() + i * kDescriptorSize), c.decoded[i]);
    }
  }
}

TEST(SectorDescriptorTest, NominalSizes) {
  const std::pair<int, int> cases[] = {{0, 128}, {1, 256}, {3, 1024}, {6, 8192}, {7, 256}, {255, 256}};
  for (const auto& [n, size] : cases) EXPECT_EQ(DescriptorLengthBase(n), size) << n;
}

TEST(SectorDescriptorTest, PackedLayoutIsLittleEndianInWireOrder) {
  const uint8_t bytes[kDescriptorSize] = {9, 0x34, 0x12, 0x78, 0x56, 1, 2, 3, 0x40, 0x41, 0x42, 0x43};
  const SectorDescriptor d = UnpackDescriptor(bytes);
  ExpectDescriptor(d, Desc(9, 0x1234, 0x5678, 1, 2, 3, 0x40, 0x41, 0x42, 0x43));
  uint8_t back[kDescriptorSize] = {};
  PackDescriptor(d, back);
  EXPECT_EQ(std::vector<uint8_t>(back, back + kDescriptorSize), std::vector<uint8_t>(bytes, bytes + kDescriptorSize));
}

// ---- reception against a scripted client ----

const Bytes kInfo2HD = {2, 6, 1, 0, 1};
const Bytes kInfo2D = {2, 6, 0, 0, 1};

std::string TempPath(const char* stem) {
  char pattern[64];
  std::snprintf(pattern, sizeof pattern, "/tmp/rz_%s_XXXXXX", stem);
  const int fd = mkstemp(pattern);
  if (fd >= 0) close(fd);
  return pattern;
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A track reply: the sector count, the descriptors as sent, then the data area.
Bytes TrackReply(const std::vector<SectorDescriptor>& wire, const Bytes& data) {
  Bytes reply = {static_cast<uint8_t>(wire.size())};
  const Bytes d = WireDescriptors(wire);
  reply.insert(reply.end(), d.begin(), d.end());
  reply.insert(reply.end(), data.begin(), data.end());
  return reply;
}

// Serves a disk: media replies from a list (the last repeats), track 0 from `track0`,
// every other track unformatted. The counters are bumped on the client's thread and
// read by the test while that thread still runs.
struct DiskScript {
  std::vector<uint8_t> mediaReplies = {0};
  Bytes track0 = {0};
  std::atomic<size_t> mediaAsked{0};
  std::atomic<int> tracksRead{0};

  std::optional<Bytes> operator()(const Bytes& c) {
    switch (c[0]) {
      case CMD_MEDIA: {
        const uint8_t r = mediaReplies[std::min(mediaAsked++, mediaReplies.size() - 1)];
        return Bytes{r};
      }
      case CMD_READ_START: return Bytes{0};
      case CMD_READ_TRACK:
      case CMD_READ_TRACK_STEP: return (tracksRead++ == 0) ? track0 : Bytes{0};
      default: return std::nullopt;
    }
  }
};

class ScriptedReceptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = TempPath("recv");
    ClearStop();
  }
  void TearDown() override { std::remove(path_.c_str()); }

  // Connects to the script and receives one disk into the (empty) file.
  bool Receive(ScriptedClient& client, int drive, int type) {
    EXPECT_TRUE(client.ok());
    PeerLink link;
    EXPECT_EQ(link.Connect(1, 19200, false, client.devicePath()), 0);
    FileIO file(path_, FileIO::OpenAlways);
    EXPECT_TRUE(file.IsOpen());
    LocateDisk(file, 99999);
    return ReceiveDiskImage(link, drive, type, file);
  }

  std::string path_;
  RecordingReceiver log_;
};

// Command payloads of one code, in order.
std::vector<Bytes> CommandsOf(const ScriptedClient& client, uint8_t code) {
  std::vector<Bytes> out;
  for (const auto& c : client.Commands())
    if (!c.empty() && c[0] == code) out.push_back(c);
  return out;
}

struct MediaCase {
  const char* what;
  Bytes info;
  int type;
  std::vector<uint8_t> replies;
  std::vector<Answer> answers;
  bool completes;
  const char* message;           // must appear in the log
  std::vector<Bytes> requests;   // media commands expected
  size_t fileSize;               // bytes in the file afterwards
};

TEST_F(ScriptedReceptionTest, MediaRequestRepliesAndPrompts) {
  const MediaCase cases[] = {
      {"found at once", kInfo2HD, -1, {3}, {}, true, "ディスクの種類は 2HD です.", {{2, 0, 255}}, 688},
      {"asked media is sent", kInfo2HD, 1, {1}, {}, true, "ディスクの種類は 2DD です.", {{2, 1, 1}}, 688},
      {"no disk, OK, then found: the repeat asks for nothing",
       kInfo2HD, 1, {254, 1}, {Answer::Ok}, true,
       "PC88 のドライブ 2 にディスクを入れてキーを押してください.", {{2, 1, 1}, {2, 1, 255}}, 688},
      {"no disk, cancel", kInfo2HD, 0, {254}, {Answer::Cancel}, false,
       "PC88 のドライブ 2 にディスクを入れてキーを押してください.", {{2, 1, 0}}, 0},
      {"type unknown", kInfo2HD, -1, {255}, {}, false, "ディスクの種類が特定できません.", {{2, 1, 255}}, 0},
      {"disk error", kInfo2HD, -1, {7}, {}, false, "ディスク操作に関するエラーが生じました.", {{2, 1, 255}}, 0},
      {"code 2 is named ???", kInfo2HD, -2, {2}, {}, true, "ディスクの種類は ??? です.", {{2, 1, 255}}, 688},
      {"2D-only: auto asks for 2D", kInfo2D, -1, {0}, {}, true, "ディスクの種類は 2D です.", {{2, 1, 0}}, 688},
      {"2D-only refuses 2DD", kInfo2D, 1, {1}, {}, false, "この 88 は 2D 専用機です.", {}, 0},
      {"2D-only refuses 2HD", kInfo2D, 3, {3}, {}, false, "この 88 は 2D 専用機です.", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(path_.c_str());
    log_.Clear();
    log_.ScriptAnswers(c.answers);
    DiskScript script;
    script.mediaReplies = c.replies;
    ScriptedClient client(c.info, std::ref(script));
    const int drive = c.requests.empty() ? 0 : c.requests[0][1];
    EXPECT_EQ(Receive(client, drive, c.type), c.completes);
    EXPECT_TRUE(log_.Contains(c.message)) << log_.Transcript();
    EXPECT_EQ(CommandsOf(client, CMD_MEDIA), c.requests);
    EXPECT_EQ(log_.Prompts().size(), c.answers.size());
    const Bytes file = ReadAll(path_);
    ASSERT_EQ(file.size(), c.fileSize);
    if (c.completes) {
      const DiskHeader h = DiskHeader::Unpack(file.data());
      EXPECT_EQ(h.diskSize, 688u);
      const int tracks = (script.mediaReplies.back() % 2 == 1) ? 164 : 84;
      EXPECT_EQ(script.tracksRead.load(), tracks);
      EXPECT_EQ(h.mediaType, MediaByteForCode(script.mediaReplies.back()));
      EXPECT_EQ(CommandsOf(client, CMD_END).size(), 1u);
    } else {
      EXPECT_TRUE(CommandsOf(client, CMD_READ_START).empty());
      EXPECT_TRUE(CommandsOf(client, CMD_END).empty());
    }
  }
}

TEST_F(ScriptedReceptionTest, TrackCommandsNameTheNextTrackAndTheLastHasNone) {
  DiskScript script;
  ScriptedClient client(kInfo2HD, std::ref(script));
  ASSERT_TRUE(Receive(client, 0, 0));
  EXPECT_EQ(CommandsOf(client, CMD_READ_START), std::vector<Bytes>({{3, 0}}));
  const auto steps = CommandsOf(client, CMD_READ_TRACK_STEP);
  ASSERT_EQ(steps.size(), 83u);
  for (size_t t = 0; t < steps.size(); ++t) EXPECT_EQ(steps[t], Bytes({5, static_cast<uint8_t>(t + 1), 0}));
  EXPECT_EQ(CommandsOf(client, CMD_READ_TRACK), std::vector<Bytes>({{4, 0, 0}}));
  EXPECT_TRUE(log_.Contains("Track  12: unformatted.\n"));
  EXPECT_TRUE(log_.Contains("Track  83: unformatted.\n"));
}

Bytes Cut(Bytes b, size_t n) {
  b.resize(n);
  return b;
}

struct BadTrackCase {
  const char* what;
  Bytes reply;
  bool completes;
};

TEST_F(ScriptedReceptionTest, TrackRepliesThatPointOutsideThemselvesStopTheDisk) {
  SectorDescriptor idCrc;  // ID CRC error: no data stored, whatever the offset says
  idCrc.st0 = 0x40;
  idCrc.st1 = 0x20;
  idCrc.offset = static_cast<uint16_t>(-5000);
  SectorDescriptor farAway;
  farAway.offset = static_cast<uint16_t>(-16000);
  const BadTrackCase cases[] = {
      {"empty reply", {}, false},
      {"descriptors cut short", Cut(TrackReply({SectorDescriptor{}, SectorDescriptor{}}, {}), 13), false},
      {"data shorter than the sector", TrackReply({SectorDescriptor{}}, Bytes(255, 0xE5)), false},
      {"second sector's data missing", TrackReply({SectorDescriptor{}, SectorDescriptor{}}, Bytes(300, 0xE5)), false},
      {"offset far beyond the reply", TrackReply({farAway}, Bytes(256, 0xE5)), false},
      {"exact fit", TrackReply({SectorDescriptor{}, SectorDescriptor{}}, Bytes(512, 0xE5)), true},
      {"ID CRC sector needs no data", TrackReply({idCrc}, {}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(path_.c_str());
    log_.Clear();
    DiskScript script;
    script.track0 = c.reply;
    ScriptedClient client(kInfo2HD, std::ref(script));
    EXPECT_EQ(Receive(client, 0, 0), c.completes);
    const Bytes file = ReadAll(path_);
    ASSERT_GE(file.size(), 688u);
    const DiskHeader h = DiskHeader::Unpack(file.data());
    if (c.completes) {
      EXPECT_EQ(h.diskSize, file.size());
      EXPECT_FALSE(log_.Contains("トラックデータが不正です"));
    } else {
      EXPECT_TRUE(log_.Contains("Track   0: トラックデータが不正です.\n")) << log_.Transcript();
      EXPECT_EQ(h.diskSize, kUnfinishedDiskMarker);
      EXPECT_EQ(file.size(), 688u);  // nothing of the bad track was written
      EXPECT_EQ(script.tracksRead.load(), 1);
      EXPECT_TRUE(CommandsOf(client, CMD_END).empty());
    }
  }
}

// The base the wire's length differences start from, written out here so that the
// input does not come from the decoder under test.
int WireLengthBase(int n) {
  constexpr int kBase[] = {128, 256, 512, 1024, 2048, 4096, 8192};
  return n >= 0 && n <= 6 ? kBase[n] : 256;
}

// A sector as the wire carries it, its data right behind the previous sector's.
SectorDescriptor WireSector(int n, int length, int previousN) {
  SectorDescriptor w;
  w.n = static_cast<uint8_t>(n - previousN);
  w.length = static_cast<uint16_t>(length - WireLengthBase(n));
  return w;
}

struct CutCase {
  const char* what;
  std::vector<int> sizeCodes;   // of the sectors, in order
  std::vector<int> lengths;     // data bytes the reply carries for each
  std::vector<uint8_t> status;  // stored
  int cutLines;                 // lines saying a sector was cut
};

TEST_F(ScriptedReceptionTest, SectorsCutShortByAFullReplyAreNotStoredAsGood) {
  // A full reply holds 16383 bytes: the count, the descriptors, then the data.
  const int full = kMaxPayload;
  const CutCase cases[] = {
      {"one 16 KiB sector", {7}, {full - 13}, {0xB0}, 1},
      {"an 8 KiB sector whole, the next one cut", {6, 7}, {8192, full - 25 - 8192}, {0x00, 0xB0}, 1},
      {"a sector that gets no data at all", {6, 6, 1}, {8192, full - 37 - 8192, 0}, {0x00, 0xB0, 0xB0}, 2},
      // Sizes of whole sectors cannot add up to a full reply: a short one goes first.
      {"a full reply whose last sector is whole", {7, 1}, {full - 25 - 256, 256}, {0x00, 0x00}, 0},
      {"a short sector in a reply that is not full", {7}, {4096}, {0x00}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(path_.c_str());
    log_.Clear();
    std::vector<SectorDescriptor> wire;
    Bytes data;
    for (size_t i = 0; i < c.sizeCodes.size(); ++i) {
      wire.push_back(WireSector(c.sizeCodes[i], c.lengths[i], i == 0 ? 1 : c.sizeCodes[i - 1]));
      data.insert(data.end(), static_cast<size_t>(c.lengths[i]), static_cast<uint8_t>(0x30 + i));
    }
    // Regular offsets: each sector's data right behind the previous one's.
    for (size_t i = 1; i < wire.size(); ++i)
      wire[i].offset = static_cast<uint16_t>(WireLengthBase(c.sizeCodes[i]) - c.lengths[i - 1]);
    DiskScript script;
    script.track0 = TrackReply(wire, data);
    ScriptedClient client(kInfo2HD, std::ref(script));
    ASSERT_TRUE(Receive(client, 0, 0)) << log_.Transcript();
    const Bytes file = ReadAll(path_);
    size_t at = 688;
    for (size_t i = 0; i < c.status.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_LE(at + 16, file.size());
      const SectorHeader h = SectorHeader::Unpack(file.data() + at);
      EXPECT_EQ(h.status, c.status[i]);
      EXPECT_EQ(h.dataSize, c.lengths[i]);  // what arrived is kept
      at += 16 + h.dataSize;
    }
    EXPECT_EQ(log_.Count("のデータが返信に収まらず"), c.cutLines) << log_.Transcript();
  }
}

TEST_F(ScriptedReceptionTest, SectorStatusesAndDeletedDataAreStoredAsTheControllerReported) {
  // Track 0: R1 ok, R2 deleted, R3 data CRC (kept), R4 ID CRC (dropped), R5 missing
  // address mark (dropped), R6 FM 128 bytes; data back to back, 256 bytes each.
  std::vector<SectorDescriptor> wire(6);
  wire[1].st2 = 0x40;                                      // deleted
  wire[2] = Desc(0, 0, 0, 0, 0, 0, 0, 0x40, 0x20, 0xE0);   // st2 0x20: data CRC
  wire[3] = Desc(0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0);         // st2 back to 0: ID CRC
  wire[4] = Desc(0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x01);      // st1 0, st2 0x01: MAM
  wire[5] = Desc(0, static_cast<uint16_t>(-128), 0, 0, 0, 0, 0xC0, 0xC0, 0, 0xFF);  // FM, ok
  Bytes data;
  for (int i = 0; i < 6; ++i) data.insert(data.end(), 256, static_cast<uint8_t>(0x10 + i));
  DiskScript script;
  script.track0 = TrackReply(wire, data);
  ScriptedClient client(kInfo2HD, std::ref(script));
  verboseOn = true;
  ASSERT_TRUE(Receive(client, 0, 0));
  verboseOn = false;

  struct Want {
    uint8_t r, deleted, status, density;
    uint16_t size;
    uint8_t fill;
  };
  const Want want[] = {
      {1, 0x00, 0x00, 0x00, 256, 0x10}, {2, 0x10, 0x00, 0x00, 256, 0x11}, {3, 0x00, 0xB0, 0x00, 256, 0x12},
      {4, 0x00, 0xA0, 0x00, 0, 0},      {5, 0x00, 0xF0, 0x00, 0, 0},      {6, 0x00, 0x00, 0x40, 128, 0x15},
  };
  const Bytes file = ReadAll(path_);
  const DiskHeader h = DiskHeader::Unpack(file.data());
  EXPECT_EQ(h.trackTable[0], 688u);
  EXPECT_EQ(h.trackTable[1], 0u);
  size_t at = 688;
  for (const auto& w : want) {
    SCOPED_TRACE(static_cast<int>(w.r));
    ASSERT_LE(at + 16, file.size());
    const SectorHeader s = SectorHeader::Unpack(file.data() + at);
    EXPECT_EQ(s.r, w.r);
    EXPECT_EQ(s.c, 0);
    EXPECT_EQ(s.h, 0);
    EXPECT_EQ(s.sectorCount, 6);
    EXPECT_EQ(s.deleted, w.deleted);
    EXPECT_EQ(s.status, w.status);
    EXPECT_EQ(s.density, w.density);
    EXPECT_EQ(s.dataSize, w.size);
    at += 16;
    ASSERT_LE(at + s.dataSize, file.size());
    for (size_t i = 0; i < s.dataSize; ++i) ASSERT_EQ(file[at + i], w.fill) << i;
    at += s.dataSize;
  }
  EXPECT_EQ(at, file.size());
  EXPECT_EQ(h.diskSize, file.size());
  const auto lines = log_.Lines();
  const auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has("Track   0:  6 sectors."));
  EXPECT_TRUE(has("MFM 00 00 01 01  00 0000 0100"));
  EXPECT_TRUE(has("MFM 00 00 03 01  40 0200 0100 err:DATA CRC"));
  EXPECT_TRUE(has("MFM 00 00 04 01  40 0300 0100 err:ID CRC"));
  EXPECT_TRUE(has("MFM 00 00 05 01  40 0400 0100 err:MAM"));
  EXPECT_TRUE(has("FM 00 00 06 01  00 0500 0080"));
}


// ---- reception against the virtual client ----

using test::BuiltDisk;
using test::BuiltSector;
using test::PatternTrack;

BuiltSector Sector(int t, uint8_t r, uint8_t n, uint8_t status = 0, uint8_t deleted = 0, uint8_t density = 0) {
  BuiltSector s;
  s.c = static_cast<uint8_t>(t / 2);
  s.h = static_cast<uint8_t>(t % 2);
  s.r = r;
  s.n = n;
  s.status = status;
  s.deleted = deleted;
  s.density = density;
  if (status != 0xA0 && status != 0xF0) s.data.assign(size_t{128} << n, static_cast<uint8_t>(r * 7 + t));
  return s;
}

// Tracks 0..count-1 as given by `make`, the rest of `tracks` unformatted.
BuiltDisk MakeDisk(uint8_t media, int tracks, int count, std::vector<BuiltSector> (*make)(int)) {
  BuiltDisk d;
  d.nameSjis = "SOURCE";
  d.media = media;
  d.tracks.resize(static_cast<size_t>(tracks));
  for (int t = 0; t < count; ++t) d.tracks[static_cast<size_t>(t)] = make(t);
  return d;
}

std::vector<BuiltSector> Regular2D(int t) { return PatternTrack(t, 16, 1); }
std::vector<BuiltSector> Errors2DD(int t) {
  if (t == 3) return {};  // an unformatted track among formatted ones
  if (t != 5) return PatternTrack(t, 9, 2);
  return {Sector(t, 1, 2), Sector(t, 2, 2, 0, 0x10), Sector(t, 3, 2, 0xB0), Sector(t, 4, 2, 0xA0),
          Sector(t, 5, 2, 0xF0), Sector(t, 6, 1, 0xB0, 0x10)};
}
std::vector<BuiltSector> Mixed2HD(int t) {
  if (t % 3 == 0) return PatternTrack(t, 26, 1);
  if (t % 3 == 1) return PatternTrack(t, 8, 3);
  return {Sector(t, 1, 3), Sector(t, 2, 1), Sector(t, 3, 0, 0, 0, 0x40), Sector(t, 9, 2), Sector(t, 0xF5, 1)};
}

class SimReceptionTest : public test::SimFixture {
 protected:
  void SetUp() override { ClearStop(); }
  void TearDown() override {
    ClearStop();
    SimFixture::TearDown();
  }

  // Receives the disk in drive 1 into `path` (appending), returns the result.
  bool ReceiveInto(const std::string& path, int type, bool fast = false) {
    PeerLink link;
    EXPECT_EQ(ConnectLink(link, 19200, fast), 0);
    FileIO file(path, FileIO::OpenAlways);
    EXPECT_TRUE(file.IsOpen());
    LocateDisk(file, 99999);
    return ReceiveDiskImage(link, 0, type, file);
  }

  RecordingReceiver log_;
};

struct DiskCase {
  const char* what;
  Bytes source;
  int type;
  bool fast;
  int tracks;
  const char* mediaLine;
};

// The received disk is the source disk except for its name.
void ExpectSameDisk(const Bytes& got, size_t at, const Bytes& source) {
  ASSERT_GE(got.size(), at + source.size());
  const DiskHeader g = DiskHeader::Unpack(got.data() + at);
  const DiskHeader s = DiskHeader::Unpack(source.data());
  EXPECT_EQ(g.diskSize, s.diskSize);
  EXPECT_EQ(g.mediaType, s.mediaType);
  EXPECT_EQ(g.trackTable, s.trackTable);
  EXPECT_TRUE(std::equal(source.begin() + 688, source.end(), got.begin() + static_cast<std::ptrdiff_t>(at) + 688));
}

TEST_F(SimReceptionTest, DisksArriveRecordForRecord) {
  const DiskCase cases[] = {
      {"2D sample disk", sim::VirtualClient::SampleDisk(), -1, false, 84, "ディスクの種類は 2D です."},
      {"2D regular, fast", test::BuildD88Disk(MakeDisk(0x00, 84, 84, Regular2D)), 0, true, 84,
       "ディスクの種類は 2D です."},
      {"2DD with errors, deleted data and a gap", test::BuildD88Disk(MakeDisk(0x10, 164, 12, Errors2DD)), -1, false,
       164, "ディスクの種類は 2DD です."},
      {"2HD mixed sizes", test::BuildD88Disk(MakeDisk(0x20, 164, 30, Mixed2HD)), 3, true, 164,
       "ディスクの種類は 2HD です."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    sim::SimOptions o;
    o.drives[0].disk = c.source;
    StartSim(o);
    const std::string path = test::WriteTempFile({}, "recv");
    ASSERT_TRUE(ReceiveInto(path, c.type, c.fast));
    const Bytes got = ReadAll(path);
    ASSERT_EQ(got.size(), c.source.size());
    ExpectSameDisk(got, 0, c.source);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data())), "made by pelko2");
    EXPECT_TRUE(log_.Contains(c.mediaLine));
    EXPECT_EQ(log_.Count("Track "), c.tracks);
    EXPECT_EQ(sim().stats().commandCodes.back(), CMD_END);
    std::remove(path.c_str());
  }
}

TEST_F(SimReceptionTest, DisksAppendAndAnUnfinishedOneIsReplacedWhole) {
  const Bytes small = test::BuildD88Disk(MakeDisk(0x00, 84, 2, Regular2D));
  const Bytes large = test::BuildD88Disk(MakeDisk(0x00, 84, 20, Regular2D));
  // An unfinished disk longer than the one that replaces it.
  Bytes unfinished = large;
  PutLe32(unfinished.data() + kDiskSizeOffset, kUnfinishedDiskMarker);
  struct Case {
    const char* what;
    Bytes before;
    size_t disksBefore;
  };
  const Case cases[] = {
      {"new file", {}, 0},
      {"after one disk", large, 1},
      {"after two disks", [&] { Bytes b = large; b.insert(b.end(), small.begin(), small.end()); return b; }(), 2},
      {"over a longer unfinished disk", [&] { Bytes b = large; b.insert(b.end(), unfinished.begin(), unfinished.end()); return b; }(), 1},
      {"over an unfinished disk alone", unfinished, 0},
  };
  sim::SimOptions o;
  o.drives[0].disk = small;
  StartSim(o);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = test::WriteTempFile(c.before, "append");
    ASSERT_TRUE(ReceiveInto(path, -1));
    const Bytes got = ReadAll(path);
    size_t at = 0;
    for (size_t i = 0; i < c.disksBefore; ++i) at += GetLe32(c.before.data() + at + kDiskSizeOffset);
    EXPECT_TRUE(std::equal(c.before.begin(), c.before.begin() + static_cast<std::ptrdiff_t>(at), got.begin()));
    EXPECT_EQ(got.size(), at + small.size());
    ExpectSameDisk(got, at, small);
    FileIO file(path, FileIO::ReadOnly);
    const DiskList list = ListDisks(file);
    EXPECT_EQ(list.disks.size(), c.disksBefore + 1);
    EXPECT_EQ(list.end, ChainEnd::EndOfFile);
    std::remove(path.c_str());
  }
}

struct FaultCase {
  const char* what;
  sim::Fault fault;
};

TEST_F(SimReceptionTest, LinkFaultsMidDiskLeaveTheMarkerAndEarlierDisksIntact) {
  const Bytes earlier = test::BuildD88Disk(MakeDisk(0x00, 84, 3, Regular2D));
  const Bytes source = test::BuildD88Disk(MakeDisk(0x00, 84, 40, Regular2D));
  const FaultCase cases[] = {
      {"corrupted character", {sim::FaultKind::CorruptChar, 20000}},
      {"refused command", {sim::FaultKind::RefuseCommand, 12, 0, 3}},
      {"hang-up", {sim::FaultKind::HangUp, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimOptions o;
    o.drives[0].disk = source;
    o.faults = {c.fault};
    StartSim(o);
    const std::string path = test::WriteTempFile(earlier, "fault");
    EXPECT_FALSE(ReceiveInto(path, -1));
    EXPECT_GE(sim().stats().faultsInjected, 1);
    const Bytes got = ReadAll(path);
    ASSERT_GE(got.size(), earlier.size() + 688);
    EXPECT_TRUE(std::equal(earlier.begin(), earlier.end(), got.begin()));
    EXPECT_EQ(GetLe32(got.data() + earlier.size() + kDiskSizeOffset), kUnfinishedDiskMarker);
    EXPECT_LT(got.size(), earlier.size() + source.size());
    for (uint8_t code : sim().stats().commandCodes) EXPECT_NE(code, CMD_END);
    FileIO file(path, FileIO::ReadOnly);
    EXPECT_EQ(ListDisks(file).disks.size(), 1u);
    std::remove(path.c_str());
  }
}

// Stops the job when a given text is logged, as Ctrl-C would.
class StopOnText : public RecordingReceiver {
 public:
  explicit StopOnText(std::string text) : text_(std::move(text)) {}
  void Deliver(LogKind kind, const std::string& text) override {
    RecordingReceiver::Deliver(kind, text);
    if (text == text_) RequestStop();
  }

 private:
  std::string text_;
};

TEST_F(SimReceptionTest, ASixteenKibiByteSectorArrivesMarkedAsCutShort) {
  // The client's reply has room for 16370 of its 16384 bytes.
  BuiltDisk d;
  d.tracks.resize(kTracks2D);
  BuiltSector big = Sector(0, 1, 7);
  d.tracks[0] = {big};
  sim::SimOptions o = test::SampleSimOptions();
  o.drives[0].disk = test::BuildD88Disk(d);
  StartSim(o);
  const std::string path = test::WriteTempFile({}, "cut");
  ASSERT_TRUE(ReceiveInto(path, -1));
  const Bytes got = ReadAll(path);
  std::remove(path.c_str());
  ASSERT_GE(got.size(), 688u + 16u);
  const SectorHeader h = SectorHeader::Unpack(got.data() + 688);
  EXPECT_EQ(h.n, 7);
  EXPECT_EQ(h.status, kStatusDataCrc);
  EXPECT_EQ(h.dataSize, kMaxPayload - 13);
  EXPECT_TRUE(log_.Contains("セクタ 01 のデータが返信に収まらず 16370 / 16384 バイトで切れています. データ CRC エラーとして記録します.\n"))
      << log_.Transcript();
}

TEST_F(SimReceptionTest, AStopMidDiskKeepsTheMarker) {
  StopOnText stopper("Track  10:");
  StartSim();
  const std::string path = test::WriteTempFile({}, "stop");
  EXPECT_FALSE(ReceiveInto(path, -1));
  EXPECT_TRUE(StopRequested());
  const Bytes got = ReadAll(path);
  ASSERT_GE(got.size(), 688u);
  EXPECT_EQ(GetLe32(got.data() + kDiskSizeOffset), kUnfinishedDiskMarker);
  EXPECT_FALSE(stopper.Contains("Track  11:"));
  std::remove(path.c_str());
}

}  // namespace
}  // namespace rz
