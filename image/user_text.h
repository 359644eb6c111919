// SPDX-License-Identifier: MIT
// A text for the user that the image layer builds but does not show: its Japanese
// format (a literal, so that the catalogue tools find it) and the values that go in
// it, each already a string. Where it shows, the format is translated and the values
// put in place of its %s, in order (log/text_language.h, Render). The image layer
// itself knows nothing of languages.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace rz {

struct UserText {
  const char* format = nullptr;   // conversions %s only, one for each value; null: the
                                  // first value is the whole text, shown as it is
  std::vector<std::string> args;
  bool empty() const { return format == nullptr && (args.empty() || args.front().empty()); }
};

// A text with the format `format` (every value a std::string or convertible to one).
template <typename... Values>
UserText Say(const char* format, Values&&... values) {
  return UserText{format, {std::string(std::forward<Values>(values))...}};
}

// A text that is already finished (a reason another part gave in its own words).
inline UserText Verbatim(std::string text) { return UserText{nullptr, {std::move(text)}}; }

// The text with `format` in place of its own (the same conversions): the values put
// in place of the %s in order, "%%" as "%". A format with fewer %s than values drops
// the rest; with more, an empty value goes in.
std::string Fill(const char* format, const UserText& text);

// The text as its source says it (Japanese).
inline std::string SourceText(const UserText& text) { return Fill(text.format, text); }

}  // namespace rz
