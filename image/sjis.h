// SPDX-License-Identifier: MIT
// Shift-JIS (code page 932) texts: conversion from and to UTF-8 and byte classes.
#pragma once

#include <cstdint>
#include <string>

namespace rz {

// Converts Shift-JIS bytes to UTF-8. Bytes that do not decode are shown as \xNN.
std::string SjisToUtf8(const std::string& sjis);

// Converts UTF-8 to Shift-JIS; characters without a Shift-JIS form become '?'.
std::string Utf8ToSjis(const std::string& utf8);

// A name or text for a terminal or the log: control characters (which would move
// the cursor or change colours) shown as \xNN. Every name printed goes through it.
std::string EscapeControls(const std::string& utf8);

// Cuts Shift-JIS bytes to at most maxBytes without splitting a double-byte character.
std::string CutSjis(const std::string& sjis, size_t maxBytes);

bool IsSjisLeadByte(uint8_t b);   // 0x81-0x9F, 0xE0-0xFC
bool IsSjisTrailByte(uint8_t b);  // 0x40-0x7E, 0x80-0xFC

}  // namespace rz
