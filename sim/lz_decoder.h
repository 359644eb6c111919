// SPDX-License-Identifier: MIT
// The client's expansion of the LZ blocks (method 2) the PC sends.
#pragma once

#include <cstdint>
#include <vector>

namespace rz::sim {

// Expands one block (header first, `size` bytes available). False when the block is
// not method 2 or its stream is malformed or ends early; never reads past `size`.
bool DecodeLzBlock(const uint8_t* block, int size, std::vector<uint8_t>& out);

// The same, also telling how many bytes the block took (header and every flag byte
// included); bytes after the block, such as a packet's CRC, are not looked at.
bool DecodeLzBlock(const uint8_t* block, int size, std::vector<uint8_t>& out, int& blockSize);

}  // namespace rz::sim
