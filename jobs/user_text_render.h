// SPDX-License-Identifier: MIT
// The image layer's texts (image/user_text.h) in the language chosen for the user
// (text_language.h): the format translated, the values put in. A format the
// catalogue lacks shows in Japanese.
#pragma once

#include <string>
#include <vector>

#include "image/user_text.h"

namespace rz {

std::string Render(const UserText& text);
// The lines joined with "\n".
std::string RenderLines(const std::vector<UserText>& lines);

}  // namespace rz
