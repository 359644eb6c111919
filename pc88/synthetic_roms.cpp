// SPDX-License-Identifier: MIT
#include "pc88/synthetic_roms.h"

#include <cstring>
#include <string>

namespace rz::pc88 {

size_t RomSize(RomId id) {
  switch (id) {
    case RomId::N88: case RomId::N80: return 0x8000;
    case RomId::Kanji1: case RomId::Kanji2: return 0x20000;
    case RomId::Disk: return 0x800;
    default: return 0x2000;
  }
}

const char* RomName(RomId id) {
  static const char* const names[] = {"n88", "n80", "n88_0", "n88_1", "n88_2", "n88_3", "kanji1", "kanji2", "disk"};
  return names[static_cast<int>(id)];
}

std::vector<uint8_t> SyntheticRom(RomId id) {
  const size_t size = RomSize(id);
  const unsigned k = static_cast<unsigned>(id);
  std::vector<uint8_t> rom(size);
  for (size_t i = 0; i < size; ++i) {
    rom[i] = static_cast<uint8_t>(((i * 31 + (i >> 8) * 7 + k * 0x5B) ^ (i >> 11)) & 0xFF);
  }
  std::string tag = std::string("RZ2-PC88 ") + RomName(id);
  tag.resize(16, ' ');
  std::memcpy(rom.data(), tag.data(), 16);
  return rom;
}

}  // namespace rz::pc88
