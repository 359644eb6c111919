// SPDX-License-Identifier: MIT
// Runs Z80 routines in 64 KB of flat RAM, for tests of machine code: load the code,
// call a routine with registers set, get the registers back when it returns. Ports
// go to callbacks (unset: reads give FFh, writes are dropped).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "pc88/z80_cpu.h"

namespace rz::pc88 {

struct Z80CallResult {
  bool returned = false;  // the routine came back to the caller within the budget
  bool halted = false;    // it ran into HALT instead
  Z80Regs regs;           // the registers at the end
  uint64_t tstates = 0;
};

class Z80Harness : private Z80Bus {
 public:
  Z80Harness();

  // Where Call() makes routines return to; the harness stops when PC gets there.
  static constexpr uint16_t kReturnAddress = 0xFFFE;
  static constexpr uint16_t kStackTop = 0xFFF0;

  void Load(uint16_t addr, std::span<const uint8_t> bytes);
  // Loads a binary file (an assembler's output) at `addr`; false if unreadable.
  bool LoadFile(uint16_t addr, const std::string& path);
  uint8_t Peek(uint16_t addr) const { return mem_[addr]; }
  void Poke(uint16_t addr, uint8_t v) { mem_[addr] = v; }
  std::vector<uint8_t> PeekBlock(uint16_t addr, size_t n) const;
  std::array<uint8_t, 65536>& memory() { return mem_; }

  // Calls the routine at `addr` with `in` (sp 0 means kStackTop; pc is ignored), for
  // at most `maxTstates`.
  Z80CallResult Call(uint16_t addr, Z80Regs in = {}, uint64_t maxTstates = 50'000'000);

  std::function<uint8_t(uint8_t port)> onIn;
  std::function<void(uint8_t port, uint8_t value)> onOut;

 private:
  uint8_t Read(uint16_t addr) override { return mem_[addr]; }
  void Write(uint16_t addr, uint8_t value) override { mem_[addr] = value; }
  uint8_t In(uint8_t port) override { return onIn ? onIn(port) : 0xFF; }
  void Out(uint8_t port, uint8_t value) override {
    if (onOut) onOut(port, value);
  }

  std::array<uint8_t, 65536> mem_{};
  Z80Cpu cpu_;
};

}  // namespace rz::pc88
