// SPDX-License-Identifier: MIT
// Reads an LZ block the way the client does: a flag byte first, and the next byte of
// the stream taken as the new flag byte as soon as the eighth bit of one is used.
// Every read is bounded by the bytes received; a stream that asks for more, copies
// from before the start of the output, overruns the declared length or ends without
// its end token is refused.
#include "sim/lz_decoder.h"

#include <cstddef>

namespace rz::sim {

namespace {

class StreamReader {
 public:
  StreamReader(const uint8_t* block, int size) : block_(block), size_(size) {}

  bool Start() {
    pos_ = 2;
    return LoadFlagByte();
  }

  int Bit() {
    if (failed_) return 0;
    const int bit = (flags_ & mask_) != 0 ? 1 : 0;
    mask_ >>= 1;
    if (mask_ == 0) LoadFlagByte();
    return bit;
  }

  int Bits(int count) {
    int v = 0;
    for (int i = 0; i < count; ++i) v = (v << 1) | Bit();
    return v;
  }

  int Byte() {
    if (failed_ || pos_ >= size_) {
      failed_ = true;
      return 0;
    }
    return block_[pos_++];
  }

  bool Failed() const { return failed_; }
  int Position() const { return pos_; }

 private:
  bool LoadFlagByte() {
    flags_ = Byte();
    mask_ = 0x80;
    return !failed_;
  }

  const uint8_t* block_;
  int size_;
  int pos_ = 0;
  int flags_ = 0;
  int mask_ = 0x80;
  bool failed_ = false;
};

// hi of the 16-bit value 65536 - distance, from the distance code.
int ReadDistanceHigh(StreamReader& in) {
  const int x = in.Bit();
  if (in.Bit()) return 0xFE | x;
  if (in.Bit()) return 0xFC | x;
  int v = 2 * x + in.Bit();
  if (in.Bit()) return 0xF8 | v;
  v = 2 * v + in.Bit();
  if (in.Bit()) return 0xF0 | v;
  return 0xE0 | (2 * v + in.Bit());
}

int ReadLength(StreamReader& in) {
  for (int length = 3; length <= 6; ++length) {
    if (in.Bit()) return length;
  }
  if (in.Bit()) return 7 + in.Bit();
  if (in.Bit()) return 17 + in.Byte();
  return 9 + in.Bits(3);
}

}  // namespace

bool DecodeLzBlock(const uint8_t* block, int size, std::vector<uint8_t>& out, int& blockSize) {
  out.clear();
  blockSize = 0;
  if (block == nullptr || size < 3) return false;
  const int header = block[0] | (block[1] << 8);
  if ((header >> 14) != 2) return false;
  const std::size_t n = static_cast<std::size_t>(header & 0x3FFF);
  out.reserve(n);

  StreamReader in(block, size);
  if (!in.Start()) return false;
  for (;;) {
    if (in.Bit()) {
      const int literal = in.Byte();
      if (in.Failed() || out.size() >= n) return false;
      out.push_back(static_cast<uint8_t>(literal));
      continue;
    }
    const int lo = in.Byte();
    int hi = 0xFF;
    int length = 3;
    if (in.Bit()) {
      hi = ReadDistanceHigh(in);
      length = ReadLength(in);
    } else if (lo == 0) {
      if (in.Failed() || out.size() != n) return false;
      blockSize = in.Position();
      return true;
    }
    if (in.Failed()) return false;
    const std::size_t distance = static_cast<std::size_t>(65536 - (256 * hi + lo));
    if (distance > out.size() || out.size() + static_cast<std::size_t>(length) > n) return false;
    // One byte at a time: a distance shorter than the length repeats a pattern.
    std::size_t from = out.size() - distance;
    for (int i = 0; i < length; ++i) out.push_back(out[from++]);
  }
}

bool DecodeLzBlock(const uint8_t* block, int size, std::vector<uint8_t>& out) {
  int blockSize = 0;
  return DecodeLzBlock(block, size, out, blockSize);
}

}  // namespace rz::sim
