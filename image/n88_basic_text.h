// SPDX-License-Identifier: MIT
// A tokenised N88-BASIC program as UTF-8 text, one "NUMBER TEXT" line per program
// line, as LIST shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/pc88_text.h"

namespace rz {

struct N88ProgramText {
  bool refused = false;              // nothing was converted; `error` says why
  std::string error;
  std::string text;                  // lines ended by "\n"
  int lines = 0;
  std::vector<std::string> damage;   // where the program did not read as a program
};

// Converts a program as stored. `encrypted` programs (saved with the protect
// option) are refused: their bytes are not tokens.
N88ProgramText N88BasicToText(const std::vector<uint8_t>& program, bool encrypted,
                              Pc88Charset charset = Pc88Charset::Kanji);

// The keyword of a one-byte token (0x81-0xFE) or of an extended one (0xFF then
// `code`), nullptr when there is none.
const char* N88Keyword(uint8_t token);
const char* N88ExtendedKeyword(uint8_t code);

// Microsoft binary format numbers as LIST writes them: `bytes` is 4 (single) or 8
// (double) bytes, least significant first, the exponent last.
std::string N88SingleText(const uint8_t* bytes);
std::string N88DoubleText(const uint8_t* bytes);

}  // namespace rz
