// SPDX-License-Identifier: MIT
#include "image/media_codes.h"

#include "image/d88.h"

namespace rz {

const char* MediaName(int mediaCode) {
  switch (mediaCode) {
    case kMedia2D: return "2D";
    case kMedia2DD: return "2DD";
    case kMedia2HD: return "2HD";
    default: return "???";  // 2 (a client reply never asked for) and anything unknown
  }
}

int MediaCodeOfMediaByte(uint8_t mediaByte) {
  if (mediaByte == kMediaByte2HD) return kMedia2HD;
  if (mediaByte == kMediaByte2DD) return kMedia2DD;
  return kMedia2D;
}

uint8_t MediaByteForCode(int mediaCode) {
  if (mediaCode == kMedia2HD) return kMediaByte2HD;
  if (mediaCode == kMedia2DD) return kMediaByte2DD;
  return kMediaByte2D;
}

}  // namespace rz
