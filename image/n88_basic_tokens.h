// SPDX-License-Identifier: MIT
// The control bytes of tokenised N88-BASIC that are neither keywords nor text: the
// lead bytes of constants and line references, and the keywords stored with a
// colon before them.
#pragma once

#include <cstdint>

namespace rz::n88 {

inline constexpr uint8_t kOctal = 0x0B;       // &O: 2 bytes follow
inline constexpr uint8_t kHex = 0x0C;         // &H: 2 bytes follow
inline constexpr uint8_t kLinePointer = 0x0D; // a line reference turned into its line's address by RUN
inline constexpr uint8_t kLineNumber = 0x0E;  // a line reference as typed: 2 bytes follow
inline constexpr uint8_t kByte = 0x0F;        // 10-255: 1 byte follows
inline constexpr uint8_t kDigit0 = 0x11;      // 0-9 are 0x11-0x1A
inline constexpr uint8_t kDigit9 = 0x1A;
inline constexpr uint8_t kTen = 0x1B;         // 10 in Microsoft BASICs; read, never written
inline constexpr uint8_t kInt = 0x1C;         // 2 bytes follow
inline constexpr uint8_t kSingle = 0x1D;      // 4 bytes of Microsoft binary format follow
inline constexpr uint8_t kDouble = 0x1F;      // 8 bytes
inline constexpr uint8_t kData = 0x84;
inline constexpr uint8_t kRem = 0x8F;
inline constexpr uint8_t kElse = 0x9F;        // stored as ":ELSE"
inline constexpr uint8_t kQuote = 0xE9;       // ' stored as ":REM'"
inline constexpr uint8_t kExtended = 0xFF;    // a keyword of the second table follows

}  // namespace rz::n88
