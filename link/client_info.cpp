// SPDX-License-Identifier: MIT
#include "link/client_info.h"

namespace rz {

// Copies the reply to and from its fields by fixed position, so both directions must keep the same
// order and need kSize bytes at the pointer.
ClientInfo ClientInfo::FromBytes(const uint8_t* bytes) {
  ClientInfo info;
  info.versionMajor = bytes[0];
  info.versionMinor = bytes[1];
  info.hdDrives = bytes[2];
  info.romMask = bytes[3];
  info.variableRate = bytes[4];
  return info;
}

void ClientInfo::ToBytes(uint8_t* bytes) const {
  bytes[0] = versionMajor;
  bytes[1] = versionMinor;
  bytes[2] = hdDrives;
  bytes[3] = romMask;
  bytes[4] = variableRate;
}

}  // namespace rz
