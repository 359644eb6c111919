// SPDX-License-Identifier: MIT
#include "sim/reply_blocks.h"

#include <algorithm>
#include <cstddef>

namespace rz::sim {

namespace {

// Builds reply blocks, each a header from PutHeader followed by the body. The run-length encoder
// steps through the data by the runs RunAt measures and lets short ones gather as literals until a
// long run or the end flushes them.
constexpr size_t kMaxLiteral = 128;
constexpr size_t kMinRepeat = 3;
constexpr size_t kMaxRepeat = 130;

void PutHeader(std::vector<uint8_t>& out, size_t n, int method) {
  // 300 bytes with method 1 give 0x412C, sent as 2C 41.
  const unsigned h = static_cast<unsigned>(n & 0x3FFF) | (static_cast<unsigned>(method) << 14);
  out.push_back(static_cast<uint8_t>(h & 0xFF));
  out.push_back(static_cast<uint8_t>(h >> 8));
}

size_t RunAt(const std::vector<uint8_t>& d, size_t i) {
  size_t r = 1;
  while (i + r < d.size() && r < kMaxRepeat && d[i + r] == d[i]) ++r;
  return r;
}

}  // namespace

std::vector<uint8_t> EncodeRunLengthBlock(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  PutHeader(out, data.size(), 1);
  size_t i = 0;
  size_t literalStart = 0;
  auto flushLiteral = [&](size_t end) {
    // 200 pending bytes become two tokens, 0x7F for 128 and 0x47 for 72.
    while (literalStart < end) {
      const size_t len = std::min(kMaxLiteral, end - literalStart);
      out.push_back(static_cast<uint8_t>(len - 1));
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(literalStart),
                 data.begin() + static_cast<std::ptrdiff_t>(literalStart + len));
      literalStart += len;
    }
  };
  while (i < data.size()) {
    const size_t run = RunAt(data, i);
    if (run >= kMinRepeat) {
      flushLiteral(i);
      // A run of 5 gives 0x82; the cap of 130 gives 0xFF, the highest token.
      out.push_back(static_cast<uint8_t>(0x80 + (run - kMinRepeat)));
      out.push_back(data[i]);
      i += run;
      literalStart = i;
    } else {
      // literalStart stays put, so these bytes join the pending literals.
      i += run;
    }
  }
  flushLiteral(data.size());
  return out;
}

std::vector<uint8_t> EncodeStoredBlock(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  PutHeader(out, data.size(), 0);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace rz::sim
