// SPDX-License-Identifier: MIT
#include "pc88/z80_cpu.h"

#include <z80ex/z80ex.h>

namespace rz::pc88 {

namespace {

Z80Bus& BusOf(void* user) { return *static_cast<Z80Bus*>(user); }

Z80EX_BYTE MemRead(Z80EX_CONTEXT*, Z80EX_WORD addr, int, void* user) { return BusOf(user).Read(addr); }
void MemWrite(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE v, void* user) { BusOf(user).Write(addr, v); }
Z80EX_BYTE PortRead(Z80EX_CONTEXT*, Z80EX_WORD port, void* user) {
  return BusOf(user).In(static_cast<uint8_t>(port & 0xFF));
}
void PortWrite(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE v, void* user) {
  BusOf(user).Out(static_cast<uint8_t>(port & 0xFF), v);
}
// Nothing raises interrupts on our machine; a stray acknowledge reads the idle bus.
Z80EX_BYTE IntRead(Z80EX_CONTEXT*, void*) { return 0xFF; }

Z80EX_CONTEXT* Ctx(void* p) { return static_cast<Z80EX_CONTEXT*>(p); }

}  // namespace

Z80Cpu::Z80Cpu(Z80Bus& bus) : bus_(bus) {
  cpu_ = z80ex_create(MemRead, &bus_, MemWrite, &bus_, PortRead, &bus_, PortWrite, &bus_, IntRead, nullptr);
}

Z80Cpu::~Z80Cpu() {
  if (cpu_) z80ex_destroy(Ctx(cpu_));
}

void Z80Cpu::Reset() { z80ex_reset(Ctx(cpu_)); }

int Z80Cpu::Step() {
  int t = z80ex_step(Ctx(cpu_));
  // A prefix byte is a step of its own in libz80ex: finish the instruction.
  while (z80ex_last_op_type(Ctx(cpu_)) != 0) t += z80ex_step(Ctx(cpu_));
  return t;
}

Z80Regs Z80Cpu::regs() const {
  auto* c = Ctx(cpu_);
  Z80Regs r;
  r.af = z80ex_get_reg(c, regAF);
  r.bc = z80ex_get_reg(c, regBC);
  r.de = z80ex_get_reg(c, regDE);
  r.hl = z80ex_get_reg(c, regHL);
  r.ix = z80ex_get_reg(c, regIX);
  r.iy = z80ex_get_reg(c, regIY);
  r.sp = z80ex_get_reg(c, regSP);
  r.pc = z80ex_get_reg(c, regPC);
  return r;
}

void Z80Cpu::SetRegs(const Z80Regs& r) {
  auto* c = Ctx(cpu_);
  z80ex_set_reg(c, regAF, r.af);
  z80ex_set_reg(c, regBC, r.bc);
  z80ex_set_reg(c, regDE, r.de);
  z80ex_set_reg(c, regHL, r.hl);
  z80ex_set_reg(c, regIX, r.ix);
  z80ex_set_reg(c, regIY, r.iy);
  z80ex_set_reg(c, regSP, r.sp);
  z80ex_set_reg(c, regPC, r.pc);
}

uint16_t Z80Cpu::pc() const { return z80ex_get_reg(Ctx(cpu_), regPC); }
bool Z80Cpu::halted() const { return z80ex_doing_halt(Ctx(cpu_)) != 0; }
bool Z80Cpu::interruptsEnabled() const { return z80ex_get_reg(Ctx(cpu_), regIFF1) != 0; }

}  // namespace rz::pc88
