// SPDX-License-Identifier: MIT
// The extension rule for image file names, the same in the command line and the
// window: a name that does not end in an extension of the D88 container (in any
// letter case) gets ".D88".
#pragma once

#include <string>

namespace rz {

constexpr char kD88Extension[] = ".D88";

// True when the name ends in ".D88" or ".D77" (the FM-7's name for the same
// container), in any letter case.
bool HasD88Extension(const std::string& name);

// The name as it is when it has a D88 extension, else with ".D88" appended.
// Whether a name that opens a file as it stands keeps its form is the caller's to
// decide.
std::string WithD88Extension(const std::string& name);

}  // namespace rz
