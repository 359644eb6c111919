// SPDX-License-Identifier: MIT
#include "support/work_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace rz::test {

// Creates a uniquely named folder, makes it current and undoes both on destruction. The path is
// stored before the change of folder, so the destructor removes the folder even if that change
// failed.
WorkFolder::WorkFolder(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "XXXXXX";
  // mkdtemp writes the final name over the X characters, so it needs a writable, terminated
  // buffer.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) return;
  path_ = buffer.data();
  std::error_code ec;
  home_ = std::filesystem::current_path(ec).string();
  ok_ = !ec && chdir(path_.c_str()) == 0;
}

WorkFolder::~WorkFolder() {
  if (!home_.empty() && chdir(home_.c_str()) != 0) std::abort();  // never stay in a removed folder
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

void WorkFolder::Clear() const {
  std::error_code ec;
  // If the folder cannot be listed, the error code leaves nothing to loop over.
  for (const auto& entry : std::filesystem::directory_iterator(path_, ec))
    std::filesystem::remove_all(entry.path(), ec);
}

}  // namespace rz::test
