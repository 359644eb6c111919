// SPDX-License-Identifier: MIT
#include "pc88/line_signal.h"

#include <cmath>

namespace rz::pc88 {

namespace {

int ParityBits(const LineFormat& f) { return f.parity == 'N' ? 0 : 1; }

// The sent waveform: bit k of the stream (in the sender's bit times) as a level.
struct Waveform {
  const std::vector<uint8_t>& bytes;
  LineFormat f;
  // A character's length in half bits, so that 1.5 stop bits stay exact.
  int halves() const { return 2 * (1 + f.dataBits + ParityBits(f)) + f.stopHalves; }
  double halfSeconds() const { return 0.5 / f.rate; }
  double end() const { return static_cast<double>(bytes.size()) * halves() * halfSeconds(); }

  int Level(double t) const {
    if (t < 0) return 1;
    const long half = static_cast<long>(std::floor(t / halfSeconds()));
    const long ch = half / halves();
    if (ch >= static_cast<long>(bytes.size())) return 1;
    const int bit = static_cast<int>(half % halves()) / 2;  // 0 start, 1.. data, then parity, stop
    if (bit == 0) return 0;
    const uint8_t b = bytes[static_cast<size_t>(ch)];
    if (bit <= f.dataBits) return (b >> (bit - 1)) & 1;
    if (ParityBits(f) && bit == f.dataBits + 1) {
      int ones = 0;
      for (int i = 0; i < f.dataBits; ++i) ones += (b >> i) & 1;
      return f.parity == 'E' ? (ones & 1) : !(ones & 1);
    }
    return 1;
  }

  // The first time at or after t when the line is low; negative when it stays high.
  double NextLow(double t) const {
    const double step = halfSeconds();
    for (double u = std::floor(t / step) * step; u < end(); u += step) {
      const double at = u < t ? t : u;
      if (Level(at + step * 1e-6) == 0) return at;  // the level holds for the half bit
    }
    return -1;
  }
};

}  // namespace

double CharSeconds(const LineFormat& f) {
  return (2.0 * (1 + f.dataBits + ParityBits(f)) + f.stopHalves) * 0.5 / f.rate;
}

std::vector<LineChar> ReceiveAs(const std::vector<uint8_t>& bytes, const LineFormat& tx, const LineFormat& rx) {
  std::vector<LineChar> out;
  if (tx == rx) {
    const double each = CharSeconds(tx);
    for (size_t i = 0; i < bytes.size(); ++i) out.push_back({bytes[i], false, false, each * static_cast<double>(i + 1)});
    return out;
  }
  const Waveform w{bytes, tx};
  const double bit = 1.0 / rx.rate;
  double t = 0;
  for (;;) {
    const double start = w.NextLow(t);
    if (start < 0) break;
    // The receiver checks the start bit in its middle; a glitch is no start.
    if (w.Level(start + bit / 2) != 0) {
      t = start + bit / 2;
      continue;
    }
    LineChar c;
    int ones = 0;
    for (int i = 0; i < rx.dataBits; ++i) {
      const int level = w.Level(start + bit * (1.5 + i));
      c.value = static_cast<uint8_t>(c.value | (level << i));
      ones += level;
    }
    double at = start + bit * (1.5 + rx.dataBits);
    if (ParityBits(rx)) {
      const int p = w.Level(at);
      c.parityError = rx.parity == 'E' ? ((ones + p) & 1) != 0 : ((ones + p) & 1) == 0;
      at += bit;
    }
    c.framingError = w.Level(at) == 0;
    c.endSeconds = at;
    out.push_back(c);
    t = at + bit / 2;
  }
  return out;
}

}  // namespace rz::pc88
