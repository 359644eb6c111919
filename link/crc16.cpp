// SPDX-License-Identifier: MIT
#include "link/crc16.h"

#include <mutex>

namespace rz {

namespace {

constexpr uint16_t kPolynomial = 0x1021;
// Marks the table as not yet built.
constexpr uint16_t kUnbuiltMark = 123;

uint16_t table[256] = {kUnbuiltMark};
std::once_flag tableBuilt;

uint16_t TableEntry(unsigned i) {
  auto r = static_cast<uint16_t>(i << 8);
  for (int bit = 0; bit < 8; ++bit) {
    r = (r & 0x8000) ? static_cast<uint16_t>((r << 1) ^ kPolynomial) : static_cast<uint16_t>(r << 1);
  }
  return r;
}

}  // namespace

const uint16_t* CrcTable() { return table; }

void BuildCrcTable() {
  // Once per process; the once-flag also orders the build before every reader that
  // went through here, whichever thread built it (the virtual client runs beside us).
  std::call_once(tableBuilt, [] {
    if (table[0] != kUnbuiltMark) return;
    for (unsigned i = 0; i < 256; ++i) table[i] = TableEntry(i);
  });
}

uint16_t Crc16(const uint8_t* data, size_t n, uint16_t r) {
  BuildCrcTable();
  for (size_t i = 0; i < n; ++i) r = CrcUpdate(r, data[i]);
  return r;
}

}  // namespace rz
