// SPDX-License-Identifier: MIT
#include "image/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace rz {

FileIO::~FileIO() { Close(); }

bool FileIO::Open(const std::string& fileName, int flags) {
  Close();
  std::memset(name, 0, sizeof name);
  std::memcpy(name, fileName.data(), std::min(fileName.size(), sizeof name));
  baseOffset = 0;

  const bool readOnly = (flags & ReadOnly) != 0;
  int oflags = O_CLOEXEC | (readOnly ? O_RDONLY : O_RDWR);
  if (!readOnly && (flags & (CreateAlways | OpenAlways))) oflags |= O_CREAT;
  int fd = ::open(fileName.c_str(), oflags, 0644);
  if (fd < 0) {
    lastError = (errno == ENOENT) ? kNotFound : (errno == EISDIR) ? kIsFolder : kOtherError;
    return false;
  }
  // A folder opens read-only on this system, and would then read as an empty file.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    lastError = S_ISDIR(st.st_mode) ? kIsFolder : kOtherError;
    ::close(fd);
    return false;
  }
  // Exclusive openers lock the whole file; read-only openers share it for reading.
  if (::flock(fd, (readOnly ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    lastError = (errno == EWOULDBLOCK) ? kInUse : kOtherError;
    ::close(fd);
    return false;
  }
  // Emptied only once the lock is held, so a file in use elsewhere is never cut.
  if (!readOnly && (flags & CreateAlways) && ::ftruncate(fd, 0) != 0) {
    lastError = kOtherError;
    ::close(fd);
    return false;
  }
  fd_ = fd;
  state = 1 | (readOnly ? 2 : 0);
  return true;
}

void FileIO::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  state = 0;
}

int FileIO::Read(void* buffer, int n) {
  if (!IsOpen() || n < 0) return -1;
  for (;;) {
    ssize_t r = ::read(fd_, buffer, static_cast<size_t>(n));
    if (r < 0 && errno == EINTR) continue;
    return r < 0 ? -1 : static_cast<int>(r);
  }
}

int FileIO::Write(const void* buffer, int n) {
  if (!IsOpen() || (state & 2) || n < 0) return -1;
  const auto* p = static_cast<const char*>(buffer);
  int done = 0;
  while (done < n) {  // a regular file takes it in one call; a signal may split it
    ssize_t w = ::write(fd_, p + done, static_cast<size_t>(n - done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return done > 0 ? done : -1;
    done += static_cast<int>(w);
  }
  return done;
}

bool FileIO::Seek(int64_t offset, int origin) {
  if (!IsOpen()) return false;
  int whence;
  static_assert(sizeof(off_t) == 8, "file positions must be 64-bit");
  off_t target = offset;
  switch (origin) {
    case 0: whence = SEEK_SET; target += baseOffset; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: return false;
  }
  return ::lseek(fd_, target, whence) != static_cast<off_t>(-1);
}

int64_t FileIO::Tell() {
  if (!IsOpen()) return 0;
  off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  if (pos < 0) return 0;
  return pos - baseOffset;
}

bool FileIO::Truncate() {
  if (!IsOpen() || (state & 2)) return false;
  off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  return pos >= 0 && ::ftruncate(fd_, pos) == 0;
}

bool FileIO::HoldAlone() {
  if (!IsOpen()) return false;
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
  lastError = (errno == EWOULDBLOCK) ? kInUse : kOtherError;
  // A refused conversion may have let the shared hold go: take it back.
  ::flock(fd_, LOCK_SH | LOCK_NB);
  return false;
}

bool FileIO::ShareAgain() { return IsOpen() && ::flock(fd_, LOCK_SH | LOCK_NB) == 0; }

}  // namespace rz
