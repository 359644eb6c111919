// SPDX-License-Identifier: MIT
// PC-8801 text bytes to UTF-8. The graphic characters follow the PC-8001/8801
// character set: block elements and box drawing in 0x80-0x9F, double lines,
// triangles, card suits, circles, diagonals and the date and money kanji in
// 0xE0-0xF7. 0xF8-0xFF and 0xA0 are left as \xNN: their glyphs are not certain.
// Every text has one reading back: a backslash that would read as \xNN is itself
// \x5C, a CP932 pair that would come back as another pair is read byte by byte,
// and with kanji a lone graphic byte whose character is also a CP932 pair (年, ─)
// is \xNN, the character standing for the pair.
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

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// `\xNN` at `p` (with `left` bytes there): the byte, or -1.
int EscapeAt(const char* p, size_t left) {
  if (left < 4 || p[0] != '\\' || (p[1] != 'x')) return -1;
  const int hi = HexDigit(p[2]);
  const int lo = HexDigit(p[3]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

std::string Utf8Of(char32_t c) {
  std::string s;
  AppendUtf8(s, c);
  return s;
}

// The CP932 pair that stands for `utf8` and reads back as it, empty when none.
std::string KanjiPairOf(const std::string& utf8) {
  const std::string sjis = Utf8ToSjis(utf8);
  if (sjis.size() != 2) return {};
  const auto lead = static_cast<uint8_t>(sjis[0]);
  const auto trail = static_cast<uint8_t>(sjis[1]);
  if (!IsKanjiLead(lead) || !IsSjisTrailByte(trail)) return {};
  if (SjisToUtf8(sjis) != utf8) return {};
  return sjis;
}

// With kanji, a graphic byte whose character the way back would make a pair.
bool GraphicHasPair(char32_t c) { return c >= 0x80 && !KanjiPairOf(Utf8Of(c)).empty(); }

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
      // A pair iconv cannot convert comes back escaped, and one of CP932's second
      // codes for a character (NEC and IBM rows) would come back as the first:
      // read the bytes one by one.
      if (text.find("\\x") == std::string::npos && !text.empty() && Utf8ToSjis(text) == pair) {
        out += text;
        i += 2;
        continue;
      }
    }
    const char32_t c = Pc88SingleByteChar(b);
    const bool separator = escape == Pc88Escape::FileName && (b == '/' || b == '%');
    const bool readsAsEscape =
        escape == Pc88Escape::Text && b == '\\' &&
        EscapeAt(reinterpret_cast<const char*>(bytes + i), size - i) >= 0;
    const bool readsAsPair = charset == Pc88Charset::Kanji && GraphicHasPair(c);
    if (c != 0 && !separator && !readsAsEscape && !readsAsPair) {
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

size_t AppendPc88Char(std::vector<uint8_t>& out, std::string_view utf8, size_t pos, Pc88Charset charset,
                      std::string* error) {
  const char* p = utf8.data() + pos;
  const size_t left = utf8.size() - pos;
  if (left == 0) return 0;
  const int escaped = EscapeAt(p, left);
  if (escaped >= 0) {
    out.push_back(static_cast<uint8_t>(escaped));
    return 4;
  }
  const auto b0 = static_cast<uint8_t>(p[0]);
  if (b0 < 0x80) {
    out.push_back(b0);
    return 1;
  }
  // One UTF-8 sequence.
  size_t len = 0;
  char32_t c = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    c = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    c = b0 & 0x07;
  }
  bool whole = len != 0 && len <= left;
  for (size_t k = 1; whole && k < len; ++k) {
    const auto b = static_cast<uint8_t>(p[k]);
    if ((b & 0xC0) != 0x80) whole = false;
    c = (c << 6) | (b & 0x3F);
  }
  if (!whole || (len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
      (c >= 0xD800 && c <= 0xDFFF)) {
    if (error) *error = "the text is not valid UTF-8";
    return 0;
  }
  if (c == 0xA5) {  // ¥, which the machine shows for 0x5C
    out.push_back(0x5C);
    return len;
  }
  const std::string one(p, len);
  if (charset == Pc88Charset::Kanji) {
    const std::string pair = KanjiPairOf(one);
    if (!pair.empty()) {
      out.push_back(static_cast<uint8_t>(pair[0]));
      out.push_back(static_cast<uint8_t>(pair[1]));
      return len;
    }
  }
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (Pc88SingleByteChar(static_cast<uint8_t>(b)) == c) {
      out.push_back(static_cast<uint8_t>(b));
      return len;
    }
  }
  if (error) {
    char text[64];
    std::snprintf(text, sizeof text, "U+%04X (%s) has no PC-8801 character", static_cast<unsigned>(c), one.c_str());
    *error = text;
  }
  return 0;
}

Pc88Bytes Utf8ToPc88Text(std::string_view utf8, Pc88Charset charset) {
  Pc88Bytes result;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const size_t used = AppendPc88Char(result.bytes, utf8, pos, charset, &result.error);
    if (used == 0) {
      result.ok = false;
      result.badOffset = pos;
      result.bytes.clear();
      return result;
    }
    pos += used;
  }
  return result;
}

}  // namespace rz
