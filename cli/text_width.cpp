#include "cli/text_width.h"

#include <cstdint>
#include <cstdio>

namespace rz::cli {

namespace {

bool IsWide(uint32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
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
    width += IsWide(c) ? 2 : 1;
  }
  return width;
}

std::string PadToWidth(const std::string& utf8, int width) {
  int w = DisplayWidth(utf8);
  return w >= width ? utf8 : utf8 + std::string(static_cast<size_t>(width - w), ' ');
}

std::string EscapeControls(const std::string& utf8) {
  std::string out;
  for (char ch : utf8) {
    auto b = static_cast<uint8_t>(ch);
    if (b < 0x20 || b == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%.2X", b);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace rz::cli
