// SPDX-License-Identifier: MIT
// Text bytes of PC-8801 programs and file names as UTF-8: ASCII, half-width kana,
// the machine's graphic characters and, where a pair of bytes makes one, CP932
// double-byte characters. What has no Unicode form (control codes among it) is
// shown as \xNN, or as %NN in a name for this machine's folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// UTF-8 text back to PC-8801 bytes, the inverse of Pc88TextToUtf8 with
// Pc88Escape::Text: for every byte string, Utf8ToPc88Text(Pc88TextToUtf8(b, c), c)
// gives b again. \xNN (either case of hex digits) is the byte NN; ASCII, half-width
// kana and the graphic characters are their single bytes; with Pc88Charset::Kanji a
// character with a CP932 pair is that pair. Also taken: ¥ for 0x5C and raw control
// characters for themselves.
struct Pc88Bytes {
  std::vector<uint8_t> bytes;
  bool ok = true;
  size_t badOffset = 0;  // where in the UTF-8 the first character without a byte is
  std::string error;     // what it is, in English
};
Pc88Bytes Utf8ToPc88Text(std::string_view utf8, Pc88Charset charset = Pc88Charset::Kanji);

// One character (or \xNN) of `utf8` from `pos` appended to `out`. Returns how many
// UTF-8 bytes it took; 0 when there is no byte for it (`error` says which).
size_t AppendPc88Char(std::vector<uint8_t>& out, std::string_view utf8, size_t pos, Pc88Charset charset,
                      std::string* error = nullptr);

}  // namespace rz
