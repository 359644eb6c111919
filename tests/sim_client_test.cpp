// The virtual client driven from the PC side through the real PeerLink.
#include <gtest/gtest.h>

#include "link/client_info.h"
#include "link/commands.h"
#include "link/link_error.h"
#include "link/peer_link.h"
#include "support/sim_fixture.h"

namespace rz {
namespace {

using test::SimFixture;

TEST_F(SimFixture, HandshakeReportsTheConfiguredClientInfo) {
  struct Case {
    uint8_t major, minor, hd, mask, variable;
    int expected;
  };
  const Case cases[] = {
      {2, 6, 1, 0x0F, 1, kLinkOk},
      {2, 255, 0, 0x00, 0, kLinkOk},
      {2, 5, 1, 0x00, 1, kLinkVersionRefused},
      {3, 6, 1, 0x00, 1, kLinkVersionRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << int(c.major) << "." << int(c.minor));
    sim::SimOptions o = test::SampleSimOptions();
    o.versionMajor = c.major;
    o.versionMinor = c.minor;
    o.hdDrives = c.hd;
    o.romMask = c.mask;
    o.variableRate = c.variable;
    StartSim(o);
    PeerLink link;
    ASSERT_EQ(ConnectLink(link, 19200, true), c.expected);
    EXPECT_EQ(link.clientInfo.versionMajor, c.major);
    EXPECT_EQ(link.clientInfo.versionMinor, c.minor);
    EXPECT_EQ(link.clientInfo.hdDrives, c.hd);
    EXPECT_EQ(link.clientInfo.romMask, c.mask);
    EXPECT_EQ(link.clientInfo.variableRate, c.variable);
    if (c.expected == kLinkOk) {
      EXPECT_EQ(link.fastReceive, c.variable != 0);
      const uint8_t end[] = {CMD_END};
      EXPECT_EQ(link.SendPacket(end, 1, true, false), kLinkOk);
    }
    link.Disconnect();
    const sim::SimStats s = sim().stats();
    ASSERT_GE(s.commandCodes.size(), 1u);
    EXPECT_EQ(s.commandCodes[0], CMD_HELLO);
    EXPECT_EQ(s.badPacketsReceived, 0);
  }
}

}  // namespace
}  // namespace rz
