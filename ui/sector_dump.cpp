// SPDX-License-Identifier: MIT
#include "ui/sector_dump.h"

#include <algorithm>
#include <cstdio>

#include "image/sjis.h"

namespace rz {

namespace {

constexpr size_t kBytesPerLine = 16;

// The text column of one line. A double-byte character is shown only when both of
// its bytes lie on the line, so that every line keeps its own width.
std::string TextColumn(const uint8_t* p, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = p[i];
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    } else if (b >= 0xA1 && b <= 0xDF) {
      out += SjisToUtf8(std::string(1, static_cast<char>(b)));
    } else if (IsSjisLeadByte(b) && i + 1 < n && IsSjisTrailByte(p[i + 1])) {
      const std::string pair{static_cast<char>(b), static_cast<char>(p[i + 1])};
      const std::string text = SjisToUtf8(pair);
      if (text.find("\\x") == std::string::npos) {
        out += text;
        ++i;
      } else {
        out += '.';
      }
    } else {
      out += '.';
    }
  }
  return out;
}

}  // namespace

std::string SectorDumpText(const uint8_t* data, size_t size) {
  std::string out;
  for (size_t at = 0; at < size; at += kBytesPerLine) {
    const size_t n = std::min(kBytesPerLine, size - at);
    char head[24];
    std::snprintf(head, sizeof head, "%04zX:", at);
    out += head;
    for (size_t i = 0; i < kBytesPerLine; ++i) {
      char hex[4];
      if (i < n) {
        std::snprintf(hex, sizeof hex, " %02X", data[at + i]);
        out += hex;
      } else {
        out += "   ";
      }
    }
    out += "  " + TextColumn(data + at, n) + "\n";
  }
  return out;
}

}  // namespace rz
