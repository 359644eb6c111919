// SPDX-License-Identifier: MIT
// The ROM blocks the client reads: 4096-byte blocks 0..239, from ROM image files when
// a folder is given, otherwise generated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rz::sim {

constexpr int kRomBlockSize = 4096;
constexpr int kRomBlockCount = 240;

// Deterministic contents, different for every block.
std::vector<uint8_t> GenerateRomBlock(int block);
// Block `block` from the file that holds it in `folder`; generated when the folder is
// empty, the file is missing or no file holds the block. Bytes beyond the end of a
// short file read as 0xFF, as an unprogrammed ROM does.
std::vector<uint8_t> ReadRomBlock(const std::string& folder, int block);

}  // namespace rz::sim
