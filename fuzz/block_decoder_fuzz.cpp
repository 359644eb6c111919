// SPDX-License-Identifier: MIT
// Expands arbitrary blocks: the decoder must never read past the block nor write
// past the capacity, must judge a block the same whatever the capacity, and must
// leave the buffer untouched when it refuses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "link/block_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the capacity; the rest is the block.
  const int capacity = (data[0] | (data[1] << 8)) % 16400;
  const int blockSize = static_cast<int>(size - 2);
  // Exact-size copies, so the sanitizer sees any access past their ends.
  std::unique_ptr<uint8_t[]> block(new uint8_t[static_cast<size_t>(blockSize)]);
  if (blockSize > 0) std::memcpy(block.get(), data + 2, static_cast<size_t>(blockSize));
  std::unique_ptr<uint8_t[]> small(new uint8_t[static_cast<size_t>(capacity) + 1]);
  std::unique_ptr<uint8_t[]> full(new uint8_t[16383]);
  std::memset(small.get(), 0xA5, static_cast<size_t>(capacity) + 1);
  std::memset(full.get(), 0x5A, 16383);

  const bool okSmall = rz::DecodeBlock(small.get(), capacity, block.get(), blockSize);
  const bool okFull = rz::DecodeBlock(full.get(), 16383, block.get(), blockSize);
  if (okSmall != okFull) std::abort();
  if (small[static_cast<size_t>(capacity)] != 0xA5) std::abort();  // one past the capacity
  if (!okSmall) {
    for (int i = 0; i < capacity; ++i) {
      if (small[static_cast<size_t>(i)] != 0xA5) std::abort();
    }
    return 0;
  }
  const int n = (block[0] | (block[1] << 8)) & 0x3FFF;
  const int k = n < capacity ? n : capacity;
  if (std::memcmp(small.get(), full.get(), static_cast<size_t>(k)) != 0) std::abort();
  for (int i = k; i < capacity; ++i) {
    if (small[static_cast<size_t>(i)] != 0xA5) std::abort();
  }
  for (int i = n; i < 16383; ++i) {
    if (full[static_cast<size_t>(i)] != 0x5A) std::abort();
  }
  return 0;
}
