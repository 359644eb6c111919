// SPDX-License-Identifier: MIT
#include "ui/field_stepping.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "image/sjis.h"

namespace rz {

// Reads and steps the text and numbers typed into fields. Each stepping function subtracts the
// delta, so a positive delta lowers the value and a negative one raises it. Numbers stop at the
// ends of their range instead of wrapping. Shift_JIS text is walked from its start, since a byte's
// role depends on the bytes before it. No state is kept between calls.
bool ParseWholeNumber(const std::string& text, int& value) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  const std::string_view number = std::string_view(text).substr(begin, end - begin);
  if (number.empty() || ReadDecimalPrefix(number).length != number.size()) return false;
  const int v = ParseLeadingInt(number);
  // The platform's reading takes a zero for a failure unless the text starts with '0'.
  if (v == 0 && text[begin] != '0') return false;
  value = v;
  return true;
}

// Scanning back from the end would misread some text: in 83 81 40 the last two bytes look like the
// full-width blank 81 40, but 81 is the trail of 83 and 40 is '@'. Text of blanks alone gives an
// empty string.
std::string TrimSjisBlanks(const std::string& sjis) {
  size_t begin = std::string::npos;
  size_t end = 0;
  for (size_t i = 0; i < sjis.size();) {
    const auto b = static_cast<uint8_t>(sjis[i]);
    const bool pair = IsSjisLeadByte(b) && i + 1 < sjis.size() &&
                      IsSjisTrailByte(static_cast<uint8_t>(sjis[i + 1]));
    const size_t len = pair ? 2 : 1;
    const bool blank = pair ? b == 0x81 && static_cast<uint8_t>(sjis[i + 1]) == 0x40
                            : b == ' ' || (b >= '\t' && b <= '\r');
    if (!blank) {
      if (begin == std::string::npos) begin = i;
      end = i + len;
    }
    i += len;
  }
  return begin == std::string::npos ? std::string() : sjis.substr(begin, end - begin);
}

std::string StepDiskNumber(const std::string& field, int delta) {
  // Widened before subtracting, so an extreme delta cannot overflow int; "5" with delta 1 gives
  // "4", and "1" stays "1".
  long long n = static_cast<long long>(ParseLeadingInt(field)) - delta;
  n = std::clamp<long long>(n, 1, 999);
  return std::to_string(n);
}

namespace {

enum class ByteClass { Single, Lead, Trail, Invalid };

// Classifies the last byte of the text, walking from its start as code page 932 does.
ByteClass ClassOfLastByte(const std::string& s) {
  ByteClass last = ByteClass::Invalid;
  for (size_t i = 0; i < s.size(); ++i) {
    auto b = static_cast<uint8_t>(s[i]);
    if (IsSjisLeadByte(b)) {
      if (i + 1 < s.size() && IsSjisTrailByte(static_cast<uint8_t>(s[i + 1]))) {
        // Steps over the trail byte, which could otherwise be taken for a lead.
        ++i;
        last = ByteClass::Trail;
      } else {
        last = ByteClass::Lead;  // lone lead byte: no character of its own
      }
    } else if (b <= 0x7F || (b >= 0xA1 && b <= 0xDF)) {
      last = ByteClass::Single;
    } else {
      last = ByteClass::Invalid;
    }
  }
  return last;
}

}  // namespace

std::string StepSjisLastChar(const std::string& sjis, int delta) {
  if (sjis.empty() || delta == 0) return sjis;
  // Only the sign of delta counts: one call moves one code.
  const int step = delta < 0 ? 1 : -1;
  std::string out = sjis;
  switch (ClassOfLastByte(sjis)) {
    case ByteClass::Single: {
      int v = (static_cast<uint8_t>(sjis.back()) + step) & 0xFF;
      // Below the space or above DF there is no further single-byte character, so the text stays
      // as it is.
      if (v == 0x1F || v == 0xE0) return sjis;
      // Joins the ASCII and half-width katakana ranges: 7E goes up to A1, and A1 down to 7E.
      if (v == 0x7F) v = 0xA1;
      else if (v == 0xA0) v = 0x7E;
      out.back() = static_cast<char>(v);
      return out;
    }
    case ByteClass::Trail: {
      // The Trail class guarantees at least two bytes here.
      int lead = static_cast<uint8_t>(sjis[sjis.size() - 2]);
      int trail = (static_cast<uint8_t>(sjis.back()) + step) & 0xFF;
      // Trails run from 40 to FC without 7F, and passing an end carries into the lead: 81 FC goes
      // up to 82 40.
      if (trail == 0x3F) {
        trail = 0xFC;
        lead -= 1;
      }
      if (trail == 0x7F) trail = (trail + step) & 0xFF;
      if (trail == 0xFD) {
        trail = 0x40;
        lead += 1;
      }
      if (lead == 0x80 || lead == 0xFD) return sjis;
      // Leads skip A0 to DF, the single-byte range, so 9F FC goes up to E0 40.
      if (lead == 0xA0) lead = 0xE0;
      else if (lead == 0xDF) lead = 0x9F;
      if (!IsSjisLeadByte(static_cast<uint8_t>(lead)) ||
          !IsSjisTrailByte(static_cast<uint8_t>(trail)))
        return sjis;
      out[out.size() - 2] = static_cast<char>(lead);
      out.back() = static_cast<char>(trail);
      return out;
    }
    case ByteClass::Lead:
    case ByteClass::Invalid:
      return sjis;
  }
  return sjis;
}

int StepDrive(int drive, int delta) {
  long long d = static_cast<long long>(drive) - delta;
  return static_cast<int>(std::clamp<long long>(d, 1, 2));
}

int StepPortNumber(int port, int delta) {
  long long p = static_cast<long long>(port) - delta;
  return static_cast<int>(std::clamp<long long>(p, 1, 256));
}

}  // namespace rz
