// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "log/log_bridge.h"
#include "link/crc16.h"
#include "link/peer_link.h"
#include "support/client_packets.h"
#include "support/pty_pair.h"
#include "support/recording_receiver.h"

namespace rz {
namespace {

using linktest::Ack;
using linktest::Bytes;
using linktest::LinePacket;
using linktest::LinePacketOptions;
using linktest::ParseLinePacket;
using linktest::PtyPair;

// Must stay the first test of this program: it sees the table before any PeerLink.
TEST(CrcTableTest, BuiltByTheFirstPeerLink) {
  if (CrcTable()[0] == 123) {
    for (int i = 1; i < 256; ++i) ASSERT_EQ(CrcTable()[i], 0) << i;
    PeerLink link;
  }
  EXPECT_EQ(CrcTable()[0], 0x0000);
  EXPECT_EQ(CrcTable()[1], 0x1021);
  EXPECT_EQ(CrcTable()[255], 0x1EF0);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(CrcTable()[i], linktest::BitwiseCrc({static_cast<uint8_t>(i)}, 0x0000)) << i;
  }
}

TEST(CrcTableTest, CheckValuesAgreeWithABitwiseCrc) {
  PeerLink link;  // builds the table
  const std::string check = "123456789";
  EXPECT_EQ(Crc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0x29B1);
  EXPECT_EQ(linktest::BitwiseCrc(Bytes(check.begin(), check.end())), 0x29B1);
  const std::vector<Bytes> cases = {{}, {0x00}, {0xFF}, {0x01, 0x00, 0x01, 0x00, 0x01}, {0xA5, 0x3C, 0xFF, 0x00, 0x80}};
  for (const auto& bytes : cases) {
    EXPECT_EQ(Crc16(bytes.data(), bytes.size()), linktest::BitwiseCrc(bytes)) << bytes.size();
  }
}

// A PeerLink on the slave side of a pseudo-terminal; the test is the client.
class FramingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearStop();
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(link.port.Open(1, 19200, pty.slavePath()), 0);
    link.baseRate = 19200;
    link.port.SetReadTimeout(kShortConstant);
  }
  void TearDown() override { ClearStop(); }

  // Everything the PC wrote so far.
  Bytes Written() { return pty.Drain(50); }

  static constexpr int kShortConstant = 100;
  PtyPair pty;
  PeerLink link;
};

struct PackCase {
  const char* name;
  Bytes bytes;
  Bytes line;  // empty: only the count matters
  size_t count;
};

TEST_F(FramingTest, PackerWritesSevenBitCharactersMostSignificantFirst) {
  const PackCase cases[] = {
      {"example", {0xA5, 0x3C, 0xFF}, {0x92, 0x8F, 0x5F, 0xB0}, 4},
      {"seven bytes, no filler", {1, 2, 3, 4, 5, 6, 7}, {}, 8},
      {"eight bytes", {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0}, {}, 10},
      {"one byte", {0x80}, {0x80, 0x40}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    link.bitCount = 0;
    link.bitAccumulator = 0;
    for (uint8_t b : c.bytes) link.PutPacketByte(b, false);
    link.FlushBits();
    const Bytes line = Written();
    EXPECT_EQ(line.size(), c.count);
    if (!c.line.empty()) {
      EXPECT_EQ(line, c.line);
    }
    EXPECT_EQ(line, linktest::PackChars(c.bytes));
  }
}

TEST_F(FramingTest, UnpackerReadsWhatThePackerWrote) {
  const Bytes cases[] = {{0xA5, 0x3C, 0xFF}, {1, 2, 3, 4, 5, 6, 7}, {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0x7F, 0x80}};
  for (const auto& bytes : cases) {
    ASSERT_TRUE(pty.Send(linktest::PackChars(bytes)));
    link.bitCount = 0;
    link.bitAccumulator = 0;
    link.crc = kCrcPreset;
    Bytes got;
    for (size_t i = 0; i < bytes.size(); ++i) got.push_back(link.GetPacketByte(true));
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(link.crc, linktest::BitwiseCrc(bytes));
    // The zero-filled last character has been read as well: nothing is left over.
    uint8_t rest = 0;
    EXPECT_EQ(link.port.Read(&rest, 1), 1);
  }
}

struct WorkedPacket {
  const char* name;
  bool command;
  Bytes payload;
  Bytes line;
};

const WorkedPacket kWorkedPackets[] = {
    {"hello command", true, {0x01}, {0x21, 0x40, 0x80, 0x40, 0x50, 0x40, 0x45, 0x59, 0x5C}},
    {"data 01", false, {0x01}, {0x23, 0x40, 0x80, 0x40, 0x50, 0x40, 0x45, 0x59, 0x5C}},
    {"data 00", false, {0x00}, {0x23, 0x40, 0x80, 0x40, 0x50, 0x40, 0x41, 0x9B, 0x4C}},
    {"data, no payload", false, {}, {0x23, 0x40, 0x80, 0x40, 0x40, 0x43, 0x93, 0xA4}},
    {"client info", false, {0x02, 0x06, 0x01, 0x0F, 0x01},
     {0x23, 0x40, 0x80, 0x40, 0x90, 0x40, 0x48, 0x4C, 0x41, 0x47, 0x80, 0x78, 0x7D, 0xB0}},
};

TEST_F(FramingTest, WorkedPacketsGoOutAsShown) {
  for (const auto& c : kWorkedPackets) {
    SCOPED_TRACE(c.name);
    // The client's own encoder agrees with the table too.
    EXPECT_EQ(LinePacket(c.command ? '!' : '#', 1, c.payload), c.line);
    link.sequence = c.command ? 0 : 1;
    if (c.command) {
      ASSERT_TRUE(pty.Send(Ack(1)));
    }
    EXPECT_EQ(link.SendPacket(c.payload.data(), static_cast<int>(c.payload.size()), c.command, false), kLinkOk);
    EXPECT_EQ(link.sequence, 1);
    EXPECT_EQ(Written(), c.line);
  }
}

TEST_F(FramingTest, WorkedDataPacketsAreReceivedAsShown) {
  for (const auto& c : kWorkedPackets) {
    if (c.command) continue;
    SCOPED_TRACE(c.name);
    link.sequence = 1;
    ASSERT_TRUE(pty.Send(c.line));
    Bytes buffer(8, 0xEE);
    EXPECT_EQ(link.ReceivePacket(buffer.data(), 8, false), kLinkOk);
    Bytes expected = c.payload;
    expected.resize(8, 0xEE);
    EXPECT_EQ(buffer, expected);
    EXPECT_EQ(link.lastReceivedLength, static_cast<int>(c.payload.size()));
  }
}

TEST_F(FramingTest, BlockPacketGoesOutBehindDollar) {
  link.sequence = 7;
  const Bytes block = {0x03, 0x80, 0x11, 0x22, 0x33, 0x44};
  EXPECT_EQ(link.SendPacket(block.data(), static_cast<int>(block.size()), false, true), kLinkOk);
  const auto seen = ParseLinePacket(Written());
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->start, '$');
  EXPECT_EQ(seen->sequence, 7);
  EXPECT_EQ(seen->payload, block);
  EXPECT_TRUE(seen->crcOk);
}

TEST_F(FramingTest, LargestPayloadTravelsBothWays) {
  Bytes payload(kMaxPayload);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  link.sequence = 3;
  std::thread client([&] {
    const Bytes line = pty.Receive(linktest::LineSize(payload.size()));
    const auto seen = ParseLinePacket(line);
    if (seen && seen->crcOk && seen->payload == payload) pty.Send(LinePacket('#', 3, payload));
  });
  EXPECT_EQ(link.SendPacket(payload.data(), static_cast<int>(payload.size()), false, false), kLinkOk);
  link.port.SetReadTimeout(10000);
  Bytes buffer(kMaxPayload);
  EXPECT_EQ(link.ReceivePacket(buffer.data(), kMaxPayload, false), kLinkOk);
  client.join();
  EXPECT_EQ(buffer, payload);
  EXPECT_EQ(link.SendPacket(payload.data(), kMaxPayload + 1, false, false), kLinkProtocolError);
}

struct ReceiveCase {
  const char* name;
  Bytes line;
  int capacity;
  int code;
  Bytes buffer;  // the 12-byte buffer afterwards (filled with EE before)
  int lastLength;
};

Bytes Filled(Bytes head) {
  head.resize(12, 0xEE);
  return head;
}

TEST_F(FramingTest, ReceivesDataPacketsAndRejectsBadOnes) {
  const Bytes ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  Bytes cut = LinePacket('#', 6, ten);
  cut.resize(9);
  Bytes badChar = LinePacket('#', 6, ten);
  badChar[7] = 0x0D;
  const ReceiveCase cases[] = {
      {"capacity cut, rest checked", LinePacket('#', 6, ten), 4, kLinkOk, Filled({0, 1, 2, 3}), 10},
      {"capacity cut, bad crc", LinePacket('#', 6, ten, {.badCrc = true}), 4, kLinkCrcMismatch, Filled({0, 1, 2, 3}), 0},
      {"capacity 0", LinePacket('#', 6, ten), 0, kLinkOk, Filled({}), 10},
      {"percent like hash", LinePacket('%', 6, {9, 8, 7}), 12, kLinkOk, Filled({9, 8, 7}), 3},
      {"top length bits ignored", LinePacket('#', 6, {5, 6, 7}, {.lengthField = 0xC003}), 12, kLinkOk,
       Filled({5, 6, 7}), 3},
      {"junk before the start", [&] {
         Bytes b = {0x00, 0x0D, 0x0A, '!', 0xFF};
         b.resize(700, 'x');
         for (uint8_t c : LinePacket('#', 6, {1})) b.push_back(c);
         return b;
       }(), 12, kLinkOk, Filled({1}), 1},
      {"wrong sequence", LinePacket('#', 5, {1}), 12, kLinkProtocolError, Filled({}), 0},
      {"byte outside the wire range", badChar, 12, kLinkProtocolError, Filled({0}), 0},
      {"line goes quiet inside", cut, 12, kLinkLineFailure, Filled({0, 1, 2}), 0},
      {"crc mismatch", LinePacket('#', 6, {1, 2}, {.badCrc = true}), 12, kLinkCrcMismatch, Filled({1, 2}), 0},
      {"nothing at all", {}, 12, kLinkLineFailure, Filled({}), 0},
      {"stored block", LinePacket('$', 6, {0x05, 0x00, 'H', 'E', 'L', 'L', 'O', 0x12, 0x34}), 12, kLinkOk,
       Filled({'H', 'E', 'L', 'L', 'O'}), 5},
      {"run-length block", LinePacket('$', 6, {0x09, 0x40, 0x83, 0x41, 0x02, 0x42, 0x43, 0x44}), 12, kLinkOk,
       Filled({0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x42, 0x43, 0x44}), 9},
      {"run-length block cut to capacity", LinePacket('$', 6, {0x09, 0x40, 0x83, 0x41, 0x02, 0x42, 0x43, 0x44}), 4,
       kLinkOk, Filled({0x41, 0x41, 0x41, 0x41}), 9},
      {"LZ block refused", LinePacket('$', 6, {0x10, 0x80, 0x00}), 12, kLinkBlockRejected, Filled({}), 0},
      {"short run-length body", LinePacket('$', 6, {0x09, 0x40, 0x83, 0x41, 0x02, 0x42}), 12, kLinkBlockRejected,
       Filled({}), 0},
      {"block without header", LinePacket('$', 6, {0x09}), 12, kLinkBlockRejected, Filled({}), 0},
  };
  test::RecordingReceiver log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    link.sequence = 6;
    link.pushedBack = -1;
    ASSERT_TRUE(pty.Send(c.line));
    Bytes buffer(12, 0xEE);
    EXPECT_EQ(link.ReceivePacket(buffer.data(), c.capacity, false), c.code);
    EXPECT_EQ(buffer, c.buffer);
    EXPECT_EQ(link.lastReceivedLength, c.lastLength);
    // Whatever happened, the next packet is received whole.
    link.pushedBack = -1;
    pty.Drain(20);
    link.port.SetLineRate(19200);  // drops the unread rest of a rejected packet
    ASSERT_TRUE(pty.Send(LinePacket('#', 6, {0x5A})));
    Bytes next(1);
    EXPECT_EQ(link.ReceivePacket(next.data(), 1, false), kLinkOk);
    EXPECT_EQ(next[0], 0x5A);
  }
  // The decoder's one message, for the LZ block only, whatever the verbose setting.
  EXPECT_EQ(log.Count("unsupported-compression method"), 1);
}

TEST_F(FramingTest, RestOfAPacketWithTheWrongSequenceIsSkippedByTheNextHunt) {
  link.sequence = 6;
  Bytes line = LinePacket('#', 5, {1, 2, 3, 4, 5, 6, 7, 8});
  const Bytes good = LinePacket('%', 6, {0x42});
  line.insert(line.end(), good.begin(), good.end());
  ASSERT_TRUE(pty.Send(line));
  uint8_t b = 0;
  EXPECT_EQ(link.ReceivePacket(&b, 1, false), kLinkProtocolError);
  EXPECT_EQ(link.ReceivePacket(&b, 1, false), kLinkOk);
  EXPECT_EQ(b, 0x42);
}

TEST_F(FramingTest, StartCharacterInsideAPacketStartsTheNextReception) {
  link.sequence = 6;
  Bytes line = LinePacket('#', 6, {1, 2, 3, 4, 5, 6, 7, 8});
  line.resize(6);
  const Bytes next = LinePacket('#', 6, {0x99, 0x98});
  line.insert(line.end(), next.begin(), next.end());
  ASSERT_TRUE(pty.Send(line));
  Bytes buffer(2, 0);
  EXPECT_EQ(link.ReceivePacket(buffer.data(), 2, false), kLinkProtocolError);
  EXPECT_EQ(link.pushedBack, '#');
  EXPECT_EQ(link.ReceivePacket(buffer.data(), 2, false), kLinkOk);
  EXPECT_EQ(buffer, (Bytes{0x99, 0x98}));
  EXPECT_EQ(link.pushedBack, -1);
}

TEST_F(FramingTest, ThreeQuietReadsBeforeAStartGiveLineFailure) {
  const auto begin = std::chrono::steady_clock::now();
  uint8_t b = 0;
  EXPECT_EQ(link.ReceivePacket(&b, 1, false), kLinkLineFailure);
  const auto elapsed = std::chrono::steady_clock::now() - begin;
  EXPECT_GE(elapsed, std::chrono::milliseconds(3 * (kShortConstant + 2)));
}

struct CommandCase {
  const char* name;
  std::vector<Bytes> replies;  // what the client sends back, per attempt (pre-queued)
  int code;
};

TEST_F(FramingTest, CommandsAreTriedThreeTimes) {
  const uint16_t s = 40;
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const CommandCase cases[] = {
      {"accepted at once", {Ack(s + 1)}, kLinkOk},
      {"refused three times", {join({Ack(s + 1, false), Ack(s + 2, false), Ack(s + 3, false)})}, kLinkProtocolError},
      {"refused twice, then accepted", {join({Ack(s + 1, false), Ack(s + 2, false), Ack(s + 3)})}, kLinkOk},
      {"no acknowledgement", {}, kLinkLineFailure},
      // A lost acknowledgement leaves the result as the attempt before made it.
      {"refused once, then silence", {Ack(s + 1, false)}, kLinkProtocolError},
      {"acknowledged with the old number", {join({Ack(s), Ack(s), Ack(s)})}, kLinkLineFailure},
      {"acknowledgement with a bad crc", {LinePacket('#', s + 1, {1}, {.badCrc = true})}, kLinkLineFailure},
      // An acknowledgement without payload counts as a refusal.
      {"empty acknowledgements", {join({LinePacket('#', s + 1, {}), LinePacket('#', s + 2, {}),
                                        LinePacket('#', s + 3, {})})}, kLinkProtocolError},
      {"empty, then accepted", {join({LinePacket('#', s + 1, {}), Ack(s + 2)})}, kLinkOk},
      {"accepted by any nonzero byte", {LinePacket('#', s + 1, {0x80, 0x00})}, kLinkOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    link.sequence = s;
    link.port.SetLineRate(19200);  // nothing left from the case before
    pty.Drain(20);
    for (const auto& r : c.replies) ASSERT_TRUE(pty.Send(r));
    const Bytes command = {0x07, 0x03, 0x01};
    EXPECT_EQ(link.SendPacket(command.data(), 3, true, false), c.code);
    // Every attempt is the whole command again, one sequence number higher.
    const Bytes line = Written();
    size_t offset = 0;
    uint16_t expected = s + 1;
    while (offset < line.size()) {
      const auto seen = ParseLinePacket(line, offset);
      ASSERT_TRUE(seen);
      EXPECT_EQ(seen->start, '!');
      EXPECT_EQ(seen->sequence, expected++);
      EXPECT_EQ(seen->payload, command);
      EXPECT_TRUE(seen->crcOk);
      offset += seen->lineSize;
    }
    EXPECT_EQ(link.sequence, expected - 1);
    if (c.code != kLinkOk) {
      EXPECT_EQ(link.sequence, s + 3);
    }
  }
}

TEST_F(FramingTest, SequenceNumberWrapsAround) {
  link.sequence = 0xFFFF;
  ASSERT_TRUE(pty.Send(Ack(0)));
  const uint8_t end = CMD_END;
  EXPECT_EQ(link.SendPacket(&end, 1, true, false), kLinkOk);
  EXPECT_EQ(link.sequence, 0);
}

TEST_F(FramingTest, StalledLineFailsEveryAttempt) {
  // The client holds our output with XOFF: no attempt can finish in time.
  ASSERT_TRUE(pty.Send({0x13}));
  ASSERT_TRUE(pty.WaitSlaveOutputStopped());
  const Bytes data(100, 0x55);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(link.SendPacket(data.data(), 100, false, false), kLinkLineFailure);
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(3 * 2000));
  ASSERT_TRUE(pty.Send({0x11}));
}

// The client answers only once the line runs at `rate`.
std::thread AnswerAtRate(PtyPair& pty, int rate, const Bytes& line) {
  return std::thread([&pty, rate, line] {
    if (pty.WaitForRate(rate)) pty.Send(line);
  });
}

TEST_F(FramingTest, FastReceptionRunsAtTwiceTheBaseRateAndComesBack) {
  struct FastCase {
    const char* name;
    Bytes line;
    int code;
  };
  const FastCase cases[] = {
      {"received", LinePacket('#', 6, {1, 2, 3}), kLinkOk},
      {"crc mismatch", LinePacket('#', 6, {1, 2, 3}, {.badCrc = true}), kLinkCrcMismatch},
      {"nothing arrives", {}, kLinkLineFailure},
      {"block rejected", LinePacket('$', 6, {0x03, 0xC0, 0x00}), kLinkBlockRejected},
  };
  test::RecordingReceiver log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    link.sequence = 6;
    // A pushed-back start is dropped by a fast reception: the line was switched.
    link.pushedBack = '#';
    std::thread client = AnswerAtRate(pty, 38400, c.line);
    Bytes buffer(3, 0);
    EXPECT_EQ(link.ReceivePacket(buffer.data(), 3, true), c.code);
    client.join();
    EXPECT_EQ(link.port.rate(), 19200);
    EXPECT_EQ(pty.SlaveRate(), 19200);
    if (c.code == kLinkOk) {
      EXPECT_EQ(buffer, (Bytes{1, 2, 3}));
    }
  }
}

TEST_F(FramingTest, StopRequestEndsSendingAndReceiving) {
  RequestStop();
  uint8_t b = 1;
  EXPECT_EQ(link.SendPacket(&b, 1, true, false), kLinkStopped);
  EXPECT_EQ(link.ReceivePacket(&b, 1, false), kLinkStopped);
  EXPECT_TRUE(Written().empty());
  ClearStop();

  // A stop while waiting for a reply ends the wait; the long time constant would
  // otherwise make this a line failure after half a minute.
  link.port.SetReadTimeout(10000);
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    RequestStop();
  });
  EXPECT_EQ(link.ReceivePacket(&b, 1, false), kLinkStopped);
  stopper.join();
  ClearStop();
  std::thread stopper2([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    RequestStop();
  });
  link.sequence = 1;
  EXPECT_EQ(link.SendPacket(&b, 1, true, false), kLinkStopped);
  stopper2.join();
  EXPECT_EQ(link.sequence, 2);  // no further attempt after the stop
}

}  // namespace
}  // namespace rz
