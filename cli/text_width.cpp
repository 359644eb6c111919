// SPDX-License-Identifier: MIT
#include "cli/text_width.h"

#include <locale.h>
#include <wchar.h>

#include <cstdint>
#include <cstdio>

namespace rz::cli {

namespace {

// The character widths of a UTF-8 locale: C.UTF-8 comes with the C library itself;
// null when the system has none. Made once and only read afterwards.
locale_t Utf8Locale() {
  static const locale_t kLocale = [] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
      if (locale_t loc = ::newlocale(LC_CTYPE_MASK, name, locale_t{})) return loc;
    return locale_t{};
  }();
  return kLocale;
}

// Columns of one character as the terminal's C library counts them. Control
// characters (which the tables show escaped) keep one column, and without a UTF-8
// locale every character counts one.
int Columns(uint32_t c) {
  const locale_t loc = Utf8Locale();
  if (!loc) return 1;
  // The thread's own locale for the call, so the program's locale stays as it is.
  const locale_t before = ::uselocale(loc);
  const int w = ::wcwidth(static_cast<wchar_t>(c));
  ::uselocale(before);
  return w < 0 ? 1 : w;
}

}  // namespace

int DisplayWidth(const std::string& utf8) {
  int width = 0;
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<uint8_t>(utf8[i]);
    uint32_t c = b;
    size_t len = 1;
    if (b >= 0xF0) { c = b & 0x07u; len = 4; }
    else if (b >= 0xE0) { c = b & 0x0Fu; len = 3; }
    else if (b >= 0xC0) { c = b & 0x1Fu; len = 2; }
    for (size_t k = 1; k < len && i + k < utf8.size(); ++k)
      c = (c << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3Fu);
    i += len;
    width += Columns(c);
  }
  return width;
}

std::string PadToWidth(const std::string& utf8, int width) {
  int w = DisplayWidth(utf8);
  return w >= width ? utf8 : utf8 + std::string(static_cast<size_t>(width - w), ' ');
}

}  // namespace rz::cli
