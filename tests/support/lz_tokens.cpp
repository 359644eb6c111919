// SPDX-License-Identifier: MIT
#include "support/lz_tokens.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace rz::test {

// Builds LZ blocks from readable token text and makes inputs whose repeats are under control.
// PackLzTokens interleaves flag bytes and data bytes behind a header, and LiteralTokens writes
// text in the form it reads. UniqueTriples draws bytes from a seeded generator and keeps a table
// of the three-byte sequences used so far.
std::vector<uint8_t> PackLzTokens(int n, const std::string& tokens) {
  const int header = n | 0x8000;
  // The header goes out low byte first: n = 5 gives 05 80, followed by the first flag byte, still
  // empty.
  std::vector<uint8_t> out{static_cast<uint8_t>(header & 0xFF), static_cast<uint8_t>(header >> 8), 0};
  size_t flagAt = 2;
  int bitsUsed = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const char c = tokens[i];
    if (c == '0' || c == '1') {
      // Flags fill from the top bit down, so the third one sets 0x20.
      if (c == '1') out[flagAt] = static_cast<uint8_t>(out[flagAt] | (0x80 >> bitsUsed));
      if (++bitsUsed == 8) {
        flagAt = out.size();
        out.push_back(0);
        bitsUsed = 0;
      }
    } else if (c == '[') {
      const size_t close = tokens.find(']', i);
      if (close == std::string::npos) throw std::invalid_argument("unclosed data byte");
      out.push_back(static_cast<uint8_t>(std::stoi(tokens.substr(i + 1, close - i - 1), nullptr, 16)));
      // Continuing from the bracket keeps the digits 0 and 1 inside a data byte from being read as
      // flags.
      i = close;
    }
  }
  return out;
}

std::string LiteralTokens(const std::vector<uint8_t>& data, int from, int count) {
  std::string text;
  char piece[16];
  for (int i = from; i < from + count; ++i) {
    std::snprintf(piece, sizeof piece, " 1 [%02X]", data[static_cast<size_t>(i)]);
    text += piece;
  }
  return text;
}

std::vector<uint8_t> UniqueTriples(int n, uint32_t seed, const std::vector<Copy>& copies) {
  std::vector<uint8_t> data(static_cast<size_t>(n));
  std::vector<bool> seen(1u << 24);
  uint32_t state = seed * 2654435761u + 12345u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  auto triple = [&data](int i) {
    return (static_cast<uint32_t>(data[i - 2]) << 16) | (static_cast<uint32_t>(data[i - 1]) << 8) | data[i];
  };
  for (int i = 0; i < n; ++i) {
    const Copy* copy = nullptr;
    for (const Copy& c : copies) {
      if (i >= c.at && i < c.at + c.length) copy = &c;
    }
    if (copy != nullptr) {
      // Reading bytes already produced lets a copy overlap itself: distance 1 repeats one byte for
      // the whole length.
      data[i] = data[i - copy->distance];
    } else {
      for (int attempt = 0;; ++attempt) {
        if (attempt > 4096) throw std::runtime_error("no fresh byte");
        data[i] = static_cast<uint8_t>(next() >> 24);
        if (i < 2 || !seen[triple(i)]) break;
      }
    }
    // Copied sequences are marked too. After a copy of two or more bytes, the byte that would
    // continue it completes a known sequence and is drawn again.
    if (i >= 2) seen[triple(i)] = true;
  }
  return data;
}

}  // namespace rz::test
