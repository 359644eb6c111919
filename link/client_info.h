// SPDX-License-Identifier: MIT
// The client's 5-byte answer to the hello command.
#pragma once

#include <cstdint>

namespace rz {

struct ClientInfo {
  uint8_t versionMajor = 0;
  uint8_t versionMinor = 0;
  uint8_t hdDrives = 0;      // nonzero: drives take 2DD and 2HD media
  uint8_t romMask = 0;       // bit 0 kanji 1, bit 1 kanji 2, bit 2 dictionary, bit 3 CD-ROM BIOS
  uint8_t variableRate = 0;  // nonzero: the client's port can change its rate

  static constexpr int kSize = 5;
  static ClientInfo FromBytes(const uint8_t* bytes);
  void ToBytes(uint8_t* bytes) const;
};

constexpr int kAcceptedMajor = 2;
constexpr int kLowestAcceptedMinor = 6;

}  // namespace rz
