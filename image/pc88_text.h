// SPDX-License-Identifier: MIT
// Text bytes of PC-8801 programs and file names as UTF-8: ASCII, half-width kana,
// the machine's graphic characters and, where a pair of bytes makes one, CP932
// double-byte characters. What has no Unicode form (control codes among it) is
// shown as \xNN, or as %NN in a name for this machine's folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rz {

// How a byte that could lead a CP932 pair is read.
enum class Pc88Charset {
  Kanji,     // a valid CP932 pair is one double-byte character (N88 日本語 BASIC)
  Graphics,  // every byte is one character (BASIC without kanji)
};

// How a byte without a character is written.
enum class Pc88Escape {
  Text,      // \xNN: for the terminal, the log and listings
  FileName,  // %NN, and '/' and '%' too: a name that stays one name in a folder
};

// Appends the UTF-8 of `size` bytes to `out`.
void AppendPc88Text(std::string& out, const uint8_t* bytes, size_t size, Pc88Charset charset,
                    Pc88Escape escape = Pc88Escape::Text);

std::string Pc88TextToUtf8(const std::string& bytes, Pc88Charset charset = Pc88Charset::Kanji,
                           Pc88Escape escape = Pc88Escape::Text);

// The Unicode character of one single-byte code, 0 when it has none here.
char32_t Pc88SingleByteChar(uint8_t b);

}  // namespace rz
