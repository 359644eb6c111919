// SPDX-License-Identifier: MIT
#include "jobs/user_text_render.h"

#include "log/text_language.h"

namespace rz {

std::string Render(const UserText& text) {
  return Fill(text.format != nullptr ? Translate(text.format) : nullptr, text);
}

std::string RenderLines(const std::vector<UserText>& lines) {
  std::string out;
  for (const UserText& line : lines) {
    if (!out.empty()) out += '\n';
    out += Render(line);
  }
  return out;
}

}  // namespace rz
