// SPDX-License-Identifier: MIT
// The virtual client's pacing of what the PC sends, and its count of the characters
// sent at the fast rate: the transfer timings rest on both.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "jobs/rom_reception.h"
#include "log/log_bridge.h"
#include "link/commands.h"
#include "link/link_error.h"
#include "link/peer_link.h"
#include "support/sim_fixture.h"
#include "support/work_folder.h"

namespace rz {
namespace {

using Clock = std::chrono::steady_clock;
using test::SimFixture;

TEST_F(SimFixture, IncomingPacingHoldsACommandUntilItsLastCharacterHasCrossedTheLine) {
  sim::SimOptions o = test::SampleSimOptions();
  o.paceRate = 9600;
  o.paceIncoming = true;
  StartSim(o);
  PeerLink link;
  ASSERT_EQ(ConnectLink(link, 9600, false), kLinkOk);
  // A media request padded to 400 bytes: about 460 characters, 0.48 s at 9600 bit/s.
  std::vector<uint8_t> command(400, 0);
  command[0] = CMD_MEDIA;
  command[2] = 0xFF;
  const int before = sim().stats().charsReceived;
  const auto start = Clock::now();
  ASSERT_EQ(link.SendPacket(command.data(), static_cast<int>(command.size()), true, false), kLinkOk);
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
  uint8_t reply = 0xAA;
  ASSERT_EQ(link.ReceivePacket(&reply, 1, false), kLinkOk);
  EXPECT_EQ(reply, 0);
  const int chars = sim().stats().charsReceived - before;
  EXPECT_GE(chars, 460);
  // The acknowledgement cannot come before the command has crossed the line.
  EXPECT_GE(elapsed, static_cast<int64_t>(chars) * (10'000'000 / 9600));
}

TEST_F(SimFixture, CharactersOfFastRepliesAreCountedApart) {
  // A folder of its own: two runs of the suite side by side must not share the ROM files.
  test::WorkFolder dir("rz-sim-pacing-roms-");
  ASSERT_TRUE(dir.ok());
  struct Case {
    bool fast;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.fast ? "fast" : "base rate");
    StartSim();
    PeerLink link;
    ASSERT_EQ(ConnectLink(link, 19200, c.fast), kLinkOk);
    const sim::SimStats before = sim().stats();
    const bool ok = ReceiveRoms(link);
    ASSERT_TRUE(ok);
    const sim::SimStats after = sim().stats();
    const int sent = after.charsSent - before.charsSent;
    const int fast = after.fastCharsSent - before.fastCharsSent;
    // romMask 0: the 26 blocks of the ROMs every machine has.
    if (c.fast) {
      EXPECT_EQ(after.fastRepliesSent - before.fastRepliesSent, 26);
      // Everything but the acknowledgements (9 characters each) and the last end.
      EXPECT_GT(fast, 26 * 4000);
      EXPECT_LT(fast, sent);
      EXPECT_GE(sent - fast, 26 * 9);
    } else {
      EXPECT_EQ(after.fastRepliesSent - before.fastRepliesSent, 0);
      EXPECT_EQ(fast, 0);
      EXPECT_GT(sent, 26 * 4000);
    }
  }
}

}  // namespace
}  // namespace rz
