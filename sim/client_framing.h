// SPDX-License-Identifier: MIT
// The client's side of the packet framing, kept apart from the PC's on purpose: the
// packet's bytes are laid out as one bit string and cut into 7-bit groups, so that a
// fault in either implementation shows up as a disagreement between the two.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace rz::sim {

// CRC-16 as the line uses it (polynomial 0x1021, MSB first, preset 0xFFFF), computed
// bit by bit.
uint16_t LineCrc(const uint8_t* data, size_t n, uint16_t crc = 0xFFFF);

// The wire characters of one packet: the start character, then the sequence number,
// the length, the payload and the CRC packed 7 bits a character.
std::vector<uint8_t> EncodePacket(uint8_t start, uint16_t sequence, const std::vector<uint8_t>& payload);

// Packs bytes MSB first into 7-bit groups (the last one zero-filled) and returns the
// characters (value + 0x40).
std::vector<uint8_t> PackSevenBit(const std::vector<uint8_t>& bytes);
// The inverse: the first `byteCount` bytes the characters carry.
std::vector<uint8_t> UnpackSevenBit(const std::vector<uint8_t>& chars, size_t byteCount);

// Number of wire characters after the start character for a payload of n bytes.
size_t CharsForPayload(size_t n);

struct ReceivedPacket {
  uint8_t start = 0;  // '!', '#', '$' or '%'
  uint16_t sequence = 0;
  std::vector<uint8_t> payload;
};

// Collects packets from the byte stream the PC sends. A packet with a character
// outside 0x40..0xBF or a bad CRC is dropped; a start character inside a packet
// begins a new packet.
class PacketReader {
 public:
  enum class Event { None, Packet, BadPacket };
  // Takes one byte; on Event::Packet the packet is in `packet`.
  Event Feed(uint8_t byte, ReceivedPacket& packet);
  bool inPacket() const { return start_ != 0; }
  void Reset() { start_ = 0; chars_.clear(); }

 private:
  Event Finish(ReceivedPacket& packet);
  uint8_t start_ = 0;
  std::vector<uint8_t> chars_;
  size_t needed_ = 0;
};

bool IsStartChar(uint8_t b);

}  // namespace rz::sim
