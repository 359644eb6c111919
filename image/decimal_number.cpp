// SPDX-License-Identifier: MIT
#include "image/decimal_number.h"

#include <limits>

namespace rz {

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number within int, the magnitude cut to the nearer end.
int ClampToInt(const DecimalPrefix& number) {
  constexpr uint64_t kLargest = std::numeric_limits<int>::max();
  if (!number.negative) return static_cast<int>(number.magnitude > kLargest ? kLargest : number.magnitude);
  if (number.magnitude > kLargest) return std::numeric_limits<int>::min();
  return -static_cast<int>(number.magnitude);
}

}  // namespace

DecimalPrefix ReadDecimalPrefix(std::string_view text) {
  DecimalPrefix out;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) out.negative = text[i++] == '-';
  const size_t digits = i;
  constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    const auto d = static_cast<uint64_t>(text[i] - '0');
    out.magnitude = out.magnitude > (kMost - d) / 10 ? kMost : out.magnitude * 10 + d;
  }
  out.length = i == digits ? 0 : i;
  return out;
}

bool ParseInt(std::string_view text, int& value) {
  const DecimalPrefix number = ReadDecimalPrefix(text);
  if (number.length == 0 || number.length != text.size()) return false;
  const uint64_t largest = static_cast<uint64_t>(std::numeric_limits<int>::max()) + (number.negative ? 1 : 0);
  if (number.magnitude > largest) return false;
  value = ClampToInt(number);
  return true;
}

int ParseLeadingInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const DecimalPrefix number = ReadDecimalPrefix(text.substr(i));
  return number.length == 0 ? 0 : ClampToInt(number);
}

}  // namespace rz
