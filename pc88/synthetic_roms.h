// SPDX-License-Identifier: MIT
// The ROMs of the emulated PC-8801: no real ROM, but a pattern a ROM dump can be
// checked against. Every ROM starts with a 16-byte tag "RZ2-PC88 <name>" padded with
// spaces; byte i after it is
//   (i * 31 + (i >> 8) * 7 + id * 0x5B) ^ (i >> 11)   (mod 256)
// with i the offset in the ROM and id the ROM's number below. No two ROMs, and no two
// 256-byte pages of one ROM, are alike, so a wrong bank or address shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rz::pc88 {

enum class RomId : int {
  N88 = 0,     // 32 KB at 0000h
  N80 = 1,     // 32 KB at 0000h with port 31h bit 2
  N88Ext0 = 2, // 8 KB each at 6000h with port 71h bit 0 = 0, chosen by port 32h bits 1-0
  N88Ext1 = 3,
  N88Ext2 = 4,
  N88Ext3 = 5,
  Kanji1 = 6,  // 128 KB through ports E8h/E9h
  Kanji2 = 7,  // 128 KB through ports ECh/EDh
  Disk = 8,    // 2 KB, the disk unit's own ROM at its 0000h (command 0Bh reads it)
};

size_t RomSize(RomId id);
const char* RomName(RomId id);  // "n88", "n80", "n88_0", ..., "kanji1", "kanji2", "disk"
std::vector<uint8_t> SyntheticRom(RomId id);

}  // namespace rz::pc88
