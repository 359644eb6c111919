// SPDX-License-Identifier: MIT
#include "pc88/machine.h"

#include "pc88/synthetic_roms.h"

namespace rz::pc88 {

Machine::Machine()
    : n88_(SyntheticRom(RomId::N88)),
      n80_(SyntheticRom(RomId::N80)),
      kanji1_(SyntheticRom(RomId::Kanji1)),
      kanji2_(SyntheticRom(RomId::Kanji2)),
      ext_{SyntheticRom(RomId::N88Ext0), SyntheticRom(RomId::N88Ext1), SyntheticRom(RomId::N88Ext2),
           SyntheticRom(RomId::N88Ext3)},
      cpu_(*this) {
  usart_.SetupAsBasic();
}

int Machine::RateOfCode(int v) {
  static const int rates[] = {75, 150, 300, 600, 1200, 2400, 4800, 9600, 19200};
  return v >= 0 && v <= 8 ? rates[v] : 0;
}

void Machine::Start(const std::vector<uint8_t>& code, uint16_t loadAddress, uint16_t entry, uint16_t stackTop) {
  for (size_t i = 0; i < code.size(); ++i) ram_[(loadAddress + i) & 0xFFFF] = code[i];
  cpu_.Reset();
  Z80Regs r;
  r.sp = static_cast<uint16_t>((stackTop & 0xFFFE) - 2);
  ram_[r.sp] = kBasicReturn & 0xFF;
  ram_[(r.sp + 1) & 0xFFFF] = kBasicReturn >> 8;
  r.pc = entry;
  cpu_.SetRegs(r);
  running_ = true;
}

Machine::Stop Machine::Run(uint64_t tstates) {
  const uint64_t until = now_ + tstates;
  while (now_ < until) {
    if (cpu_.pc() == kBasicReturn) {
      running_ = false;
      return Stop::ReturnedToBasic;
    }
    if (cpu_.halted()) return Stop::Halted;  // nothing wakes it: no interrupts here
    now_ += static_cast<uint64_t>(cpu_.Step());
  }
  usart_.Advance(now_);
  return Stop::Budget;
}

uint8_t Machine::Read(uint16_t addr) {
  const bool romMapped = !(port31_ & 0x02);
  if (addr < 0x8000 && romMapped) {
    const bool nMode = port31_ & 0x04;
    if (nMode) return n80_[addr];
    if (addr >= 0x6000 && !(port71_ & 0x01)) return ext_[port32_ & 3][addr - 0x6000];
    return n88_[addr];
  }
  return ram_[addr];
}

// Writes under a ROM go to the RAM beneath it.
void Machine::Write(uint16_t addr, uint8_t value) { ram_[addr] = value; }

uint8_t Machine::In(uint8_t port) {
  switch (port) {
    case 0x20: case 0x21:
      return usart_.Read(port, now_);
    case 0x32: return port32_;
    case 0x6F: return port6F_;
    case 0x71: return port71_;
    case 0xE8: case 0xE9:
      return kanji1_[(static_cast<size_t>(kanjiAddress_[0]) * 2 + ((port & 1) ^ 1)) % kanji1_.size()];
    case 0xEC: case 0xED:
      return kanji2_[(static_cast<size_t>(kanjiAddress_[1]) * 2 + ((port & 1) ^ 1)) % kanji2_.size()];
    case 0xFC: case 0xFD: case 0xFE: case 0xFF:
      return disk_.In(port, now_);
    default:
      return 0xFF;
  }
}

void Machine::Out(uint8_t port, uint8_t value) {
  switch (port) {
    case 0x20: case 0x21:
      usart_.Write(port, value, now_);
      break;
    case 0x30:
      port30_ = value;
      usart_.Advance(now_);
      usart_.SetConnected((value & 0x30) == 0x20);
      break;
    case 0x31: port31_ = value; break;
    case 0x32: port32_ = value; break;
    case 0x6F:
      // FH and later: the bit rate; other values leave it.
      if (RateOfCode(value & 0x0F)) {
        usart_.Advance(now_);
        port6F_ = value;
        usart_.SetBaseRate(RateOfCode(value & 0x0F));
      }
      break;
    case 0x71: port71_ = value; break;
    case 0xE8: case 0xE9: case 0xEC: case 0xED: {
      uint16_t& a = kanjiAddress_[port >= 0xEC ? 1 : 0];
      a = (port & 1) ? static_cast<uint16_t>((a & 0x00FF) | (value << 8)) : static_cast<uint16_t>((a & 0xFF00) | value);
      break;
    }
    case 0xFC: case 0xFD: case 0xFE: case 0xFF:
      disk_.Out(port, value, now_);
      break;
    default:
      break;
  }
}

}  // namespace rz::pc88
