// SPDX-License-Identifier: MIT
// A fresh temporary folder made the current one for a test, and removed afterwards:
// the jobs read and write bare file names in the current folder.
#pragma once

#include <string>

namespace rz::test {

class WorkFolder {
 public:
  // Makes /tmp/<prefix>XXXXXX and changes into it; ok() tells whether that worked.
  explicit WorkFolder(const std::string& prefix);
  ~WorkFolder();  // back to the former folder, then the temporary one is removed
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }
  // Removes everything inside the folder, keeping the folder.
  void Clear() const;

 private:
  std::string path_;
  std::string home_;
  bool ok_ = false;
};

}  // namespace rz::test
