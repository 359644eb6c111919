// SPDX-License-Identifier: MIT
#include "support/client_packets.h"

namespace rz::linktest {

uint16_t BitwiseCrc(const Bytes& bytes, uint16_t preset) {
  uint16_t r = preset;
  for (uint8_t b : bytes) {
    for (int bit = 7; bit >= 0; --bit) {
      const bool in = ((b >> bit) & 1) != 0;
      const bool top = (r & 0x8000) != 0;
      r = static_cast<uint16_t>(r << 1);
      if (in != top) r ^= 0x1021;
    }
  }
  return r;
}

Bytes PackChars(const Bytes& bytes) {
  std::vector<bool> bits;
  for (uint8_t b : bytes)
    for (int bit = 7; bit >= 0; --bit) bits.push_back(((b >> bit) & 1) != 0);
  while (bits.size() % 7 != 0) bits.push_back(false);
  Bytes chars;
  for (size_t i = 0; i < bits.size(); i += 7) {
    int v = 0;
    for (size_t j = 0; j < 7; ++j) v = (v << 1) | (bits[i + j] ? 1 : 0);
    chars.push_back(static_cast<uint8_t>(v + 0x40));
  }
  return chars;
}

Bytes UnpackChars(const Bytes& chars, size_t count) {
  std::vector<bool> bits;
  for (uint8_t c : chars) {
    const int v = c - 0x40;
    for (int bit = 6; bit >= 0; --bit) bits.push_back(((v >> bit) & 1) != 0);
  }
  Bytes out;
  for (size_t i = 0; i + 8 <= bits.size() && out.size() < count; i += 8) {
    int b = 0;
    for (size_t j = 0; j < 8; ++j) b = (b << 1) | (bits[i + j] ? 1 : 0);
    out.push_back(static_cast<uint8_t>(b));
  }
  return out;
}

size_t LineSize(size_t payloadLength) { return 1 + (8 * (payloadLength + 6) + 6) / 7; }

Bytes LinePacket(uint8_t start, uint16_t sequence, const Bytes& payload, LinePacketOptions options) {
  const auto length = static_cast<uint16_t>(options.lengthField >= 0 ? options.lengthField : static_cast<int>(payload.size()));
  Bytes body = {static_cast<uint8_t>(sequence & 0xFF), static_cast<uint8_t>(sequence >> 8),
                static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
  body.insert(body.end(), payload.begin(), payload.end());
  uint16_t crc = BitwiseCrc(body);
  if (options.badCrc) crc ^= 0x0001;
  body.push_back(static_cast<uint8_t>(crc & 0xFF));
  body.push_back(static_cast<uint8_t>(crc >> 8));
  Bytes line = {start};
  const Bytes chars = PackChars(body);
  line.insert(line.end(), chars.begin(), chars.end());
  return line;
}

std::optional<SeenPacket> ParseLinePacket(const Bytes& line, size_t offset) {
  if (offset + 6 > line.size()) return std::nullopt;
  SeenPacket p;
  p.start = line[offset];
  const Bytes head = UnpackChars(Bytes(line.begin() + static_cast<std::ptrdiff_t>(offset) + 1, line.begin() + static_cast<std::ptrdiff_t>(offset) + 6), 4);
  if (head.size() < 4) return std::nullopt;
  p.sequence = static_cast<uint16_t>(head[0] | (head[1] << 8));
  const size_t n = static_cast<size_t>((head[2] | (head[3] << 8)) & 0x3FFF);
  p.lineSize = LineSize(n);
  if (offset + p.lineSize > line.size()) return std::nullopt;
  const Bytes body = UnpackChars(Bytes(line.begin() + static_cast<std::ptrdiff_t>(offset) + 1, line.begin() + static_cast<std::ptrdiff_t>(offset + p.lineSize)), n + 6);
  p.payload.assign(body.begin() + 4, body.begin() + 4 + static_cast<std::ptrdiff_t>(n));
  const uint16_t crc = static_cast<uint16_t>(body[n + 4] | (body[n + 5] << 8));
  p.crcOk = crc == BitwiseCrc(Bytes(body.begin(), body.begin() + 4 + static_cast<std::ptrdiff_t>(n)));
  return p;
}

}  // namespace rz::linktest
