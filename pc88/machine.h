// SPDX-License-Identifier: MIT
// The emulated PC-8801's main side: the Z80, 64 KB of RAM under the ROMs with their
// banking (ports 31h, 32h, 71h), the kanji ROMs (E8h-EFh), the 8251 with its line
// selection (30h) and bit rate (6Fh), and the disk unit behind the 8255 (FCh-FFh).
// Interrupts are never raised: the client polls.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc88/disk_unit.h"
#include "pc88/usart8251.h"
#include "pc88/z80_cpu.h"

namespace rz::pc88 {

class Machine : private Z80Bus {
 public:
  // 3.9936 MHz, the PC-8801's 4 MHz clock.
  static constexpr uint64_t kClockHz = 3'993'600;
  // Where a program called from BASIC returns to (pushed by the CALL).
  static constexpr uint16_t kBasicReturn = 0x0C9C;

  Machine();

  // Puts the program into RAM and starts it at `entry` as BASIC's CALL would, with
  // the stack below `stackTop`.
  void Start(const std::vector<uint8_t>& code, uint16_t loadAddress, uint16_t entry, uint16_t stackTop);

  enum class Stop { Budget, ReturnedToBasic, Halted };
  // Runs for about `tstates` T-states.
  Stop Run(uint64_t tstates);
  bool running() const { return running_; }

  uint64_t now() const { return now_; }
  Usart8251& usart() { return usart_; }
  DiskUnit& disk() { return disk_; }
  std::array<uint8_t, 65536>& ram() { return ram_; }
  // The rate port 6Fh value v (0-8) stands for.
  static int RateOfCode(int v);

 private:
  uint8_t Read(uint16_t addr) override;
  void Write(uint16_t addr, uint8_t value) override;
  uint8_t In(uint8_t port) override;
  void Out(uint8_t port, uint8_t value) override;

  std::array<uint8_t, 65536> ram_{};
  std::vector<uint8_t> n88_, n80_, kanji1_, kanji2_;
  std::array<std::vector<uint8_t>, 4> ext_;
  uint8_t port30_ = 0x20;  // RS-232C selected, as BASIC leaves it after load "COM:"
  uint8_t port31_ = 0x00;  // N88 ROM, ROM mapped
  uint8_t port32_ = 0x00;
  uint8_t port71_ = 0xFF;  // no extension ROM
  uint8_t port6F_ = 0xFF;
  std::array<uint16_t, 2> kanjiAddress_{0, 0};
  Usart8251 usart_{kClockHz};
  DiskUnit disk_;
  uint64_t now_ = 0;
  bool running_ = false;
  Z80Cpu cpu_;
};

}  // namespace rz::pc88
