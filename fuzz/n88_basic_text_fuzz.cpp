// SPDX-License-Identifier: MIT
// Treats arbitrary bytes as a tokenised N88-BASIC program: the listing must end,
// read only the program's bytes, give valid UTF-8 with one text line per program
// line, and refuse exactly the programs marked encrypted.
//
// Input: byte 0 bit 0 marks the program encrypted, bit 1 chooses the graphics
// character set; the rest is the program as stored.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/n88_basic_text.h"

namespace {

bool IsUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<uint8_t>(s[i]);
    size_t len = 1;
    if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
    } else if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0x80) {
      return false;
    }
    if (i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 64 * 1024) return 0;
  const bool encrypted = (data[0] & 1) != 0;
  const rz::Pc88Charset charset = (data[0] & 2) ? rz::Pc88Charset::Graphics : rz::Pc88Charset::Kanji;
  const std::vector<uint8_t> program(data + 1, data + size);

  const rz::N88ProgramText t = rz::N88BasicToText(program, encrypted, charset);
  if (t.refused != encrypted) std::abort();
  if (t.refused) {
    if (t.error.empty() || !t.text.empty() || t.lines != 0) std::abort();
    return 0;
  }
  // Every line takes at least its five bytes of head and end.
  if (t.lines < 0 || static_cast<size_t>(t.lines) > program.size() / 5 + 1) std::abort();
  size_t newlines = 0;
  for (char c : t.text) newlines += c == '\n' ? 1 : 0;
  if (newlines != static_cast<size_t>(t.lines)) std::abort();
  if (!IsUtf8(t.text)) std::abort();
  for (const std::string& d : t.damage) {
    if (d.empty()) std::abort();
  }

  if (program.size() >= 8) {
    if (rz::N88SingleText(program.data()).empty() || rz::N88DoubleText(program.data()).empty()) std::abort();
  }
  return 0;
}
