// SPDX-License-Identifier: MIT
// The media codes the client speaks of (the drive's kind of floppy) and their names.
#pragma once

#include <cstdint>

namespace rz {

constexpr int kMedia2D = 0;
constexpr int kMedia2DD = 1;
constexpr int kMedia2HD = 3;
const char* MediaName(int mediaCode);  // "2D", "2DD", "???", "2HD"; "???" outside 0..3

// Media code <-> a header's media byte: the one mapping the reading, the
// write-back and the virtual client share. Anything unknown is 2D either way.
int MediaCodeOfMediaByte(uint8_t mediaByte);
uint8_t MediaByteForCode(int mediaCode);  // 3 -> 0x20, 1 -> 0x10, else 0x00

}  // namespace rz
