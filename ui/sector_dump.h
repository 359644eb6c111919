// SPDX-License-Identifier: MIT
// A sector's bytes as the sector view shows them: 16 bytes a line, the offset, the
// bytes in hex and the same bytes as CP932 text (half-width kana and double-byte
// characters decoded, anything else that does not print as ".").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rz {

// UTF-8, lines ended by "\n".
std::string SectorDumpText(const uint8_t* data, size_t size);

}  // namespace rz
