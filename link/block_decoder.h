// SPDX-License-Identifier: MIT
// Expands the blocks the client sends: stored (method 0) and run-length (method 1).
#pragma once

#include <cstdint>

namespace rz {

constexpr int kMethodStored = 0;
constexpr int kMethodRunLength = 1;
constexpr int kMethodLz = 2;

// Expands the block at `block` (header first; `blockSize` bytes were received) into
// `output`, writing at most `capacity` bytes. False, after logging
// "unsupported-compression method\n", for methods 2 and 3; false also for a body that
// ends before its decoded length is reached (never reads past `blockSize`).
bool DecodeBlock(uint8_t* output, int capacity, const uint8_t* block, int blockSize);

}  // namespace rz
