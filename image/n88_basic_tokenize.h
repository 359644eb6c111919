// SPDX-License-Identifier: MIT
// An N88-BASIC listing (UTF-8 text as `get --text` writes it) turned back into the
// program N88-BASIC stores for it, and the test that tells a stored program from
// text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/pc88_text.h"

namespace rz {

// Where the lines' links start: N88-BASIC keeps its program from this address, and
// the links of a saved program are the addresses the lines had there.
inline constexpr uint16_t kN88ProgramBase = 0x0001;

// N88-BASIC's highest line number.
inline constexpr unsigned kN88LastLineNumber = 65529;

struct TokenizeError {
  std::size_t line = 0;  // 1-based line of the input text
  std::string message;   // in English, without the line
};

struct TokenizeResult {
  std::vector<std::uint8_t> program;  // empty when `error` is set
  std::optional<TokenizeError> error;
  int lines = 0;                      // program lines stored
};

// Tokenises a listing as N88-BASIC does when it loads the program as text: lines in
// any order, a later line with the same number replacing the earlier one, a line
// number alone deleting its line. The program ends with a zero link.
TokenizeResult TokenizeN88Listing(std::string_view utf8Listing, Pc88Charset charset = Pc88Charset::Kanji);

// True when `bytes` read as a stored program: a chain of lines whose links follow
// their lengths, ascending line numbers, ended by a zero link.
bool LooksLikeTokenizedN88(std::span<const std::uint8_t> bytes);

}  // namespace rz
