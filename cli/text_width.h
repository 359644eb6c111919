// SPDX-License-Identifier: MIT
// Column widths of UTF-8 text on a terminal, for aligned tables with Japanese text.
#pragma once

#include <string>

#include "image/sjis.h"

namespace rz::cli {

// Terminal columns of a UTF-8 text as wcwidth counts them in a UTF-8 locale: 2 for
// wide (CJK, full-width) characters, 1 for the others, half-width katakana included;
// a control character or a byte that is not UTF-8 counts 1.
int DisplayWidth(const std::string& utf8);

// `utf8` followed by blanks up to `width` columns.
std::string PadToWidth(const std::string& utf8, int width);

// EscapeControls (image/sjis.h) makes a name safe to print before it is measured.

}  // namespace rz::cli
