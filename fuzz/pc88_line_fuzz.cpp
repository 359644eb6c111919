// SPDX-License-Identifier: MIT
// Feeds arbitrary line bytes to the emulated PC-8801 as the PC's port would send
// them: first to BASIC's load of a program, then to our client running in the
// machine, at the machine's rate or another one. Whatever arrives, the machine must
// keep running within its bounds.
//
// Input: byte 0 chooses the PC's line format (bits 0-1: rate 9600, 19200, 4800 or
// 300; bit 2: even parity; bit 3: two stop bits); the rest is the line.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "pc88/basic_loader.h"
#include "pc88/line_signal.h"
#include "pc88/machine.h"

namespace {

const rz::pc88::LoadedProgram& Client() {
  static const rz::pc88::LoadedProgram program = [] {
    std::ifstream in(RZ_CLIENT_BAS, std::ios::binary);
    std::vector<uint8_t> text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto p = rz::pc88::LoadBasicProgram(text, error);
    if (!p) __builtin_trap();  // the client of the build must load
    return *p;
  }();
  return program;
}

const rz::pc88::Floppy& Disk() {
  static const rz::pc88::Floppy floppy = [] {
    rz::pc88::Floppy f;
    f.FormatAll(0xE5);
    return f;
  }();
  return floppy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::vector<uint8_t> line(data + 1, data + size);
  static const int rates[] = {9600, 19200, 4800, 300};
  rz::pc88::LineFormat pc;
  pc.rate = rates[data[0] & 3];
  pc.parity = (data[0] & 4) ? 'E' : 'N';
  pc.stopHalves = (data[0] & 8) ? 4 : 2;

  // BASIC's load: the program text as the machine's port takes it.
  rz::pc88::Machine machine;
  std::vector<uint8_t> text;
  for (const auto& c : rz::pc88::ReceiveAs(line, pc, machine.usart().format())) text.push_back(c.value);
  std::string error;
  (void)rz::pc88::LoadBasicProgram(text, error);

  // The client running, the same bytes on its line in bursts of a few characters.
  const auto& client = Client();
  machine.disk().Insert(0, Disk());
  machine.Start(client.code, client.loadAddress, client.entry, client.memoryTop.value_or(0xBFFF));
  size_t pos = 0;
  uint64_t lineEnd = 0;
  for (int batch = 0; batch < 400 && machine.running(); ++batch) {
    if (pos < line.size() && machine.usart().pendingIn() == 0) {
      const size_t n = std::min<size_t>(4, line.size() - pos);
      const std::vector<uint8_t> burst(line.begin() + static_cast<std::ptrdiff_t>(pos),
                                       line.begin() + static_cast<std::ptrdiff_t>(pos + n));
      pos += n;
      const uint64_t start = lineEnd > machine.now() ? lineEnd : machine.now();
      machine.usart().Receive(rz::pc88::ReceiveAs(burst, pc, machine.usart().format()), start);
      lineEnd = start + static_cast<uint64_t>(rz::pc88::CharSeconds(pc) * static_cast<double>(n) *
                                              static_cast<double>(rz::pc88::Machine::kClockHz));
    }
    if (machine.Run(8000) != rz::pc88::Machine::Stop::Budget) break;
    (void)machine.usart().TakeSent();
  }
  return 0;
}
