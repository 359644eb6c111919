// SPDX-License-Identifier: MIT
// PC-8801 text bytes to UTF-8. The graphic characters follow the PC-8001/8801
// character set: block elements and box drawing in 0x80-0x9F, double lines,
// triangles, card suits, circles, diagonals and the date and money kanji in
// 0xE0-0xF7. 0xF8-0xFF and 0xA0 are left as \xNN: their glyphs are not certain.
#include "image/pc88_text.h"

#include <cstdio>

#include "image/sjis.h"

namespace rz {

namespace {

constexpr char32_t kGraphics80[32] = {
    U'▁', U'▂', U'▃', U'▄', U'▅', U'▆', U'▇', U'█', U'▏', U'▎', U'▍', U'▌', U'▋', U'▊', U'▉', U'┼',
    U'┴', U'┬', U'┤', U'├', U'▔', U'─', U'│', U'▕', U'┌', U'┐', U'└', U'┘', U'╭', U'╮', U'╰', U'╯',
};

constexpr char32_t kGraphicsE0[24] = {
    U'═', U'╞', U'╪', U'╡', U'◢', U'◣', U'◥', U'◤', U'♠', U'♥', U'♦', U'♣',
    U'●', U'○', U'╱', U'╲', U'╳', U'円', U'年', U'月', U'日', U'時', U'分', U'秒',
};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendEscaped(std::string& out, uint8_t b, Pc88Escape escape) {
  char text[5];
  std::snprintf(text, sizeof text, escape == Pc88Escape::FileName ? "%%%02X" : "\\x%02X", b);
  out += text;
}

// Lead bytes of CP932 pairs that stand for characters; 0xF0-0xFC lead user-defined
// codes, which a PC-8801 never wrote, so those stay graphic characters.
bool IsKanjiLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }

}  // namespace

char32_t Pc88SingleByteChar(uint8_t b) {
  if (b >= 0x20 && b <= 0x7E) return b;
  if (b >= 0xA1 && b <= 0xDF) return static_cast<char32_t>(0xFF61 + (b - 0xA1));  // half-width kana
  if (b >= 0x80 && b <= 0x9F) return kGraphics80[b - 0x80];
  if (b >= 0xE0 && b <= 0xF7) return kGraphicsE0[b - 0xE0];
  return 0;
}

void AppendPc88Text(std::string& out, const uint8_t* bytes, size_t size, Pc88Charset charset, Pc88Escape escape) {
  size_t i = 0;
  while (i < size) {
    const uint8_t b = bytes[i];
    if (charset == Pc88Charset::Kanji && IsKanjiLead(b) && i + 1 < size && IsSjisTrailByte(bytes[i + 1])) {
      const std::string pair{static_cast<char>(b), static_cast<char>(bytes[i + 1])};
      const std::string text = SjisToUtf8(pair);
      // A pair iconv cannot convert comes back escaped: read the bytes one by one.
      if (text.find("\\x") == std::string::npos && !text.empty()) {
        out += text;
        i += 2;
        continue;
      }
    }
    const char32_t c = Pc88SingleByteChar(b);
    const bool separator = escape == Pc88Escape::FileName && (b == '/' || b == '%');
    if (c != 0 && !separator) {
      AppendUtf8(out, c);
    } else {
      AppendEscaped(out, b, escape);
    }
    ++i;
  }
}

std::string Pc88TextToUtf8(const std::string& bytes, Pc88Charset charset, Pc88Escape escape) {
  std::string out;
  AppendPc88Text(out, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), charset, escape);
  return out;
}

}  // namespace rz
