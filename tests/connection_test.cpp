// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "log/log_bridge.h"
#include "link/peer_link.h"
#include "support/client_packets.h"
#include "support/pty_pair.h"
#include "support/recording_receiver.h"

namespace rz {
namespace {

using linktest::Ack;
using linktest::Bytes;
using linktest::LinePacket;
using linktest::ParseLinePacket;
using linktest::PtyPair;
using Lines = std::vector<std::string>;

const std::string kVersionMessage = "88 側のバージョンが一致しません.";

struct ClientScript {
  Bytes reply;           // the ClientInfo bytes sent after the acknowledgement
  int refusals = 0;      // hello commands refused before one is accepted
  bool badCrc = false;   // the reply arrives damaged
};

// Plays the client's part of the handshake on the master side.
std::thread RunClient(PtyPair& pty, ClientScript script) {
  return std::thread([&pty, script]() mutable {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const Bytes line = pty.Receive(linktest::LineSize(1));
      const auto hello = ParseLinePacket(line);
      if (!hello || hello->start != '!' || hello->payload != Bytes{CMD_HELLO}) return;
      if (script.refusals > 0) {
        --script.refusals;
        pty.Send(Ack(hello->sequence, false));
        continue;
      }
      pty.Send(Ack(hello->sequence));
      pty.Send(LinePacket('#', hello->sequence, script.reply, {.badCrc = script.badCrc}));
      return;
    }
  });
}

class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    verboseOn = false;
  }
  void TearDown() override { verboseOn = false; }

  int ConnectWith(ClientScript script, int rate = 19200, bool fast = true) {
    std::thread client = RunClient(pty, std::move(script));
    const int result = link.Connect(1, rate, fast, pty.slavePath());
    client.join();
    return result;
  }

  // Whether the slave device is free for another opener.
  bool DeviceFree() {
    sio other;
    return other.Open(1, 19200, pty.slavePath()) == sio::kOpened;
  }

  PtyPair pty;
  PeerLink link;
};

TEST_F(ConnectionTest, NewLinkStartsClosed) {
  EXPECT_FALSE(link.port.IsOpen());
  EXPECT_FALSE(link.connected);
  EXPECT_EQ(link.pushedBack, -1);
  EXPECT_TRUE(link.fastReceive);
}

struct VersionCase {
  const char* name;
  Bytes reply;
  int result;
  Lines verboseLines;
};

TEST_F(ConnectionTest, HandshakeChecksTheClientVersion) {
  const VersionCase cases[] = {
      {"accepted",
       {0x02, 0x06, 0x01, 0x0F, 0x01},
       kLinkOk,
       {"pelko88: version is 2.06", "pc88 has 2HD drive(s).", "rom bitmap is 0f (漢字1:1, 漢字2:1, 辞書:1, CD:1)",
        "pc88 has valiable-rate serial port."}},
      {"highest minor",
       {0x02, 0xFF, 0x00, 0x00, 0x00},
       kLinkOk,
       {"pelko88: version is 2.255", "pc88 has 2D drive(s).", "rom bitmap is 00 (漢字1:0, 漢字2:0, 辞書:0, CD:0)",
        "pc88 has fixed-rate serial port."}},
      {"odd rom bits",
       {0x02, 0x07, 0x80, 0x05, 0x02},
       kLinkOk,
       {"pelko88: version is 2.07", "pc88 has 2HD drive(s).", "rom bitmap is 05 (漢字1:1, 漢字2:0, 辞書:1, CD:0)",
        "pc88 has valiable-rate serial port."}},
      // Missing bytes of a short reply read as 0.
      {"short reply",
       {0x02, 0x06, 0x01},
       kLinkOk,
       {"pelko88: version is 2.06", "pc88 has 2HD drive(s).", "rom bitmap is 00 (漢字1:0, 漢字2:0, 辞書:0, CD:0)",
        "pc88 has fixed-rate serial port."}},
      {"minor too low", {0x02, 0x05, 0x01, 0x0F, 0x01}, kLinkVersionRefused, {kVersionMessage}},
      {"major too high", {0x03, 0x06, 0x01, 0x0F, 0x01}, kLinkVersionRefused, {kVersionMessage}},
      {"major too low", {0x01, 0x09, 0x01, 0x0F, 0x01}, kLinkVersionRefused, {kVersionMessage}},
      {"major only", {0x02}, kLinkVersionRefused, {kVersionMessage}},
      {"empty reply", {}, kLinkVersionRefused, {kVersionMessage}},
  };
  for (bool verbose : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (verbose ? ", verbose" : ""));
      test::RecordingReceiver log;
      verboseOn = verbose;
      const uint16_t before = link.sequence;
      EXPECT_EQ(ConnectWith({c.reply}), c.result);
      EXPECT_EQ(link.sequence, static_cast<uint16_t>(before + 1));
      // The version message shows whatever the setting; the four lines only verbose.
      if (c.result == kLinkOk && !verbose) {
        EXPECT_TRUE(log.Lines().empty());
      } else {
        EXPECT_EQ(log.Lines(), c.verboseLines);
      }
      EXPECT_EQ(link.connected, c.result == kLinkOk);
      EXPECT_EQ(link.port.IsOpen(), c.result == kLinkOk);
      if (c.result == kLinkOk) {
        EXPECT_EQ(link.port.readTimeConstant(), 10000);
        EXPECT_EQ(link.pushedBack, -1);
        EXPECT_EQ(link.baseRate, 19200);
        Bytes info(ClientInfo::kSize);
        link.clientInfo.ToBytes(info.data());
        Bytes expected = c.reply;
        expected.resize(ClientInfo::kSize, 0);
        EXPECT_EQ(info, expected);
      }
      link.Disconnect();
    }
  }
}

TEST_F(ConnectionTest, FastReceptionNeedsAVariableRateClientAtTheHigherBaseRate) {
  struct FastCase {
    uint8_t variableRate;
    int rate;
    bool requested;
    bool fast;
  };
  const FastCase cases[] = {
      {1, 19200, true, true},
      {0x80, 19200, true, true},
      {1, 9600, true, false},
      {0, 19200, true, false},
      {1, 19200, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.variableRate) << " " << c.rate << " " << c.requested);
    ASSERT_EQ(ConnectWith({{0x02, 0x06, 0x01, 0x00, c.variableRate}}, c.rate, c.requested), kLinkOk);
    EXPECT_EQ(link.fastReceive, c.fast);
    EXPECT_EQ(link.baseRate, c.rate);
    EXPECT_EQ(link.port.rate(), c.rate);
    link.Disconnect();
  }
  // A failed handshake never leaves fast reception on.
  ASSERT_EQ(ConnectWith({{0x03, 0x06, 0x01, 0x00, 0x01}}), kLinkVersionRefused);
  EXPECT_FALSE(link.fastReceive);
}

TEST_F(ConnectionTest, PortTroubleGivesMinusOne) {
  struct PortCase {
    const char* name;
    int port;
    std::string device;
  };
  const PortCase cases[] = {
      {"port 0", 0, pty.slavePath()},
      {"negative port", -3, pty.slavePath()},
      {"missing device", 1, "/nonexistent/ttyXYZ"},
      {"not a terminal", 1, "/dev/null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::RecordingReceiver log;
    EXPECT_EQ(link.Connect(c.port, 19200, true, c.device), kLinkPortFailed);
    EXPECT_FALSE(link.port.IsOpen());
    EXPECT_FALSE(link.connected);
    EXPECT_FALSE(link.fastReceive);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_TRUE(DeviceFree());
    EXPECT_TRUE(pty.Drain(20).empty());  // nothing was sent
  }
}

TEST_F(ConnectionTest, FramingTroubleClosesThePortAndKeepsItsCode) {
  struct TroubleCase {
    const char* name;
    ClientScript script;
    int result;
  };
  const TroubleCase cases[] = {
      {"hello refused three times", {{0x02, 0x06, 0x01, 0x0F, 0x01}, 3}, kLinkProtocolError},
      {"hello refused twice", {{0x02, 0x06, 0x01, 0x0F, 0x01}, 2}, kLinkOk},
      {"damaged reply", {{0x02, 0x06, 0x01, 0x0F, 0x01}, 0, true}, kLinkCrcMismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConnectWith(c.script), c.result);
    EXPECT_EQ(link.port.IsOpen(), c.result == kLinkOk);
    EXPECT_EQ(link.connected, c.result == kLinkOk);
    link.Disconnect();
    EXPECT_TRUE(DeviceFree());
  }
}

TEST_F(ConnectionTest, SilentClientGivesLineFailureWithThePortClosed) {
  link.sequence = 100;
  const auto begin = std::chrono::steady_clock::now();
  const int code = link.Connect(1, 19200, true, pty.slavePath());
  EXPECT_EQ(code, kLinkLineFailure);
  {
    // Said as a client that does not answer on a device that opened, not as a device
    // that cannot be opened.
    test::RecordingReceiver log;
    link.LogConnectFailure(code);
    EXPECT_EQ(log.Lines(), Lines({"88 側から応答がありません(-2). 通信デバイス " + pty.slavePath() +
                                  " は開けましたが, 接続の要求に答えがありません. 88 側でプログラムが動いているか, "
                                  "ケーブルと通信速度を確かめてください."}));
  }
  // Three attempts, each waiting through three read time-outs of the handshake.
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(9 * 1000));
  EXPECT_FALSE(link.port.IsOpen());
  EXPECT_FALSE(link.connected);
  EXPECT_FALSE(link.fastReceive);
  EXPECT_EQ(link.sequence, 103);
  const Bytes line = pty.Drain(50);
  EXPECT_EQ(line, [] {
    Bytes all;
    for (uint16_t s = 101; s <= 103; ++s) {
      for (uint8_t b : LinePacket('!', s, {CMD_HELLO})) all.push_back(b);
    }
    return all;
  }());
}

// Just after a job was ended the client may still be sending what it was asked for,
// without listening: the hello waits until the line has fallen quiet.
TEST_F(ConnectionTest, TheHelloWaitsUntilAClientStillSendingFallsQuiet) {
  link.sequence = 200;
  std::thread client([this] {
    // The rest of an old conversation: packets of sequence 7, one every 30 ms.
    for (int k = 0; k < 20; ++k) {
      pty.Send(LinePacket('#', 7, Bytes(40, static_cast<uint8_t>(k))));
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    // Only now does the client listen; it answers the first hello it reads.
    const auto hello = ParseLinePacket(pty.Receive(linktest::LineSize(1)));
    if (!hello || hello->payload != Bytes{CMD_HELLO}) return;
    pty.Send(Ack(hello->sequence));
    pty.Send(LinePacket('#', hello->sequence, {0x02, 0x06, 0x01, 0x0F, 0x01}));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the old bytes are under way
  const int code = link.Connect(1, 19200, false, pty.slavePath());
  client.join();
  EXPECT_EQ(code, kLinkOk);
  EXPECT_EQ(link.sequence, 201);  // one hello was enough
}

TEST_F(ConnectionTest, DisconnectAndDestructionLetThePortGo) {
  ASSERT_EQ(ConnectWith({{0x02, 0x06, 0x01, 0x0F, 0x01}}), kLinkOk);
  EXPECT_FALSE(DeviceFree());
  // A second Connect starts over; the sequence number carries on.
  const uint16_t before = link.sequence;
  ASSERT_EQ(ConnectWith({{0x02, 0x09, 0x00, 0x00, 0x00}}), kLinkOk);
  EXPECT_EQ(link.sequence, before + 1);
  EXPECT_EQ(link.clientInfo.versionMinor, 0x09);
  EXPECT_FALSE(link.fastReceive);
  EXPECT_EQ(link.Disconnect(), 0);
  EXPECT_FALSE(link.connected);
  EXPECT_FALSE(link.port.IsOpen());
  EXPECT_EQ(link.Disconnect(), 0);
  EXPECT_TRUE(DeviceFree());

  {
    PeerLink other;
    std::thread client = RunClient(pty, {{0x02, 0x06, 0x01, 0x0F, 0x01}});
    ASSERT_EQ(other.Connect(1, 19200, false, pty.slavePath()), kLinkOk);
    client.join();
    EXPECT_FALSE(DeviceFree());
  }
  EXPECT_TRUE(DeviceFree());
}

}  // namespace
}  // namespace rz
