// SPDX-License-Identifier: MIT
// The client's side of the packet format, written independently of the PC's framing
// (bit strings, a bitwise CRC) so that link tests check one against the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace rz::linktest {

using Bytes = std::vector<uint8_t>;

// CRC-16 with polynomial 0x1021 (preset 0xFFFF unless given), one bit at a time.
uint16_t BitwiseCrc(const Bytes& bytes, uint16_t preset = 0xFFFF);

// Bytes as one bit string (each byte MSB first) cut into 7-bit groups, the last
// zero-filled; each group as the line byte value + 0x40.
Bytes PackChars(const Bytes& bytes);
// The first `count` bytes that the line characters stand for.
Bytes UnpackChars(const Bytes& chars, size_t count);

// Characters on the line for a packet with `payloadLength` bytes, start included.
size_t LineSize(size_t payloadLength);

struct LinePacketOptions {
  int lengthField = -1;  // the 16-bit length to send; -1: the payload's length
  bool badCrc = false;   // send a CRC that does not match
};

// A whole packet as the client puts it on the line.
Bytes LinePacket(uint8_t start, uint16_t sequence, const Bytes& payload, LinePacketOptions options = {});

// An acknowledgement from the client: payload 1 (accepted) or 0 (refused).
inline Bytes Ack(uint16_t sequence, bool accepted = true) {
  return LinePacket('#', sequence, {static_cast<uint8_t>(accepted ? 1 : 0)});
}

// A packet that the PC wrote, read back from the line.
struct SeenPacket {
  uint8_t start = 0;
  uint16_t sequence = 0;
  Bytes payload;
  bool crcOk = false;
  size_t lineSize = 0;  // characters it took on the line, start included
};
// Parses the packet starting at line[offset]; nullopt when it is cut short.
std::optional<SeenPacket> ParseLinePacket(const Bytes& line, size_t offset = 0);

}  // namespace rz::linktest
