// SPDX-License-Identifier: MIT
#include "sim/rom_blocks.h"

#include <cstdio>
#include <fstream>

namespace rz::sim {

namespace {

// Supplies ROM contents in 4096-byte blocks. ReadRomBlock looks the block number up in a table
// where each file covers `blocks` numbers from `first`, and reads it at its offset in that file.
// Where no file can be used it falls back on GenerateRomBlock, whose output depends on the block
// number alone.
struct RomFile {
  const char* name;
  int first;
  int blocks;
};

// The ranges must not overlap, as the first match wins. Numbers 90 to 95 belong to no file and are
// generated.
constexpr RomFile kRomFiles[] = {
    {"kanji1.rom", 0, 32}, {"kanji2.rom", 32, 32}, {"n88.rom", 64, 8},   {"n80.rom", 72, 8},
    {"n88_0.rom", 80, 2},  {"n88_1.rom", 82, 2},   {"n88_2.rom", 84, 2}, {"n88_3.rom", 86, 2},
    {"disk.rom", 88, 2},   {"cdbios.rom", 96, 16}, {"jisyo.rom", 112, 128},
};

}  // namespace

std::vector<uint8_t> GenerateRomBlock(int block) {
  std::vector<uint8_t> out(kRomBlockSize, 0xFF);
  char label[32];
  const int len = std::snprintf(label, sizeof label, "RZSIM ROM BLOCK %03d", block);
  // A pseudo-random body (xorshift seeded by the block), then a run of 0xFF as ROMs
  // often end with.
  uint32_t x = 0x9E3779B9u ^ (static_cast<uint32_t>(block) * 0x85EBCA6Bu + 1u);
  for (int i = 0; i < kRomBlockSize - 256; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[static_cast<size_t>(i)] = static_cast<uint8_t>(x >> 24);
  }
  // Written after the body, whose first bytes it replaces.
  for (int i = 0; i < len; ++i) out[static_cast<size_t>(i)] = static_cast<uint8_t>(label[i]);
  return out;
}

std::vector<uint8_t> ReadRomBlock(const std::string& folder, int block) {
  if (folder.empty()) return GenerateRomBlock(block);
  for (const RomFile& f : kRomFiles) {
    if (block < f.first || block >= f.first + f.blocks) continue;
    std::ifstream in(folder + "/" + f.name, std::ios::binary);
    if (!in) return GenerateRomBlock(block);
    std::vector<uint8_t> out(kRomBlockSize, 0xFF);
    // Block 83 is the second of n88_1.rom, so reading starts at byte 4096.
    in.seekg(static_cast<std::streamoff>(block - f.first) * kRomBlockSize);
    in.read(reinterpret_cast<char*>(out.data()), kRomBlockSize);
    return out;
  }
  return GenerateRomBlock(block);
}

}  // namespace rz::sim
