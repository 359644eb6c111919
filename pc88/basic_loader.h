// SPDX-License-Identifier: MIT
// What BASIC does with the client program it loads from the line and runs: the
// ASCII program up to the end-of-file byte, its machine code taken from the DATA
// lines by the program's own rules (hex strings up to "*", then the length and the
// sum), checked, and the addresses it pokes the code to and calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rz::pc88 {

struct LoadedProgram {
  std::vector<uint8_t> code;
  uint16_t loadAddress = 0;  // from the variable the POKE adds to ("AD=&HC000")
  uint16_t entry = 0;        // from the variable CALL is given ("X=&HC000")
  std::optional<uint16_t> memoryTop;  // CLEAR's second argument
};

// Longest line the loader takes (characters before CR LF).
constexpr size_t kLongestBasicLine = 250;
constexpr uint8_t kEndOfFile = 0x1A;

// Takes the program text (the bytes up to, not including, the end-of-file byte).
// On failure returns nullopt and sets `error` to what BASIC would print (the
// program's own "CHECKSUM ERROR", or a syntax error with its line number).
std::optional<LoadedProgram> LoadBasicProgram(const std::vector<uint8_t>& text, std::string& error);

}  // namespace rz::pc88
