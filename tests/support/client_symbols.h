// SPDX-License-Identifier: MIT
// The addresses of our Z80 client's routines and buffers, read from the symbol file
// pasmo writes beside its code, so that its tests call and look at them by name.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace rz::test {

// pasmo's symbol file: "name<TAB>EQU 0C000H" a line.
std::map<std::string, uint16_t> ReadClientSymbols(const std::string& path);

}  // namespace rz::test
