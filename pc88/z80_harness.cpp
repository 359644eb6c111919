// SPDX-License-Identifier: MIT
#include "pc88/z80_harness.h"

#include <fstream>
#include <iterator>

namespace rz::pc88 {

Z80Harness::Z80Harness() : cpu_(*this) {}

void Z80Harness::Load(uint16_t addr, std::span<const uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) mem_[(addr + i) & 0xFFFF] = bytes[i];
}

bool Z80Harness::LoadFile(uint16_t addr, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() + addr > mem_.size()) return false;
  Load(addr, bytes);
  return true;
}

std::vector<uint8_t> Z80Harness::PeekBlock(uint16_t addr, size_t n) const {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = mem_[(addr + i) & 0xFFFF];
  return out;
}

Z80CallResult Z80Harness::Call(uint16_t addr, Z80Regs in, uint64_t maxTstates) {
  Z80CallResult result;
  cpu_.Reset();
  in.sp = in.sp ? in.sp : kStackTop;
  in.sp = static_cast<uint16_t>(in.sp - 2);
  mem_[in.sp] = kReturnAddress & 0xFF;
  mem_[(in.sp + 1) & 0xFFFF] = kReturnAddress >> 8;
  in.pc = addr;
  cpu_.SetRegs(in);
  while (result.tstates < maxTstates) {
    if (cpu_.pc() == kReturnAddress) {
      result.returned = true;
      break;
    }
    if (cpu_.halted()) {
      result.halted = true;
      break;
    }
    result.tstates += static_cast<uint64_t>(cpu_.Step());
  }
  result.regs = cpu_.regs();
  return result;
}

}  // namespace rz::pc88
