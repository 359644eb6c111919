// SPDX-License-Identifier: MIT
// The temporary file lives in the target's own folder so that the final rename
// stays on one file system and is atomic: a reader sees the old file or the new
// one, never a part of either.
#include "image/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "image/same_file.h"

namespace rz {

namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr int kNameAttempts = 64;

std::string RandomTag() {
  std::random_device device;
  char text[17];
  std::snprintf(text, sizeof text, "%08x%08x", device(), device());
  return text;
}

// The folder's entry is made durable too, so that after a crash the new name
// points at the new file. A folder that cannot be synced is no reason to fail.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

SafeFileWriter::SafeFileWriter(std::string target, Mode mode, const std::atomic<bool>* stop)
    : target_(std::move(target)), finalPath_(target_), mode_(mode), stop_(stop) {}

SafeFileWriter::~SafeFileWriter() { Cancel(); }

SafeWriteResult SafeFileWriter::Fail(SafeWriteFault fault, int error) {
  Cancel();
  return SafeWriteResult{fault, error};
}

SafeWriteResult SafeFileWriter::Open() {
  Cancel();
  finalPath_ = target_;
  synced_ = false;
  struct stat linkInfo {};
  const bool present = ::lstat(target_.c_str(), &linkInfo) == 0;
  if (mode_ != Mode::Replace && present && !S_ISREG(linkInfo.st_mode) && !S_ISLNK(linkInfo.st_mode)) {
    // A folder, a device or a pipe: no output can take its place, forced or not.
    return Fail(SafeWriteFault::NotAFile, S_ISDIR(linkInfo.st_mode) ? EISDIR : 0);
  }
  if (mode_ == Mode::CreateNew && present) return Fail(SafeWriteFault::OutputExists, EEXIST);
  if (mode_ == Mode::Replace && !present) return Fail(SafeWriteFault::TargetMissing, ENOENT);
  struct stat info = linkInfo;
  bool exists = present;
  if (mode_ == Mode::Replace) {
    if (S_ISLNK(linkInfo.st_mode)) {
      // A file that is changed is changed where its link points, so that the link stays.
      char resolved[PATH_MAX];
      if (::realpath(target_.c_str(), resolved) == nullptr) return Fail(SafeWriteFault::TargetMissing, errno);
      finalPath_ = resolved;
    }
    exists = ::stat(finalPath_.c_str(), &info) == 0;
    if (!exists) return Fail(SafeWriteFault::TargetMissing, ENOENT);
    if (!S_ISREG(info.st_mode)) return Fail(SafeWriteFault::TargetMissing, EISDIR);
  } else if (present && S_ISLNK(linkInfo.st_mode)) {
    // An output replaces a link by its name, like any file, and never writes through
    // it: what the link points at (perhaps outside the folder) stays as it is. The
    // new file gets the usual permissions, not those of the link's target.
    exists = false;
  }

  const std::string folder = FolderOf(finalPath_);
  const std::string base = NameOf(finalPath_);
  int lastErrno = 0;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = folder + "/." + base + "." + RandomTag() + ".tmp";
    // A new file gets the usual permissions under the umask; a replaced one keeps its own.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd < 0) {
      lastErrno = errno;
      if (errno == EEXIST) continue;
      break;
    }
    fd_ = fd;
    tempPath_ = std::move(candidate);
    if (exists) {
      // Owner first: changing it may clear set-id bits that the mode then restores.
      if (::geteuid() == 0 && ::fchown(fd_, info.st_uid, info.st_gid) != 0) {
        // Keeping our own ownership is acceptable; the contents are what matter.
      }
      if (::fchmod(fd_, info.st_mode & 07777) != 0) return Fail(SafeWriteFault::CannotCreate, errno);
    }
    return {};
  }
  return Fail(SafeWriteFault::CannotCreate, lastErrno);
}

SafeWriteResult SafeFileWriter::Write(const void* data, size_t n) {
  if (fd_ < 0) return SafeWriteResult{SafeWriteFault::NotOpen, 0};
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < n) {
    if (StopRequested()) return Fail(SafeWriteFault::Stopped, 0);
    const size_t step = std::min(kChunk, n - done);
    const ssize_t w = ::write(fd_, p + done, step);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return Fail(SafeWriteFault::WriteFailed, w < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(w);
  }
  return {};
}

SafeWriteResult SafeFileWriter::Sync() {
  if (synced_) return {};
  if (fd_ < 0) return SafeWriteResult{SafeWriteFault::NotOpen, 0};
  if (StopRequested()) return Fail(SafeWriteFault::Stopped, 0);
  if (::fsync(fd_) != 0) return Fail(SafeWriteFault::WriteFailed, errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return Fail(SafeWriteFault::WriteFailed, errno);
  if (StopRequested()) return Fail(SafeWriteFault::Stopped, 0);
  synced_ = true;
  return {};
}

SafeWriteResult SafeFileWriter::Commit() {
  if (!synced_) {
    if (SafeWriteResult r = Sync(); !r.ok()) return r;
  }
  synced_ = false;

  if (mode_ == Mode::CreateNew) {
    // Taking the name must fail if someone made the file since Open.
    if (::renameat2(AT_FDCWD, tempPath_.c_str(), AT_FDCWD, finalPath_.c_str(), RENAME_NOREPLACE) != 0) {
      const int e = errno;
      if (e == EEXIST) return Fail(SafeWriteFault::OutputExists, e);
      if (e != EINVAL && e != ENOSYS) return Fail(SafeWriteFault::RenameFailed, e);
      // A file system without the no-replace rename: a hard link is just as exclusive.
      if (::link(tempPath_.c_str(), finalPath_.c_str()) != 0) {
        const int le = errno;
        return Fail(le == EEXIST ? SafeWriteFault::OutputExists : SafeWriteFault::RenameFailed, le);
      }
      ::unlink(tempPath_.c_str());
    }
  } else if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
    return Fail(SafeWriteFault::RenameFailed, errno);
  }
  tempPath_.clear();
  SyncFolder(FolderOf(finalPath_));
  return {};
}

void SafeFileWriter::Cancel() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  synced_ = false;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
}

SafeWriteResult WriteFileSafely(const std::string& target, const std::vector<uint8_t>& bytes,
                                SafeFileWriter::Mode mode, const std::atomic<bool>* stop) {
  SafeFileWriter writer(target, mode, stop);
  SafeWriteResult r = writer.Open();
  if (r.ok()) r = writer.Write(bytes.data(), bytes.size());
  if (r.ok()) r = writer.Commit();
  return r;
}

}  // namespace rz
