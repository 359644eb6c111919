// SPDX-License-Identifier: MIT
#include "jobs/sector_descriptors.h"

#include "image/d88_sector.h"

namespace rz {

int DescriptorLengthBase(int n) { return (n >= 0 && n <= 6) ? (128 << n) : 256; }

SectorDescriptor UnpackDescriptor(const uint8_t* b) {
  SectorDescriptor d;
  d.r = b[0];
  d.length = static_cast<uint16_t>(b[1] | (b[2] << 8));
  d.offset = static_cast<uint16_t>(b[3] | (b[4] << 8));
  d.c = b[5];
  d.h = b[6];
  d.n = b[7];
  d.density = b[8];
  d.st0 = b[9];
  d.st1 = b[10];
  d.st2 = b[11];
  return d;
}

void PackDescriptor(const SectorDescriptor& d, uint8_t* b) {
  b[0] = d.r;
  b[1] = static_cast<uint8_t>(d.length & 0xFF);
  b[2] = static_cast<uint8_t>(d.length >> 8);
  b[3] = static_cast<uint8_t>(d.offset & 0xFF);
  b[4] = static_cast<uint8_t>(d.offset >> 8);
  b[5] = d.c;
  b[6] = d.h;
  b[7] = d.n;
  b[8] = d.density;
  b[9] = d.st0;
  b[10] = d.st1;
  b[11] = d.st2;
}

// The client sends every field as a difference to the previous sector's, so that a
// regular track (consecutive sectors of one size, data back to back) is all zeros
// after its first descriptor.
void DecodeSectorDescriptors(uint8_t* descriptors, int n, int t) {
  SectorDescriptor p;
  p.c = static_cast<uint8_t>(t / 2);
  p.h = static_cast<uint8_t>(t % 2);
  p.n = 1;
  p.density = kLineDensityMfm;
  for (int i = 0; i < n; ++i) {
    uint8_t* bytes = descriptors + i * kDescriptorSize;
    const SectorDescriptor w = UnpackDescriptor(bytes);
    SectorDescriptor d;
    d.r = static_cast<uint8_t>(p.r + 1 - w.r);
    d.c = static_cast<uint8_t>(p.c + w.c);
    d.h = static_cast<uint8_t>(p.h + w.h);
    d.n = static_cast<uint8_t>(p.n + w.n);
    d.density = static_cast<uint8_t>(p.density + w.density);
    d.st0 = static_cast<uint8_t>(p.st0 + w.st0);
    d.st1 = static_cast<uint8_t>(p.st1 + w.st1);
    d.st2 = static_cast<uint8_t>(p.st2 + w.st2);
    const int size = DescriptorLengthBase(d.n);
    d.length = static_cast<uint16_t>(w.length + size);
    d.offset = (i == 0) ? static_cast<uint16_t>(-w.offset)
                        : static_cast<uint16_t>(p.offset + size - w.offset);
    PackDescriptor(d, bytes);
    p = d;
  }
}

}  // namespace rz
