// SPDX-License-Identifier: MIT
// Clearing what a short header read as header bytes: a disk whose first track starts
// before offset 688 has that track's bytes inside the 688-byte buffer, and they
// must not read as track table entries.
#include <cstring>

#include "image/d88.h"

namespace rz {

void NormalizeHeader(uint8_t* header) {
  uint32_t first = kDiskHeaderSize;
  for (int t = 0; t < kTracks2D; ++t) {
    const uint32_t entry = GetLe32(header + kTrackTableOffset + 4 * t);
    if (entry != 0 && entry < first) first = entry;
  }
  if (first < static_cast<uint32_t>(kDiskHeaderSize)) {
    std::memset(header + first, 0, kDiskHeaderSize - first);
  }
}

}  // namespace rz
