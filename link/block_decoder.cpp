// SPDX-License-Identifier: MIT
#include "link/block_decoder.h"

#include <algorithm>
#include <cstring>

#include "log/log_bridge.h"

namespace rz {

namespace {

constexpr int kHeaderSize = 2;
constexpr int kLengthMask = 0x3FFF;
constexpr uint8_t kRepeatFlag = 0x80;
constexpr int kShortestRepeat = 3;

// Walks the run-length items of a body until n bytes are produced. Writes only the
// first k of them when `out` is given. False when the body ends first: the format
// has no length of its own, so a damaged or short body shows only this way.
bool WalkRunLength(const uint8_t* body, int bodySize, int n, uint8_t* out, int k) {
  int produced = 0;
  int pos = 0;
  while (produced < n) {
    if (pos >= bodySize) return false;
    const uint8_t t = body[pos++];
    if (t & kRepeatFlag) {
      if (pos >= bodySize) return false;
      const uint8_t v = body[pos++];
      const int count = std::min((t & 0x7F) + kShortestRepeat, n - produced);
      if (out && produced < k) std::memset(out + produced, v, static_cast<size_t>(std::min(count, k - produced)));
      produced += count;
    } else {
      // The item that crosses n is cut; only the bytes up to n have to be present.
      const int count = std::min(t + 1, n - produced);
      if (count > bodySize - pos) return false;
      if (out && produced < k) std::memcpy(out + produced, body + pos, static_cast<size_t>(std::min(count, k - produced)));
      pos += count;
      produced += count;
    }
  }
  return true;
}

}  // namespace

bool DecodeBlock(uint8_t* output, int capacity, const uint8_t* block, int blockSize) {
  if (blockSize < kHeaderSize) return false;  // not even a header
  const int h = block[0] | (block[1] << 8);
  const int n = h & kLengthMask;
  const int method = h >> 14;
  if (method != kMethodStored && method != kMethodRunLength) {
    EndOpenLine();  // a line of its own, not the end of a track's line
    LogPrint("unsupported-compression method\n");
    return false;
  }
  const int k = std::min(n, std::max(capacity, 0));
  const uint8_t* body = block + kHeaderSize;
  const int bodySize = blockSize - kHeaderSize;
  if (method == kMethodStored) {
    if (bodySize < n) return false;
    if (k > 0) std::memcpy(output, body, static_cast<size_t>(k));
    return true;
  }
  // Checked whole before anything is written, so a rejected block leaves the
  // caller's buffer as it was.
  if (!WalkRunLength(body, bodySize, n, nullptr, 0)) return false;
  WalkRunLength(body, bodySize, n, output, k);
  return true;
}

}  // namespace rz
