// SPDX-License-Identifier: MIT
// Test helpers for LZ blocks: a block written from a token text such as
// "1 [41] 0 [F9] 1 1 1 0 1", and inputs whose three-byte sequences never repeat
// except where a copy is asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rz::test {

// The block of n input bytes whose stream is `tokens`: flag bits as 0/1, data bytes
// as [XX] in hexadecimal, anything else a separator. Flag bytes are placed the way
// the block format places them: reserved before their bits, the next one reserved
// as soon as the eighth bit of one has been written.
std::vector<uint8_t> PackLzTokens(int n, const std::string& tokens);

// The token text of `count` literals data[from], data[from + 1], ...
std::string LiteralTokens(const std::vector<uint8_t>& data, int from, int count);

// The end token.
inline const char* kEndToken = " 0 [00] 0";

struct Copy {
  int at;        // first position of the copy
  int distance;  // copies data[at - distance ...] byte by byte
  int length;
};

// n pseudo-random bytes (seeded) in which no three consecutive bytes occur twice,
// apart from the bytes the copies repeat; the byte after a copy never extends it.
std::vector<uint8_t> UniqueTriples(int n, uint32_t seed, const std::vector<Copy>& copies = {});

}  // namespace rz::test
