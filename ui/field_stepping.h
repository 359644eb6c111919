// SPDX-License-Identifier: MIT
// The arithmetic behind the form's up-down arrows: the disk number, the last
// character of a Shift-JIS disk name, the drive and the port number.
#pragma once

#include <string>

#include "image/decimal_number.h"  // ParseLeadingInt, which the fields read by

namespace rz {

// A whole number as the form's data exchange takes it: blanks around it, an optional
// sign and digits, nothing else ("-0" is refused, as there). Saturates instead of
// overflowing. False when the text is no whole number.
bool ParseWholeNumber(const std::string& text, int& value);

// Shift-JIS bytes without the blanks at either end (ASCII blanks and the full-width
// space 0x81 0x40), taken character by character from the start.
std::string TrimSjisBlanks(const std::string& sjis);

// The delta is what the arrow proposes: -1 for the up arrow, +1 for the down arrow.

// Disk number (mode 3): n - delta, kept within 1..999.
std::string StepDiskNumber(const std::string& field, int delta);

// Steps the last character of Shift-JIS bytes once, forward for delta < 0 and
// backward for delta > 0. Returns the bytes unchanged when the step is refused
// (an end of a range, an empty text, a lone lead byte or an invalid byte).
std::string StepSjisLastChar(const std::string& sjis, int delta);

// Drive: drive - delta, kept within 1..2.
int StepDrive(int drive, int delta);

// Port number of the settings dialog: port - delta, kept within 1..256.
int StepPortNumber(int port, int delta);

}  // namespace rz
