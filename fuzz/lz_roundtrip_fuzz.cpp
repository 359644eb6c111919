// SPDX-License-Identifier: MIT
// Any input up to a block's length: its block must expand back to it, be the block
// of the plain reference encoder, and the expansion must survive the raw bytes
// taken as a block.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "link/lz_encoder.h"
#include "sim/lz_decoder.h"
#include "support/lz_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static rz::LzEncoder encoder;
  static std::vector<uint8_t> block(16384);
  const int n = static_cast<int>(size > 16383 ? 16383 : size);
  const std::vector<uint8_t> input(data, data + n);

  std::vector<uint8_t> out;
  int used = 0;
  rz::sim::DecodeLzBlock(input.data(), n, out, used);  // must not read past n

  int m = 0;
  try {
    m = encoder.Encode(input.data(), n, block.data(), 16384);
  } catch (const rz::OutputOverflow&) {
    if (n < 14534) std::abort();
    if (!rz::test::ReferenceLzEncode(input).empty()) std::abort();
    return 0;
  }
  if (m > 16384 - 24) std::abort();
  const std::vector<uint8_t> exact(block.begin(), block.begin() + m);
  if (!rz::sim::DecodeLzBlock(exact.data(), m, out, used)) std::abort();
  if (used != m || out != input) std::abort();
  if (exact != rz::test::ReferenceLzEncode(input)) std::abort();
  return 0;
}
