// SPDX-License-Identifier: MIT
// Reading decimal integers from text: the one reader behind the command line's
// options, the form's fields, the INI values and the job's disk number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rz {

// The decimal number at the start of a text: an optional sign, then digits up to
// the first other character.
struct DecimalPrefix {
  size_t length = 0;       // characters read, sign and digits; 0 when no digit follows
  bool negative = false;
  uint64_t magnitude = 0;  // saturated, never wrapped
};
DecimalPrefix ReadDecimalPrefix(std::string_view text);

// A whole decimal number and nothing else (optional sign, digits, within int);
// false otherwise, `value` then untouched.
bool ParseInt(std::string_view text, int& value);

// Reads a decimal integer the C way: leading blanks, an optional sign, digits up to
// the first non-digit; 0 when the text does not begin with a number. Beyond the
// range of int it gives the nearer end.
int ParseLeadingInt(std::string_view text);

}  // namespace rz
