// SPDX-License-Identifier: MIT
#include "image/user_text.h"

namespace rz {

std::string Fill(const char* format, const UserText& text) {
  if (format == nullptr) return text.args.empty() ? std::string() : text.args.front();
  std::string out;
  size_t next = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    // Reading p[1] is within bounds even at the last character, where it is the terminating zero.
    // A '%' before anything but 's' or '%' is copied as it stands.
    if (p[0] == '%' && p[1] == 's') {
      if (next < text.args.size()) out += text.args[next];
      ++next;
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace rz
