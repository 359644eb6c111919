// SPDX-License-Identifier: MIT
// The per-sector descriptors of a track reply, sent as differences.
#pragma once

#include <cstdint>

namespace rz {

constexpr int kDescriptorSize = 12;

struct SectorDescriptor {
  uint8_t r = 0;
  uint16_t length = 0;
  uint16_t offset = 0;
  uint8_t c = 0, h = 0, n = 0;
  uint8_t density = 0;  // 0x40 MFM, 0x00 FM
  uint8_t st0 = 0, st1 = 0, st2 = 0;
};

int NominalSectorSize(int n);  // 128 << n for 0..6, 256 from 7 on

// Decodes the n descriptors (12 bytes each) of track t in place.
void DecodeSectorDescriptors(uint8_t* descriptors, int n, int t);
SectorDescriptor UnpackDescriptor(const uint8_t* bytes);
void PackDescriptor(const SectorDescriptor& d, uint8_t* bytes);

}  // namespace rz
