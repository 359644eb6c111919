// SPDX-License-Identifier: MIT
// How much of the line carries payload: a packet of n payload bytes is one start
// character and ceil(8 * (n + 6) / 7) wire characters, each sent as 10 bits.
#include <cstdio>

namespace {

long LineChars(long n) { return 1 + (8 * (n + 6) + 6) / 7; }

void Report(const char* what, long payload, long useful) {
  const long chars = LineChars(payload);
  std::printf("%-44s payload %5ld  line chars %5ld  useful %5ld  share %6.2f%%  (bits %5.2f%%)\n", what, payload,
              chars, useful, 100.0 * static_cast<double>(useful) / static_cast<double>(chars),
              100.0 * 8.0 * static_cast<double>(useful) / (10.0 * static_cast<double>(chars)));
}

}  // namespace

int main() {
  // Track replies: count byte, 12-byte descriptors, sector data; sent uncompressed.
  Report("2D track reply, 16 x 256 (stored)", 1 + 12 * 16 + 4096, 16 * 256);
  Report("2DD track reply, 16 x 256 (stored)", 1 + 12 * 16 + 4096, 16 * 256);
  Report("2HD track reply, 26 x 256 (stored)", 1 + 12 * 26 + 6656, 26 * 256);
  Report("2HD track reply, 8 x 1024 (stored)", 1 + 12 * 8 + 8192, 8 * 1024);
  // ROM blocks: 4096 bytes each.
  Report("ROM block (stored)", 4096, 4096);
  Report("hello reply (5 bytes)", 5, 5);
  Report("acknowledgement (1 byte)", 1, 1);
  return 0;
}
