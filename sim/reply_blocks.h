// SPDX-License-Identifier: MIT
// The blocks the client sends in "$" packets: stored (method 0) and run-length
// (method 1), each behind its two-byte header (14-bit length, 2-bit method).
#pragma once

#include <cstdint>
#include <vector>

namespace rz::sim {

// Literal runs 0x00-0x7F carry t+1 bytes; repeats 0x80-0xFF stand for (t&0x7F)+3
// copies of the byte that follows. Input of at most 16383 bytes.
std::vector<uint8_t> EncodeRunLengthBlock(const std::vector<uint8_t>& data);
std::vector<uint8_t> EncodeStoredBlock(const std::vector<uint8_t>& data);

}  // namespace rz::sim
