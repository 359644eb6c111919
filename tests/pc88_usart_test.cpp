// SPDX-License-Identifier: MIT
// The emulated 8251 in virtual time: characters take their line time out, one
// waiting character each way, overrun and framing errors flagged until an error
// reset, and the mode word after an internal reset setting the line format.
#include <gtest/gtest.h>

#include <vector>

#include "pc88/line_signal.h"
#include "pc88/machine.h"
#include "pc88/usart8251.h"

namespace {

using rz::pc88::LineChar;
using rz::pc88::Usart8251;

constexpr uint64_t kClock = rz::pc88::Machine::kClockHz;

TEST(Pc88Usart, TransmitsAtTheLineRateOneCharacterWaiting) {
  Usart8251 u(kClock);
  u.SetupAsBasic();
  u.SetBaseRate(9600);
  const uint64_t charTicks = static_cast<uint64_t>(10.0 / 9600 * kClock);
  EXPECT_EQ(u.Read(0x21, 0) & 0x07, Usart8251::kTxReady | Usart8251::kTxEmpty);
  u.Write(0x20, 'A', 0);  // straight into the shift register
  EXPECT_TRUE(u.Read(0x21, 1) & Usart8251::kTxReady);
  EXPECT_FALSE(u.Read(0x21, 1) & Usart8251::kTxEmpty);
  u.Write(0x20, 'B', 2);  // waits for the shift register
  EXPECT_FALSE(u.Read(0x21, 3) & Usart8251::kTxReady);
  EXPECT_EQ(u.TakeSent(), std::vector<uint8_t>{'A'});
  EXPECT_FALSE(u.Read(0x21, charTicks - 10) & Usart8251::kTxReady);
  EXPECT_TRUE(u.Read(0x21, charTicks + 10) & Usart8251::kTxReady);
  EXPECT_EQ(u.TakeSent(), std::vector<uint8_t>{'B'});
  EXPECT_TRUE(u.Read(0x21, 3 * charTicks) & Usart8251::kTxEmpty);
}

TEST(Pc88Usart, ReceiveFlagsOverrunAndFramingUntilErrorReset) {
  Usart8251 u(kClock);
  u.SetupAsBasic();
  const uint64_t t = static_cast<uint64_t>(10.0 / 9600 * kClock);
  std::vector<LineChar> chars = {{'x', false, false, 10.0 / 9600}, {'y', false, false, 20.0 / 9600}};
  u.Receive(chars, 0);
  EXPECT_FALSE(u.Read(0x21, t / 2) & Usart8251::kRxReady);
  EXPECT_TRUE(u.Read(0x21, t + 5) & Usart8251::kRxReady);
  EXPECT_EQ(u.Read(0x20, t + 6), 'x');
  // The next one is not read before a third arrives: overrun, the newest kept.
  u.Receive({{'z', true, false, 1.0 / 9600}}, 2 * t + 10);
  const uint8_t s = u.Read(0x21, 4 * t);
  EXPECT_TRUE(s & Usart8251::kOverrun);
  EXPECT_TRUE(s & Usart8251::kFramingError);
  EXPECT_EQ(u.Read(0x20, 4 * t), 'z');
  u.Write(0x21, 0x37, 4 * t);  // error reset
  EXPECT_EQ(u.Read(0x21, 4 * t) & (Usart8251::kOverrun | Usart8251::kFramingError | Usart8251::kParityError), 0);
}

TEST(Pc88Usart, ModeWordAfterInternalResetSetsTheFormat) {
  struct Case {
    uint8_t mode;
    rz::pc88::LineFormat format;
  } cases[] = {
      {0x4E, {9600, 8, 'N', 2}},   // x16, 8 bits, no parity, 1 stop bit
      {0xFE, {9600, 8, 'E', 4}},   // even parity, 2 stop bits
      {0x5A, {9600, 7, 'O', 2}},   // 7 bits odd parity
      {0x4F, {2400, 8, 'N', 2}},   // x64: a quarter of the rate
      {0x4D, {153600, 8, 'N', 2}}, // x1: sixteen times
  };
  for (const Case& c : cases) {
    Usart8251 u(kClock);
    u.SetupAsBasic();
    for (uint8_t b : {0x00, 0x00, 0x00, 0x40}) u.Write(0x21, b, 0);
    u.Write(0x21, c.mode, 0);
    u.Write(0x21, 0x37, 0);
    EXPECT_EQ(u.format(), c.format) << int(c.mode);
    // Receiver off: characters go nowhere.
    u.Write(0x21, 0x01, 0);
    u.Receive({{'q', false, false, 0.001}}, 0);
    EXPECT_FALSE(u.Read(0x21, kClock) & Usart8251::kRxReady);
  }
}

}  // namespace
