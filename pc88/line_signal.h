// SPDX-License-Identifier: MIT
// Characters on an asynchronous serial line as a waveform: what a receiver set to one
// format makes of characters sent back to back in another. With equal formats the
// characters pass unchanged; at another bit rate they arrive as garbage, fewer or
// more of them, with framing errors, as a real UART would see them.
#pragma once

#include <cstdint>
#include <vector>

namespace rz::pc88 {

struct LineFormat {
  int rate = 9600;     // bit/s
  int dataBits = 8;    // 5-8
  char parity = 'N';   // 'N', 'E', 'O'
  int stopHalves = 2;  // stop bits in halves: 2, 3 or 4

  bool operator==(const LineFormat&) const = default;
};

struct LineChar {
  uint8_t value = 0;
  bool framingError = false;
  bool parityError = false;
  double endSeconds = 0;  // when the receiver has the character, from the first start bit
};

// The time one character of `f` takes on the line.
double CharSeconds(const LineFormat& f);

// What a receiver in format `rx` takes from `bytes` sent back to back in format `tx`
// (the line idle before and after).
std::vector<LineChar> ReceiveAs(const std::vector<uint8_t>& bytes, const LineFormat& tx, const LineFormat& rx);

}  // namespace rz::pc88
