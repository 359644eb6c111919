// The media codes the client speaks of (the drive's kind of floppy) and their names.
#pragma once

#include <cstdint>

namespace rz {

constexpr int kMedia2D = 0;
constexpr int kMedia2DD = 1;
constexpr int kMedia2HD = 3;
const char* MediaName(int mediaCode);  // "2D", "2DD", "???", "2HD"; "???" outside 0..3

// Media code that a header's media byte stands for (2D for anything unknown).
int MediaCodeOfMediaByte(uint8_t mediaByte);

}  // namespace rz
