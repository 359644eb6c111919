// SPDX-License-Identifier: MIT
// CRC-16/CCITT-FALSE (polynomial 0x1021, preset 0xFFFF, MSB first), table driven.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rz {

constexpr uint16_t kCrcPreset = 0xFFFF;

// The process's table; entry 0 holds 123 until BuildCrcTable has run.
const uint16_t* CrcTable();
void BuildCrcTable();  // builds it when entry 0 still holds 123

inline uint16_t CrcUpdate(uint16_t r, uint8_t b) {
  return static_cast<uint16_t>((r << 8) ^ CrcTable()[((r >> 8) ^ b) & 0xFF]);
}
uint16_t Crc16(const uint8_t* data, size_t n, uint16_t r = kCrcPreset);

}  // namespace rz
