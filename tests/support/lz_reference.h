// SPDX-License-Identifier: MIT
// The LZ block encoder written as plainly as its rules read, without any of the
// production encoder's shortcuts: the yardstick the production encoder must match
// byte for byte.
#pragma once

#include <cstdint>
#include <vector>

namespace rz::test {

// The block for `data`; empty when it would not fit `capacity`.
std::vector<uint8_t> ReferenceLzEncode(const std::vector<uint8_t>& data, int capacity = 16384);

}  // namespace rz::test
