// SPDX-License-Identifier: MIT
#include "jobs/job_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "image/file_io.h"
#include "log/log_bridge.h"
#include "log/text_language.h"

namespace rz {

std::string SystemReason(int err) {
  char buffer[256] = {};
  // The GNU strerror_r: thread-safe, returns the text (not always in `buffer`).
  return ::strerror_r(err, buffer, sizeof buffer);
}

std::string OpenFailureReason(const FileIO& file, int err) {
  // The lock that keeps two jobs off one file fails with EWOULDBLOCK, whose words say
  // nothing about the cause.
  if (file.lastError == FileIO::kInUse) return Translate("ほかのプログラムが使用中です");
  return SystemReason(err);
}

bool CheckImagePath(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;  // opening says the rest
  if (S_ISDIR(st.st_mode)) {
    LogPrint("%s はフォルダです. ディスクイメージファイルを指定してください.\n", path.c_str());
  } else {
    LogPrint("%s は通常のファイルではありません. ディスクイメージファイルを指定してください.\n", path.c_str());
  }
  return false;
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void RemoveIfEmpty(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) ::unlink(path.c_str());
}

bool OpenForReadingOrLog(FileIO& file, const std::string& path) {
  if (file.Open(path, FileIO::ReadOnly)) return true;
  const int err = errno;
  LogPrint("ファイルを開けません. %s: %s\n", path.c_str(), OpenFailureReason(file, err).c_str());
  return false;
}

}  // namespace rz
