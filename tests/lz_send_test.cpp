// SPDX-License-Identifier: MIT
// Compressed sending: the packet that goes out for raw bytes, as the client sees it.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "log/log_bridge.h"
#include "link/peer_link.h"
#include "sim/lz_decoder.h"
#include "support/client_packets.h"
#include "support/lz_tokens.h"
#include "support/pty_pair.h"
#include "support/recording_receiver.h"

namespace rz {
namespace {

using linktest::Bytes;

struct SendCase {
  const char* name;
  Bytes input;
  uint8_t start;        // '$' compressed, '#' raw
  const char* verbose;  // the pieces logged with the verbose setting
};

std::vector<SendCase> Cases() {
  return {
      {"Compressible", Bytes(16, 0x00), '$', " (  16 ->   10,  62%)"},
      {"LongerGoesRaw", Bytes(4, 0x41), '#', " (   4 ->   10, 250%)"},
      {"Incompressible", Bytes{'q', 'w', 'e', 'r', 't', 'y'}, '#', " (   6 ->   13, 216%)"},
      // Literals no longer fit the block: the raw bytes go out.
      {"Overflow", test::UniqueTriples(14600, 3), '#', " (14600 -> overflow)"},
      {"LargestTrackPayload", Bytes(14336, 0xE5), '$', " (14336 ->  238,   1%)"},
  };
}

class LzSend : public ::testing::TestWithParam<bool> {};

TEST_P(LzSend, SendsTheShorterPacketOnce) {
  const bool verbose = GetParam();
  for (const SendCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ClearStop();
    linktest::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    PeerLink link;
    ASSERT_EQ(link.port.Open(1, 19200, pty.slavePath()), 0);
    link.sequence = 0x1234;
    test::RecordingReceiver log;
    verboseOn = verbose;

    // Read the line while the packet is written, so a long one never stalls.
    auto line = std::async(std::launch::async, [&pty] { return pty.Drain(500); });
    EXPECT_EQ(link.SendCompressed(c.input.data(), static_cast<int>(c.input.size())), kLinkOk);
    const Bytes written = line.get();
    verboseOn = false;

    const auto packet = linktest::ParseLinePacket(written);
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->lineSize, written.size());  // one packet, sent once
    EXPECT_EQ(packet->start, c.start);
    EXPECT_EQ(packet->sequence, 0x1234);  // data packets carry the number unchanged
    EXPECT_TRUE(packet->crcOk);
    if (c.start == '#') {
      EXPECT_EQ(packet->payload, c.input);
    } else {
      // The block, then the CRC of the raw bytes, low byte first.
      const Bytes& p = packet->payload;
      ASSERT_GE(p.size(), 2u);
      EXPECT_LT(p.size(), c.input.size());
      std::vector<uint8_t> expanded;
      int used = 0;
      ASSERT_TRUE(sim::DecodeLzBlock(p.data(), static_cast<int>(p.size()), expanded, used));
      EXPECT_EQ(expanded, c.input);
      EXPECT_EQ(static_cast<size_t>(used) + 2, p.size());
      const uint16_t crc = linktest::BitwiseCrc(c.input);
      EXPECT_EQ(p[p.size() - 2], crc & 0xFF);
      EXPECT_EQ(p[p.size() - 1], crc >> 8);
    }
    if (verbose) {
      EXPECT_EQ(log.Transcript(), c.verbose);
    } else {
      EXPECT_EQ(log.Transcript(), "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lz, LzSend, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Verbose" : "Quiet"; });

}  // namespace
}  // namespace rz
