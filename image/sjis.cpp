// SPDX-License-Identifier: MIT
// Shift-JIS (code page 932) texts through iconv. Disk names come from files of
// unknown origin, so every byte that does not decode is shown as \xNN rather than
// dropped; a name written back must not lose half of a double-byte character.
#include "image/sjis.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace rz {

namespace {

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle OpenConverter(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  // (iconv_t)-1 is iconv_open's own failure value.
  if (cd == reinterpret_cast<iconv_t>(-1)) return IconvHandle();  // NOLINT(performance-no-int-to-ptr)
  return IconvHandle(cd);
}

// Converts one step of `in`, appending to `out`. Returns how many input bytes were
// consumed; 0 means the first byte does not convert.
size_t ConvertSome(iconv_t cd, const char* in, size_t inLeft, std::string& out) {
  char buffer[256];
  char* src = const_cast<char*>(in);
  size_t left = inLeft;
  char* dst = buffer;
  size_t room = sizeof buffer;
  size_t r = iconv(cd, &src, &left, &dst, &room);
  out.append(buffer, static_cast<size_t>(dst - buffer));
  if (r == static_cast<size_t>(-1) && errno != E2BIG) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  }
  return inLeft - left;
}

void AppendEscaped(std::string& out, uint8_t b) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02X", b);
  out += text;
}

// The length of the UTF-8 sequence that starts with `b` (1 for a stray byte).
size_t Utf8SequenceLength(uint8_t b) {
  if (b >= 0xF0 && b <= 0xF4) return 4;
  if (b >= 0xE0) return b <= 0xEF ? 3 : 1;
  if (b >= 0xC2) return 2;
  return 1;
}

}  // namespace

bool IsSjisLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool IsSjisTrailByte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

std::string SjisToUtf8(const std::string& sjis) {
  std::string out;
  IconvHandle cd = OpenConverter("UTF-8", "CP932");
  size_t pos = 0;
  while (pos < sjis.size()) {
    size_t used = 0;
    if (cd) used = ConvertSome(static_cast<iconv_t>(cd.get()), sjis.data() + pos, sjis.size() - pos, out);
    if (used == 0) {
      // Not a character (or no converter at all): show the byte and go on after it.
      const auto b = static_cast<uint8_t>(sjis[pos]);
      if (b < 0x80 && !cd) {
        out += static_cast<char>(b);
      } else {
        AppendEscaped(out, b);
      }
      ++pos;
    }
    pos += used;
  }
  return out;
}

std::string EscapeControls(const std::string& utf8) {
  std::string out;
  for (char ch : utf8) {
    const auto b = static_cast<uint8_t>(ch);
    if (b < 0x20 || b == 0x7F) {
      AppendEscaped(out, b);
    } else {
      out += ch;
    }
  }
  return out;
}

std::string Utf8ToSjis(const std::string& utf8) {
  std::string out;
  IconvHandle cd = OpenConverter("CP932", "UTF-8");
  size_t pos = 0;
  while (pos < utf8.size()) {
    size_t used = 0;
    if (cd) used = ConvertSome(static_cast<iconv_t>(cd.get()), utf8.data() + pos, utf8.size() - pos, out);
    if (used == 0) {
      // A character without a Shift-JIS form, or a broken sequence: one '?' for it.
      const auto b = static_cast<uint8_t>(utf8[pos]);
      if (b < 0x80 && !cd) {
        out += static_cast<char>(b);
        ++pos;
        continue;
      }
      size_t len = Utf8SequenceLength(b);
      size_t step = 1;
      while (step < len && pos + step < utf8.size() &&
             (static_cast<uint8_t>(utf8[pos + step]) & 0xC0) == 0x80) {
        ++step;
      }
      out += '?';
      pos += step;
    }
    pos += used;
  }
  return out;
}

std::string CutSjis(const std::string& sjis, size_t maxBytes) {
  size_t keep = 0;
  size_t pos = 0;
  while (pos < sjis.size()) {
    size_t len = 1;
    if (IsSjisLeadByte(static_cast<uint8_t>(sjis[pos])) && pos + 1 < sjis.size() &&
        IsSjisTrailByte(static_cast<uint8_t>(sjis[pos + 1]))) {
      len = 2;
    }
    if (pos + len > maxBytes) break;
    pos += len;
    keep = pos;
  }
  return sjis.substr(0, keep);
}

}  // namespace rz
