// SPDX-License-Identifier: MIT
// The client's own framing and reply blocks, checked against the line format and
// against the PC's block decoder.
#include <gtest/gtest.h>

#include <vector>

#include "link/block_decoder.h"
#include "sim/client_framing.h"
#include "sim/reply_blocks.h"

namespace rz::sim {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(SimFraming, EncodesTheWorkedPackets) {
  struct Case {
    uint8_t start;
    Bytes payload;
    Bytes line;
  };
  // Before packing, the bytes are sequence, length, payload and CRC, with the words low byte
  // first; each group of seven bits is sent as its value + 0x40. Sequence 1 starts with the groups
  // 0x00 and 0x40, sent as 0x40 and 0x80. The first two packets differ in the start character
  // alone, so the CRC does not cover it.
  const Case cases[] = {
      {'!', {0x01}, {'!', 0x40, 0x80, 0x40, 0x50, 0x40, 0x45, 0x59, 0x5C}},
      {'#', {0x01}, {'#', 0x40, 0x80, 0x40, 0x50, 0x40, 0x45, 0x59, 0x5C}},
      {'#', {0x00}, {'#', 0x40, 0x80, 0x40, 0x50, 0x40, 0x41, 0x9B, 0x4C}},
      {'#', {}, {'#', 0x40, 0x80, 0x40, 0x40, 0x43, 0x93, 0xA4}},
      {'#', {0x02, 0x06, 0x01, 0x0F, 0x01},
       {'#', 0x40, 0x80, 0x40, 0x90, 0x40, 0x48, 0x4C, 0x41, 0x47, 0x80, 0x78, 0x7D, 0xB0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "payload size " << c.payload.size());
    EXPECT_EQ(EncodePacket(c.start, 1, c.payload), c.line);
    PacketReader reader;
    ReceivedPacket p;
    PacketReader::Event last = PacketReader::Event::None;
    // Keeping just the last event shows that the packet completes on its final character and not
    // before.
    for (uint8_t b : c.line) last = reader.Feed(b, p);
    ASSERT_EQ(last, PacketReader::Event::Packet);
    EXPECT_EQ(p.start, c.start);
    EXPECT_EQ(p.sequence, 1);
    EXPECT_EQ(p.payload, c.payload);
  }
}

TEST(SimFraming, PacksSevenBitGroupsMostSignificantBitFirst) {
  // The 24 bits split into 0x52, 0x4F, 0x1F and a rest of three bits, padded with zeros to 0x70;
  // adding 0x40 gives the characters.
  EXPECT_EQ(PackSevenBit({0xA5, 0x3C, 0xFF}), (Bytes{0x92, 0x8F, 0x5F, 0xB0}));
  EXPECT_EQ(PackSevenBit(Bytes(7, 0x55)).size(), 8u);
  // 64 bits need ten groups, the last holding a single bit.
  EXPECT_EQ(PackSevenBit(Bytes(8, 0x55)).size(), 10u);
  // 0x29B1 is the well-known check value of the CRC-16 with polynomial 0x1021 and start value
  // 0xFFFF.
  EXPECT_EQ(LineCrc(reinterpret_cast<const uint8_t*>("123456789"), 9), 0x29B1);
}

// Feeds a byte stream and returns the events other than None, with the packets.
struct Outcome {
  std::vector<PacketReader::Event> events;
  std::vector<ReceivedPacket> packets;
};
Outcome FeedAll(const Bytes& stream) {
  Outcome o;
  PacketReader reader;
  ReceivedPacket p;
  for (uint8_t b : stream) {
    const PacketReader::Event e = reader.Feed(b, p);
    if (e == PacketReader::Event::None) continue;
    o.events.push_back(e);
    if (e == PacketReader::Event::Packet) o.packets.push_back(p);
  }
  return o;
}

TEST(SimFraming, DropsBadPacketsAndFindsTheNextOne) {
  const Bytes good = EncodePacket('!', 7, {0x05, 0x03, 0x01});
  Bytes flipped = good;
  flipped[4] ^= 0x01;  // still a packet character: only the CRC can tell
  // Ends in mid-packet, so the next start character finds it unfinished. Start characters lie
  // below 0x40 and cannot occur among the packed ones.
  Bytes cut(good.begin(), good.begin() + 6);
  Bytes outOfRange = good;
  outOfRange[3] = 0x0D;
  using E = PacketReader::Event;
  struct Case {
    const char* name;
    Bytes before;
    std::vector<E> events;
  };
  // Noise outside a packet gives no event. A broken packet gives one BadPacket, and what is left
  // of it is skipped silently up to the next start character.
  const Case cases[] = {
      {"noise", {0x0D, 0x0A, 0x30, 0xFF}, {E::Packet}},
      {"crc", flipped, {E::BadPacket, E::Packet}},
      {"cut by a start", cut, {E::BadPacket, E::Packet}},
      {"byte out of range", outOfRange, {E::BadPacket, E::Packet}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream = c.before;
    stream.insert(stream.end(), good.begin(), good.end());
    const Outcome o = FeedAll(stream);
    EXPECT_EQ(o.events, c.events);
    ASSERT_EQ(o.packets.size(), 1u);
    EXPECT_EQ(o.packets[0].sequence, 7);
    EXPECT_EQ(o.packets[0].payload, (Bytes{0x05, 0x03, 0x01}));
  }
}

TEST(SimFraming, TakesTheLowFourteenBitsOfTheLength) {
  // A payload of 2 bytes announced with the top two bits of the length set.
  Bytes bytes = {0x03, 0x00, 0x02, 0xC0, 0xAA, 0xBB};
  const uint16_t crc = LineCrc(bytes.data(), bytes.size());
  bytes.push_back(static_cast<uint8_t>(crc & 0xFF));
  bytes.push_back(static_cast<uint8_t>(crc >> 8));
  Bytes stream = {'#'};
  const Bytes chars = PackSevenBit(bytes);
  stream.insert(stream.end(), chars.begin(), chars.end());
  const Outcome o = FeedAll(stream);
  ASSERT_EQ(o.packets.size(), 1u);
  EXPECT_EQ(o.packets[0].payload, (Bytes{0xAA, 0xBB}));
}

Bytes Pattern(size_t n, int kind) {
  Bytes d(n);
  for (size_t i = 0; i < n; ++i) {
    switch (kind) {
      case 0: d[i] = 0xE5; break;                                        // one long run
      case 1: d[i] = static_cast<uint8_t>(i * 37 + 11); break;          // no runs
      case 2: d[i] = static_cast<uint8_t>((i / 3) & 1 ? 0x41 : 0x42); break;  // runs of exactly 3
      // Runs of 130 zeros, the longest one repeat item can hold, alternate with 70 changing bytes.
      default: d[i] = static_cast<uint8_t>(i % 200 < 130 ? 0 : i); break;     // mixed
    }
  }
  return d;
}

TEST(SimReplyBlocks, RunLengthAndStoredBlocksExpandToTheirInput) {
  // A literal item ends at 128 bytes and a repeat at 130, so the sizes lie on both sides of these
  // limits. 16383 is the most a 14-bit length can hold.
  const size_t sizes[] = {0, 1, 2, 3, 4, 127, 128, 129, 130, 131, 132, 133, 260, 4096, 16383};
  for (int kind = 0; kind < 4; ++kind) {
    for (size_t n : sizes) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " size " << n);
      const Bytes data = Pattern(n, kind);
      for (bool stored : {false, true}) {
        const Bytes block = stored ? EncodeStoredBlock(data) : EncodeRunLengthBlock(data);
        ASSERT_GE(block.size(), 2u);
        EXPECT_EQ(block[0] | ((block[1] & 0x3F) << 8), static_cast<int>(n));
        EXPECT_EQ(block[1] >> 6, stored ? kMethodStored : kMethodRunLength);
        // The eight extra bytes are preset to 0x77, so that a write just past the end shows.
        Bytes out(n + 8, 0x77);
        ASSERT_TRUE(DecodeBlock(out.data(), static_cast<int>(n), block.data(), static_cast<int>(block.size())));
        EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
        EXPECT_EQ(out[n], 0x77);
      }
    }
  }
}

TEST(SimReplyBlocks, RunLengthUsesLongRunsAndNeverRepeatsFewerThanThree) {
  // 130 equal bytes make one repeat item; 131 a repeat and a literal.
  EXPECT_EQ(EncodeRunLengthBlock(Bytes(130, 9)), (Bytes{0x82, 0x40, 0xFF, 9}));
  EXPECT_EQ(EncodeRunLengthBlock(Bytes(131, 9)), (Bytes{0x83, 0x40, 0xFF, 9, 0x00, 9}));
  // The pair stays inside the literal, since the shortest repeat is three.
  EXPECT_EQ(EncodeRunLengthBlock(Bytes{1, 1, 2}), (Bytes{0x03, 0x40, 0x02, 1, 1, 2}));
  EXPECT_EQ(EncodeRunLengthBlock(Bytes{1, 2, 2, 2}), (Bytes{0x04, 0x40, 0x00, 1, 0x80, 2}));
  // A literal run is cut at 128 bytes.
  const Bytes block = EncodeRunLengthBlock(Pattern(129, 1));
  ASSERT_EQ(block.size(), 2u + 1 + 128 + 1 + 1);
  EXPECT_EQ(block[2], 0x7F);
  EXPECT_EQ(block[2 + 129], 0x00);
}

}  // namespace
}  // namespace rz::sim
