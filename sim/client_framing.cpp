// SPDX-License-Identifier: MIT
#include "sim/client_framing.h"

#include <algorithm>
#include <cstddef>

namespace rz::sim {

namespace {

// Packs packets into wire characters and unpacks them again. EncodePacket lays out sequence
// number, length, payload and CRC as bytes, low byte first, and PackSevenBit turns them into
// characters behind the start character. In the other direction PacketReader::Feed gathers
// characters until the length in the header says how many are due, then Finish unpacks them and
// checks the CRC. The reader keeps its state between calls, so one reader serves one byte stream.
constexpr size_t kHeaderBytes = 4;  // sequence number and length
constexpr size_t kHeaderChars = 5;  // enough characters to carry them (35 bits)

}  // namespace

bool IsStartChar(uint8_t b) { return b == '!' || b == '#' || b == '$' || b == '%'; }

uint16_t LineCrc(const uint8_t* data, size_t n, uint16_t crc) {
  for (size_t i = 0; i < n; ++i) {
    crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
  }
  return crc;
}

// The 6 extra bytes are sequence number, length and CRC; adding 6 bits before the division rounds
// up. An empty payload has 48 bits and takes 7 characters.
size_t CharsForPayload(size_t n) { return (8 * (n + 6) + 6) / 7; }

std::vector<uint8_t> PackSevenBit(const std::vector<uint8_t>& bytes) {
  const size_t bits = bytes.size() * 8;
  std::vector<uint8_t> chars((bits + 6) / 7, 0);
  for (size_t i = 0; i < bits; ++i) {
    const int bit = (bytes[i / 8] >> (7 - i % 8)) & 1;
    chars[i / 7] = static_cast<uint8_t>(chars[i / 7] | (bit << (6 - i % 7)));
  }
  // The offset puts the characters in 0x40..0xBF, above all four start characters, so packed data
  // can never look like the start of a packet.
  for (uint8_t& c : chars) c = static_cast<uint8_t>(c + 0x40);
  return chars;
}

std::vector<uint8_t> UnpackSevenBit(const std::vector<uint8_t>& chars, size_t byteCount) {
  std::vector<uint8_t> bytes(byteCount, 0);
  // Stops at whichever runs out first: five header characters carry 35 bits, of which 32 are used.
  // Bits the characters do not supply stay zero.
  const size_t bits = std::min(byteCount * 8, chars.size() * 7);
  for (size_t i = 0; i < bits; ++i) {
    const int bit = ((chars[i / 7] - 0x40) >> (6 - i % 7)) & 1;
    bytes[i / 8] = static_cast<uint8_t>(bytes[i / 8] | (bit << (7 - i % 8)));
  }
  return bytes;
}

std::vector<uint8_t> EncodePacket(uint8_t start, uint16_t sequence, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> bytes;
  bytes.reserve(payload.size() + 6);
  // The length field has 14 bits, so a payload may hold at most 16383 bytes.
  const size_t n = payload.size() & 0x3FFF;
  bytes.push_back(static_cast<uint8_t>(sequence & 0xFF));
  bytes.push_back(static_cast<uint8_t>(sequence >> 8));
  bytes.push_back(static_cast<uint8_t>(n & 0xFF));
  bytes.push_back(static_cast<uint8_t>(n >> 8));
  bytes.insert(bytes.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(n));
  const uint16_t crc = LineCrc(bytes.data(), bytes.size());
  bytes.push_back(static_cast<uint8_t>(crc & 0xFF));
  bytes.push_back(static_cast<uint8_t>(crc >> 8));
  std::vector<uint8_t> out;
  out.reserve(1 + CharsForPayload(n));
  out.push_back(start);
  const std::vector<uint8_t> chars = PackSevenBit(bytes);
  out.insert(out.end(), chars.begin(), chars.end());
  return out;
}

PacketReader::Event PacketReader::Feed(uint8_t byte, ReceivedPacket& packet) {
  if (IsStartChar(byte)) {
    const bool cut = start_ != 0;
    start_ = byte;
    chars_.clear();
    needed_ = kHeaderChars;
    // BadPacket here reports the packet that was cut off; the new one is already being collected.
    return cut ? Event::BadPacket : Event::None;
  }
  if (start_ == 0) return Event::None;  // noise between packets
  if (byte < 0x40 || byte > 0xBF) {
    Reset();
    return Event::BadPacket;
  }
  chars_.push_back(byte);
  if (chars_.size() < needed_) return Event::None;
  if (needed_ == kHeaderChars) {
    const std::vector<uint8_t> head = UnpackSevenBit(chars_, kHeaderBytes);
    const size_t n = static_cast<size_t>(head[2] | (head[3] << 8)) & 0x3FFF;
    // Replaces the header count with the whole packet's. Even an empty payload needs 7 characters,
    // so the header is decoded just once.
    needed_ = CharsForPayload(n);
    if (chars_.size() < needed_) return Event::None;
  }
  return Finish(packet);
}

PacketReader::Event PacketReader::Finish(ReceivedPacket& packet) {
  const std::vector<uint8_t> head = UnpackSevenBit(chars_, kHeaderBytes);
  const size_t n = static_cast<size_t>(head[2] | (head[3] << 8)) & 0x3FFF;
  const std::vector<uint8_t> bytes = UnpackSevenBit(chars_, n + 6);
  // Saved first because Reset clears it.
  const uint8_t start = start_;
  Reset();
  // The CRC covers header and payload; on a mismatch `packet` is left untouched.
  const uint16_t crc = LineCrc(bytes.data(), n + 4);
  if ((crc & 0xFF) != bytes[n + 4] || (crc >> 8) != bytes[n + 5]) return Event::BadPacket;
  packet.start = start;
  packet.sequence = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  packet.payload.assign(bytes.begin() + 4, bytes.begin() + 4 + static_cast<std::ptrdiff_t>(n));
  return Event::Packet;
}

}  // namespace rz::sim
