// SPDX-License-Identifier: MIT
// The virtual floppy: track replies as the PC decodes them, and track-write payloads
// as a real floppy takes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/d88.h"
#include "jobs/sector_descriptors.h"
#include "sim/sim_disk.h"
#include "sim/virtual_client.h"

namespace rz::sim {
namespace {

using Bytes = std::vector<uint8_t>;

// What the PC makes of a track reply: the records it would store.
SimTrack DecodeReply(Bytes reply, int t) {
  SimTrack out;
  // The reply is taken by value because its descriptors are decoded in place:
  // DecodeSectorDescriptors turns the differences into absolute fields in the same bytes that
  // UnpackDescriptor reads below.
  const int n = reply[0];
  DecodeSectorDescriptors(reply.data() + 1, n, t);
  // Descriptor offsets count from the end of the table: with 16 sectors of 12 descriptor bytes,
  // from byte 193.
  const size_t dataStart = 1 + static_cast<size_t>(n) * kDescriptorSize;
  for (int i = 0; i < n; ++i) {
    const SectorDescriptor d = UnpackDescriptor(reply.data() + 1 + i * kDescriptorSize);
    SimSector s;
    s.c = d.c;
    s.h = d.h;
    s.r = d.r;
    s.n = d.n;
    // The density bit has opposite senses: 0x40 means MFM in a descriptor and FM in a record.
    s.density = static_cast<uint8_t>(d.density ^ 0x40);
    s.deleted = (d.st2 & 0x40) ? kDeletedMark : 0;
    size_t size = d.length;
    // ST1 and ST2 count as errors only when the top bits of ST0 are 01, abnormal termination. The
    // CRC bit of ST1 is set for both kinds of CRC error, so the data CRC case, which has the bit
    // in ST2 as well, must be tested first; taken for an ID error, it would lose its data.
    if ((d.st0 & 0xC0) == 0x40) {
      if ((d.st1 & 0x20) && (d.st2 & 0x20)) {
        s.status = kStatusDataCrc;
      } else if (d.st1 & 0x20) {
        s.status = kStatusIdCrc;
        size = 0;
      } else if (d.st2 & 0x01) {
        s.status = kStatusNoAddressMark;
        size = 0;
      }
    }
    EXPECT_LE(dataStart + d.offset + size, reply.size());
    s.data.assign(reply.begin() + static_cast<std::ptrdiff_t>(dataStart + d.offset),
                  reply.begin() + static_cast<std::ptrdiff_t>(dataStart + d.offset + size));
    out.push_back(std::move(s));
  }
  return out;
}

// The size check ends this helper before the loop can index past the shorter track. It does not
// end the calling test, which goes on to its next check.
void ExpectSameTrack(const SimTrack& got, const SimTrack& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "sector " << i);
    EXPECT_EQ(got[i].c, want[i].c);
    EXPECT_EQ(got[i].h, want[i].h);
    EXPECT_EQ(got[i].r, want[i].r);
    EXPECT_EQ(got[i].n, want[i].n);
    EXPECT_EQ(got[i].density, want[i].density);
    EXPECT_EQ(got[i].deleted, want[i].deleted);
    EXPECT_EQ(got[i].status, want[i].status);
    EXPECT_EQ(got[i].data, want[i].data);
  }
}

// Byte i holds fill + 3 * i modulo 256, so fill 1 gives 1, 4, 7 and so on, and sectors with
// different fills can be told apart. The size is independent of n, which lets a test build sectors
// that contradict their size code.
SimSector Sector(int c, int h, int r, int n, size_t size, uint8_t fill, uint8_t density = kDensityMfm) {
  SimSector s;
  s.c = static_cast<uint8_t>(c);
  s.h = static_cast<uint8_t>(h);
  s.r = static_cast<uint8_t>(r);
  s.n = static_cast<uint8_t>(n);
  s.density = density;
  s.data.resize(size);
  for (size_t i = 0; i < size; ++i) s.data[i] = static_cast<uint8_t>(fill + i * 3);
  return s;
}

TEST(SimDisk, SampleDiskTracksDecodeToTheirRecords) {
  SimDisk disk;
  const Bytes image = VirtualClient::SampleDisk();
  ASSERT_TRUE(disk.Load(image.data(), image.size()));
  EXPECT_EQ(disk.ToD88(), image);
  EXPECT_EQ(disk.mediaCode(), 0);
  EXPECT_EQ(VirtualClient::SampleDisk(), image);  // the same every time
  struct Case {
    int track;
    const char* what;
    size_t sectors;
  };
  // Tracks count both sides, t = 2 * C + H, so 79 is cylinder 39, side 1, and a disk of 40
  // cylinders ends there.
  const Case cases[] = {
      {0, "regular", 16}, {4, "deleted sector", 16}, {6, "CRC errors and missing mark", 16},
      {13, "mixed sizes", 6}, {15, "single density", 16}, {79, "last formatted", 16},
      {80, "unformatted", 0}, {163, "beyond a 2D disk", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SimTrack& want = disk.tracks[static_cast<size_t>(c.track)];
    ASSERT_EQ(want.size(), c.sectors);
    const Bytes reply = disk.TrackReply(c.track);
    ASSERT_LE(reply.size(), 16383u);
    ExpectSameTrack(DecodeReply(reply, c.track), want);
  }
  // A regular track sends every descriptor after the first as zeros.
  const Bytes regular = disk.TrackReply(0);
  // Bytes 13 to 192 hold descriptors 2 to 16.
  for (size_t i = 1 + kDescriptorSize; i < 1 + 16 * kDescriptorSize; ++i) ASSERT_EQ(regular[i], 0) << i;
  EXPECT_EQ(disk.TrackReply(80), Bytes{0});
  EXPECT_EQ(disk.TrackReply(-1), Bytes{0});
}

TEST(SimDisk, UnusualTracksDecodeToTheirRecords) {
  struct Case {
    const char* what;
    int track;
    SimTrack sectors;
  };
  std::vector<Case> cases;
  {
    SimTrack t;
    for (int r = 1; r <= 26; ++r) t.push_back(Sector(10, 1, r, 1, 256, static_cast<uint8_t>(r)));
    cases.push_back({"2HD 26 x 256", 21, t});
  }
  {
    SimTrack t;
    for (int r = 1; r <= 8; ++r) t.push_back(Sector(40, 0, r, 3, 1024, static_cast<uint8_t>(r)));
    cases.push_back({"8 x 1024", 80, t});
  }
  {
    // Foreign IDs, descending sector numbers, sizes that differ from their size code.
    SimTrack t;
    // On track 2 the regular IDs would have C 1 and H 0, so here most fields differ from the
    // prediction and some differences wrap around a byte. Size code 0 stands for 128 bytes but the
    // second sector has 700; code 7 stands for 16384 and the third has 300.
    t.push_back(Sector(0x50, 1, 0xF5, 2, 256, 1));
    t.push_back(Sector(0x4F, 0, 0x01, 0, 700, 2));
    t.push_back(Sector(0, 0, 0x00, 7, 300, 3));
    // A record with an ID error must be empty, since DecodeReply keeps no data for it. The data
    // CRC error below keeps its 256 bytes.
    t.push_back(Sector(0xFF, 0xFF, 0xFF, 0xFF, 0, 4, kDensityFm));
    t.back().status = kStatusIdCrc;
    t.push_back(Sector(1, 0, 9, 1, 256, 5));
    t.back().status = kStatusDataCrc;
    t.back().deleted = kDeletedMark;
    cases.push_back({"protected", 2, t});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimDisk disk = MakeBlankDisk(3, "X");
    disk.tracks[static_cast<size_t>(c.track)] = c.sectors;
    ExpectSameTrack(DecodeReply(disk.TrackReply(c.track), c.track), c.sectors);
    // And through a D88 round trip.
    SimDisk again;
    const Bytes image = disk.ToD88();
    ASSERT_TRUE(again.Load(image.data(), image.size()));
    ExpectSameTrack(again.tracks[static_cast<size_t>(c.track)], c.sectors);
  }
}

TEST(SimDisk, TrackReplyIsCutToItsLimitWithoutOverrun) {
  SimDisk disk = MakeBlankDisk(3, "");
  // Three sectors of 8192 bytes would need 1 + 36 + 24576 = 24613 bytes.
  for (int r = 1; r <= 3; ++r) disk.tracks[0].push_back(Sector(0, 0, r, 6, 8192, 0));
  const Bytes reply = disk.TrackReply(0);
  EXPECT_EQ(reply.size(), 16383u);
  const SimTrack got = DecodeReply(reply, 0);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].data.size(), 8192u);
  // What is left after the count, three descriptors and the first sector: 8154 bytes. The third
  // sector gets none but keeps its descriptor, so the count still says 3.
  EXPECT_EQ(got[1].data.size(), 16383u - 1 - 36 - 8192);
  EXPECT_EQ(got[2].data.size(), 0u);
}

// Payload builders in the layout the PC sends.
void PutFormat(Bytes& p, uint8_t density, int n, const SimTrack& ids, int gap3, uint8_t fill) {
  // Bit 0 marks a format record and 0x40 selects MFM, so an MFM format starts with 0x41. n sets
  // the slot size for the whole track, while the IDs carry size codes of their own, which may
  // differ.
  p.push_back(static_cast<uint8_t>(density | 0x01));
  p.push_back(static_cast<uint8_t>(n));
  p.push_back(static_cast<uint8_t>(ids.size()));
  p.push_back(static_cast<uint8_t>(gap3));
  p.push_back(fill);
  for (const SimSector& s : ids) p.insert(p.end(), {s.c, s.h, s.r, s.n});
}
void PutSector(Bytes& p, const SimSector& s) {
  // Kind 0x02 plus the flags: the record's density is flipped into the MFM flag, giving 0x42 for
  // an MFM sector and 0xC2 for a deleted one. The length further down goes low byte first, 1024 as
  // 0x00, 0x04.
  p.push_back(static_cast<uint8_t>(0x02 | (s.density ^ 0x40) | (s.deleted ? 0x80 : 0)));
  p.insert(p.end(), {s.c, s.h, s.r, s.n});
  p.push_back(static_cast<uint8_t>(s.data.size() & 0xFF));
  p.push_back(static_cast<uint8_t>(s.data.size() >> 8));
  p.insert(p.end(), s.data.begin(), s.data.end());
}
// An ID that just takes up a slot in the format, to be overrun later by the data of a longer
// sector. R 0xF0 keeps it distinct from the real sectors of these cases.
SimSector Filler(int c, int h, int n) { return Sector(c, h, 0xF0, n, 0, 0); }

// The descriptors the client puts on the line, written out by hand: each field a
// difference to the sector before (to C = t / 2, H = t % 2, N = 1, MFM at first),
// R as the shortfall from the previous R + 1, the length beyond 128 << N, the offset
// as the shortfall from the previous offset + 128 << N.
struct DescriptorCase {
  const char* name;
  int track;
  SimTrack sectors;
  Bytes descriptors;  // 12 bytes a sector
};

// The deleted mark is overwritten too, so one set earlier is lost unless it is passed again.
SimSector WithStatus(SimSector s, uint8_t status, uint8_t deleted = 0) {
  s.status = status;
  s.deleted = deleted;
  return s;
}

// The bytes run R, length, offset, C, H, N, density, ST0, ST1, ST2, with length and offset as
// words, low byte first: 100 - 512 = -412 = 0xFE64 is sent as 0x64, 0xFE. The 128 << N in an
// offset belongs to the sector itself, not to the one before: 512 for the third sector, 128 for
// the fourth.
std::vector<DescriptorCase> DescriptorCases() {
  return {
      {"RegularSectorsAreAllZeros", 3,
       {Sector(1, 1, 1, 1, 256, 0), Sector(1, 1, 2, 1, 256, 0)},
       Bytes(24, 0x00)},
      {"ShortFmSectorThenDataCrcError", 3,
       {Sector(1, 1, 1, 1, 256, 0), Sector(1, 1, 2, 1, 256, 0), Sector(1, 1, 9, 2, 100, 0, kDensityFm),
        WithStatus(Sector(1, 1, 10, 0, 128, 0), kStatusDataCrc)},
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        // R 2 + 1 - 9, length 100 - 512, offset 256 + 512 - 512, N +1, FM 0x00 - 0x40.
        0xFA, 0x64, 0xFE, 0x00, 0x01, 0x00, 0x00, 0x01, 0xC0, 0x00, 0x00, 0x00,
        // Offset 512 + 128 - 612, N 0 - 2, MFM back, ST0/1/2 of a data CRC error.
        0x00, 0x00, 0x00, 0x1C, 0x00, 0x00, 0x00, 0xFE, 0x40, 0x40, 0x20, 0x20}},
      {"DeletedSectorOfAnotherCylinder", 0,
       {WithStatus(Sector(2, 1, 5, 0, 128, 0), kStatusOk, kDeletedMark)},
       {0xFC, 0x00, 0x00, 0x00, 0x00, 0x02, 0x01, 0xFF, 0x00, 0x00, 0x00, 0x40}},
  };
}

class SimDescriptors : public ::testing::TestWithParam<DescriptorCase> {};

// Compares the raw bytes without the decoder, so an error shared by encoder and decoder cannot
// cancel out.
TEST_P(SimDescriptors, AreTheClientsDifferences) {
  const DescriptorCase& c = GetParam();
  SimDisk disk;
  disk.tracks[static_cast<size_t>(c.track)] = c.sectors;
  const Bytes reply = disk.TrackReply(c.track);
  ASSERT_GE(reply.size(), 1 + c.descriptors.size());
  EXPECT_EQ(reply[0], c.sectors.size());
  EXPECT_EQ(Bytes(reply.begin() + 1, reply.begin() + 1 + static_cast<std::ptrdiff_t>(c.descriptors.size())),
            c.descriptors);
}

// The case names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, SimDescriptors, ::testing::ValuesIn(DescriptorCases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(SimDisk, TrackWritesFormatAndFillTheTrack) {
  struct Case {
    const char* what;
    uint8_t density;   // flag: 0x40 MFM
    int n, gap3;
    uint8_t fill;
    SimTrack ids;      // format record IDs
    SimTrack writes;   // sector-write records
    SimTrack expect;   // the track read back
  };
  std::vector<Case> cases;
  {
    SimTrack t;
    for (int r = 1; r <= 16; ++r) t.push_back(Sector(3, 1, r, 1, 256, static_cast<uint8_t>(r)));
    SimTrack deleted = t;
    deleted[4].deleted = kDeletedMark;
    cases.push_back({"uniform", 0x40, 1, 0x37, 0x00, t, t, t});
    cases.push_back({"deleted", 0x40, 1, 0x37, 0x00, t, deleted, deleted});
    // A sector not written (an error sector of the image) keeps the fill data.
    SimTrack partial(t.begin(), t.end());
    // Index 6 is R 7: its slot is formatted, but no data record follows for it.
    partial.erase(partial.begin() + 6);
    SimTrack expect = t;
    expect[6].data.assign(256, 0x00);
    cases.push_back({"unwritten slot", 0x40, 1, 0x37, 0x00, t, partial, expect});
  }
  {
    // 256, 1024, 256, 256 in 512-byte slots: the long sector covers its filler.
    const SimTrack s = {Sector(0, 0, 1, 1, 256, 1), Sector(0, 0, 2, 3, 1024, 2), Sector(0, 0, 3, 1, 256, 3),
                        Sector(0, 0, 4, 1, 256, 4)};
    // Five IDs are formatted and four are read back: the 1024 bytes of R 2 run over the filler's
    // slot and wipe out its ID.
    cases.push_back({"mixed MFM", 0x40, 2, 255, 0x4E, {s[0], s[1], Filler(0, 0, 2), s[2], s[3]}, s, s});
    SimTrack fm = s;
    for (SimSector& x : fm) x.density = kDensityFm;
    // The slots are 128 bytes here, so the long sector needs three fillers to run over.
    cases.push_back({"mixed FM", 0x00, 0, 103, 0x4E,
                     {fm[0], fm[1], Filler(0, 0, 0), Filler(0, 0, 0), Filler(0, 0, 0), fm[2], fm[3]}, fm, fm});
  }
  {
    SimTrack s, ids;
    // In 128-byte slots each 256-byte sector swallows the filler after it. The large sector comes
    // last, where no ID follows that it could destroy. 19 IDs are formatted and 10 remain.
    for (int r = 1; r <= 9; ++r) {
      s.push_back(Sector(1, 0, r, 1, 256, static_cast<uint8_t>(r)));
      ids.push_back(s.back());
      ids.push_back(Filler(1, 0, 0));
    }
    s.push_back(Sector(1, 0, 10, 3, 1024, 10));
    ids.push_back(s.back());
    cases.push_back({"nine small and one large", 0x40, 0, 79, 0x4E, ids, s, s});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimDisk disk = MakeBlankDisk(0, "");
    Bytes payload;
    PutFormat(payload, c.density, c.n, c.ids, c.gap3, c.fill);
    for (const SimSector& w : c.writes) PutSector(payload, w);
    payload.push_back(0x00);
    ASSERT_EQ(disk.ApplyTrackWrite(5, payload), kWriteDone);
    ExpectSameTrack(disk.tracks[5], c.expect);
    ExpectSameTrack(DecodeReply(disk.TrackReply(5), 5), c.expect);
  }
}

TEST(SimDisk, UnformattedPayloadClearsTheTrackAndBadPayloadsChangeNothing) {
  SimDisk disk = MakeSampleDisk();
  // If the track were empty from the start, the clearing below would prove nothing.
  ASSERT_FALSE(disk.tracks[7].empty());
  // A format header for one sector of size code 6, with the end byte where its four ID bytes would
  // stand. It is accepted and leaves no sector on the track.
  ASSERT_EQ(disk.ApplyTrackWrite(7, Bytes{0x41, 0x06, 0x01, 0x06, 0x4E, 0x00}), kWriteDone);
  EXPECT_TRUE(disk.tracks[7].empty());
  EXPECT_EQ(disk.TrackReply(7), Bytes{0});

  const SimTrack before = disk.tracks[8];
  // The last payload announces 0x0100 = 256 data bytes and brings one.
  const Bytes bad[] = {
      {0x03},                                      // no such record kind
      {0x41, 0x01},                                // format record cut short
      {0x42, 0, 0, 1, 1, 0x00, 0x01, 0xAA},        // sector data cut short
  };
  for (const Bytes& p : bad) {
    EXPECT_EQ(disk.ApplyTrackWrite(8, p), kWriteMalformed);
    ExpectSameTrack(disk.tracks[8], before);
  }
  EXPECT_EQ(disk.ApplyTrackWrite(164, Bytes{0x00}), kWriteMalformed);
  // A sector whose ID is not on the track is lost, as on a real floppy.
  Bytes p;
  PutFormat(p, 0x40, 1, {Sector(4, 0, 1, 1, 0, 0)}, 0x37, 0xE5);
  PutSector(p, Sector(4, 0, 2, 1, 256, 9));
  p.push_back(0);
  ASSERT_EQ(disk.ApplyTrackWrite(8, p), kWriteDone);
  ASSERT_EQ(disk.tracks[8].size(), 1u);
  // R 1 keeps 256 fill bytes, as its size code 1 says, though its ID was built from a sector
  // without data.
  EXPECT_EQ(disk.tracks[8][0].data, Bytes(256, 0xE5));
}

}  // namespace
}  // namespace rz::sim
