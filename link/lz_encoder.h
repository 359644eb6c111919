// SPDX-License-Identifier: MIT
// The LZ coding of blocks the PC sends to the client (method 2).
#pragma once

#include <cstdint>
#include <memory>

namespace rz {

// Raised by Encode when the block would not fit its capacity.
struct OutputOverflow {};

class LzEncoder {
 public:
  static constexpr int kMaxInput = 16383;
  static constexpr int kMaxDistance = 8191;
  static constexpr int kMaxLength = 272;

  LzEncoder();
  ~LzEncoder();
  LzEncoder(const LzEncoder&) = delete;
  LzEncoder& operator=(const LzEncoder&) = delete;

  // Encodes n input bytes (0..16383) into one block at `output`; returns its size.
  // Throws OutputOverflow when it would not fit `capacity`.
  int Encode(const uint8_t* data, int n, uint8_t* output, int capacity);

  // The work tables, allocated once and filled anew for every block.
  struct Tables;

 private:
  std::unique_ptr<Tables> tables_;
};

}  // namespace rz
