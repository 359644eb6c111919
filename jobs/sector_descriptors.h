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

// The length a descriptor's length and offset differences start from: 128 << n for
// N 0..6, and 256 from 7 on, as the client's encoding takes it. It is the wire's own
// base, not a sector's size (that is SectorSizeOfN in image/d88_sector.h): a sector
// of N=7 holds 16,384 bytes but is sent as a difference to 256.
int DescriptorLengthBase(int n);

// Decodes the n descriptors (12 bytes each) of track t in place.
void DecodeSectorDescriptors(uint8_t* descriptors, int n, int t);
SectorDescriptor UnpackDescriptor(const uint8_t* bytes);
void PackDescriptor(const SectorDescriptor& d, uint8_t* bytes);

}  // namespace rz
