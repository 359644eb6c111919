// SPDX-License-Identifier: MIT
// Byte-exact packing of the D88 disk and sector headers. Fields are little-endian
// and copied one by one, never by overlaying a struct on file bytes.
#include "image/d88.h"

#include <cstring>

namespace rz {

// Translates the disk header and the sector header between file bytes and structs at fixed
// offsets, so that neither the host's byte order nor struct padding matters. Unpack and Pack both
// rest on the four little-endian helpers: the bytes B0 02 00 00 read as 0x2B0, which is 688, and
// are stored back the same way. No length or value is checked here: the caller supplies a buffer
// that holds the complete header and judges the fields itself, as ReadDiskTracks does.
uint32_t GetLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t GetLe16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void PutLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

DiskHeader DiskHeader::Unpack(const uint8_t* bytes) {
  DiskHeader h;
  std::memcpy(h.name.data(), bytes + kDiskNameOffset, kDiskNameSize);
  h.writeProtect = bytes[kDiskProtectOffset];
  h.mediaType = bytes[kDiskMediaOffset];
  h.diskSize = GetLe32(bytes + kDiskSizeOffset);
  for (int t = 0; t < kTrackTableEntries; ++t) {
    h.trackTable[static_cast<size_t>(t)] = GetLe32(bytes + kTrackTableOffset + 4 * t);
  }
  return h;
}

void DiskHeader::Pack(uint8_t* bytes) const {
  // Clearing has to come before the fields are stored. Header bytes that no field covers come out
  // as zero, whatever they held when the header was unpacked.
  std::memset(bytes, 0, kDiskHeaderSize);
  std::memcpy(bytes + kDiskNameOffset, name.data(), kDiskNameSize);
  bytes[kDiskProtectOffset] = writeProtect;
  bytes[kDiskMediaOffset] = mediaType;
  PutLe32(bytes + kDiskSizeOffset, diskSize);
  for (int t = 0; t < kTrackTableEntries; ++t) {
    PutLe32(bytes + kTrackTableOffset + 4 * t, trackTable[static_cast<size_t>(t)]);
  }
}

SectorHeader SectorHeader::Unpack(const uint8_t* bytes) {
  SectorHeader s;
  s.c = bytes[0];
  s.h = bytes[1];
  s.r = bytes[2];
  s.n = bytes[3];
  s.sectorCount = GetLe16(bytes + 4);
  s.density = bytes[6];
  s.deleted = bytes[7];
  s.status = bytes[8];
  s.dataSize = GetLe16(bytes + 14);
  return s;
}

void SectorHeader::Pack(uint8_t* bytes) const {
  // Bytes 9 to 13 belong to no field, so Unpack followed by Pack leaves them zero.
  std::memset(bytes, 0, kSectorHeaderSize);
  bytes[0] = c;
  bytes[1] = h;
  bytes[2] = r;
  bytes[3] = n;
  PutLe16(bytes + 4, sectorCount);
  bytes[6] = density;
  bytes[7] = deleted;
  bytes[8] = status;
  PutLe16(bytes + 14, dataSize);
}

}  // namespace rz
