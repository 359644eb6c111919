// SPDX-License-Identifier: MIT
// The harness that runs Z80 routines: registers in and out, memory, ports, and a
// routine that never returns stopping at its budget.
#include <gtest/gtest.h>

#include <vector>

#include "pc88/z80_harness.h"

namespace {

using rz::pc88::Z80Harness;
using rz::pc88::Z80Regs;

TEST(Z80Harness, CallsARoutineAndReturnsItsRegisters) {
  Z80Harness h;
  // Sums B bytes from HL into A: XOR A; loop: ADD A,(HL); INC HL; DJNZ loop; RET
  const std::vector<uint8_t> code = {0xAF, 0x86, 0x23, 0x10, 0xFC, 0xC9};
  h.Load(0xC000, code);
  h.Load(0xD000, std::vector<uint8_t>{1, 2, 3, 250});
  Z80Regs in;
  in.bc = 0x0400;
  in.hl = 0xD000;
  auto r = h.Call(0xC000, in);
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(r.regs.af >> 8, (1 + 2 + 3 + 250) & 0xFF);
  EXPECT_EQ(r.regs.hl, 0xD004);
  EXPECT_GT(r.tstates, 0u);
}

TEST(Z80Harness, PortsGoToTheCallbacks) {
  Z80Harness h;
  // IN A,(21h); OUT (20h),A; LD A,5; OUT (C),A with C=30h; RET — IX prefix too: LD IX,1234h
  const std::vector<uint8_t> code = {0xDB, 0x21, 0xD3, 0x20, 0x3E, 0x05, 0x0E, 0x30,
                                     0xED, 0x79, 0xDD, 0x21, 0x34, 0x12, 0xC9};
  h.Load(0xC000, code);
  std::vector<std::pair<int, int>> outs;
  h.onIn = [](uint8_t port) { return static_cast<uint8_t>(port == 0x21 ? 0x85 : 0); };
  h.onOut = [&](uint8_t port, uint8_t v) { outs.emplace_back(port, v); };
  auto r = h.Call(0xC000);
  ASSERT_TRUE(r.returned);
  ASSERT_EQ(outs.size(), 2u);
  EXPECT_EQ(outs[0], std::make_pair(0x20, 0x85));
  EXPECT_EQ(outs[1], std::make_pair(0x30, 0x05));
  EXPECT_EQ(r.regs.ix, 0x1234);
}

TEST(Z80Harness, EndlessLoopStopsAtTheBudgetAndHaltIsReported) {
  Z80Harness h;
  h.Load(0xC000, std::vector<uint8_t>{0x18, 0xFE});  // JR $
  auto r = h.Call(0xC000, {}, 10'000);
  EXPECT_FALSE(r.returned);
  EXPECT_FALSE(r.halted);
  EXPECT_GE(r.tstates, 10'000u);
  h.Load(0xC100, std::vector<uint8_t>{0x76});  // HALT
  r = h.Call(0xC100);
  EXPECT_TRUE(r.halted);
  EXPECT_FALSE(r.returned);
}

}  // namespace
