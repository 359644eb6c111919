// SPDX-License-Identifier: MIT
#include "image/d88_file_name.h"

namespace rz {

bool HasD88Extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.size() - dot != 4) return false;
  return (name[dot + 1] == 'D' || name[dot + 1] == 'd') && name[dot + 2] == '8' && name[dot + 3] == '8';
}

std::string WithD88Extension(const std::string& name) {
  return HasD88Extension(name) ? name : name + kD88Extension;
}

}  // namespace rz
