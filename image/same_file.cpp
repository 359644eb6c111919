// SPDX-License-Identifier: MIT
#include "image/same_file.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace rz {

namespace {

// Links followed before a loop of them is given up on, as the system does.
constexpr int kMostLinks = 40;

// Asks realpath first, which works only when the whole path exists. Otherwise it resolves the
// folder by recursion and puts the last name back: with only /data there, "/data/new/a" becomes
// Resolve("/data/new") + "/a", which in turn is "/data" + "/new" + "/a".
std::string Resolve(const std::string& path, int depth) {
  if (path.empty()) return path;
  if (std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free); real)
    return real.get();
  // With a trailing slash left on, NameOf would give an empty last name.
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::string folder = FolderOf(trimmed);
  const std::string name = NameOf(trimmed);
  // A link to a file still to be made: the file is made where the link points.
  struct stat st {};
  if (depth < kMostLinks && ::lstat(trimmed.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(trimmed.c_str(), target, sizeof target - 1);
    if (n > 0) {
      // readlink writes no terminating zero, so the length must come from n.
      const std::string to(target, static_cast<size_t>(n));
      // A relative link counts from the folder that holds the link, not from the working
      // directory.
      return Resolve(to.front() == '/' ? to : folder + "/" + to, depth + 1);
    }
  }
  const std::string where = depth < kMostLinks ? Resolve(folder, depth + 1) : folder;
  // The root already ends in a slash; without this case the result would start with "//".
  return (where == "/" ? "" : where) + "/" + name;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ResolvedPath(const std::string& path) { return Resolve(path, 0); }

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  const bool aThere = ::stat(a.c_str(), &sa) == 0;
  const bool bThere = ::stat(b.c_str(), &sb) == 0;
  // An inode number is unique only within its device, so both must match.
  if (aThere && bThere) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (aThere != bThere) return false;
  return ResolvedPath(a) == ResolvedPath(b);
}

}  // namespace rz
