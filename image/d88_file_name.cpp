// SPDX-License-Identifier: MIT
#include "image/d88_file_name.h"

namespace rz {

bool HasD88Extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.size() - dot != 4) return false;
  const char d = name[dot + 1], a = name[dot + 2], b = name[dot + 3];
  return (d == 'D' || d == 'd') && a == b && (a == '8' || a == '7');
}

std::string WithD88Extension(const std::string& name) {
  return HasD88Extension(name) ? name : name + kD88Extension;
}

}  // namespace rz
