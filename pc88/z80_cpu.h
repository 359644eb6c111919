// SPDX-License-Identifier: MIT
// A Z80 (libz80ex) on a bus of our own: memory and ports are answered by a Z80Bus.
#pragma once

#include <cstdint>

namespace rz::pc88 {

class Z80Bus {
 public:
  virtual ~Z80Bus() = default;
  virtual uint8_t Read(uint16_t addr) = 0;
  virtual void Write(uint16_t addr, uint8_t value) = 0;
  // Port numbers are the low byte of the address bus (the PC-8801 decodes 8 bits).
  virtual uint8_t In(uint8_t port) = 0;
  virtual void Out(uint8_t port, uint8_t value) = 0;
};

struct Z80Regs {
  uint16_t af = 0, bc = 0, de = 0, hl = 0;
  uint16_t ix = 0, iy = 0, sp = 0, pc = 0;
};

class Z80Cpu {
 public:
  explicit Z80Cpu(Z80Bus& bus);
  ~Z80Cpu();
  Z80Cpu(const Z80Cpu&) = delete;
  Z80Cpu& operator=(const Z80Cpu&) = delete;

  bool ok() const { return cpu_ != nullptr; }
  void Reset();
  // Runs one instruction; returns the T-states it took.
  int Step();
  Z80Regs regs() const;
  void SetRegs(const Z80Regs& r);
  uint16_t pc() const;
  bool halted() const;
  bool interruptsEnabled() const;

 private:
  void* cpu_ = nullptr;  // Z80EX_CONTEXT, kept out of this header
  Z80Bus& bus_;
};

}  // namespace rz::pc88
