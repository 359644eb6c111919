// SPDX-License-Identifier: MIT
// The commands the client program answers and the start characters of its packets,
// written down on the client's side on their own, so that a wrong code on the PC's
// side shows up as a refused or misread command instead of agreeing with itself.
#pragma once

#include <cstdint>

namespace rz::sim {

enum ClientCommand : uint8_t {
  kCommandEnd = 0x00,
  kCommandHello = 0x01,
  kCommandMedia = 0x02,
  kCommandReadStart = 0x03,
  kCommandReadTrack = 0x04,
  kCommandReadTrackStep = 0x05,
  kCommandReadRom = 0x07,
  kCommandWriteTrack = 0x09,
};

// Start characters: a command, data, an encoded block, data (second form).
constexpr uint8_t kPacketCommand = '!';
constexpr uint8_t kPacketData = '#';
constexpr uint8_t kPacketBlock = '$';
constexpr uint8_t kPacketDataAlt = '%';

}  // namespace rz::sim
