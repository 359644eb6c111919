// SPDX-License-Identifier: MIT
#include "support/client_symbols.h"

#include <fstream>

namespace rz::test {

std::map<std::string, uint16_t> ReadClientSymbols(const std::string& path) {
  std::map<std::string, uint16_t> symbols;
  std::ifstream in(path);
  std::string name, equ, value;
  while (in >> name >> equ >> value) {
    if (!value.empty() && (value.back() == 'H' || value.back() == 'h')) value.pop_back();
    symbols[name] = static_cast<uint16_t>(std::stoul(value, nullptr, 16));
  }
  return symbols;
}

}  // namespace rz::test
