// SPDX-License-Identifier: MIT
// The lines for the user about the D88 file tools and safe writes: the file and
// what went wrong, in the language chosen (log/text_language.h).
#pragma once

#include <string>

#include "image/d88_toolbox.h"
#include "image/safe_write.h"

namespace rz {

// Names the file (`fileName`, else error.file) and what is wrong.
std::string ToolboxErrorText(const ToolboxError& error, const std::string& fileName = {});

// Names the file and the cause.
std::string SafeWriteFaultText(const SafeWriteResult& result, const std::string& target);

}  // namespace rz
