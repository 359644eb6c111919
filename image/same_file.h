// SPDX-License-Identifier: MIT
// Whether two names reach one file: the rule that keeps a tool or a job from writing
// one of its outputs over a file it reads or writes under another name.
#pragma once

#include <string>

namespace rz {

// True when `a` and `b` name one file: the same device and inode when both exist (a
// symbolic link and its destination, two hard links of one file), else the same path
// once the folders and links on the way are resolved (two names for a file that is
// still to be made).
bool SameFile(const std::string& a, const std::string& b);

// The absolute path with every folder and link on the way resolved as far as they
// exist; a name still to be made is kept as it is, in its resolved folder.
std::string ResolvedPath(const std::string& path);

// The folder part of a path ("." for a bare name, "/" at the root) and its last name.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

}  // namespace rz
