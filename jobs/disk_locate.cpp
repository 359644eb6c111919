// SPDX-License-Identifier: MIT
#include "jobs/disk_locate.h"

#include <cerrno>

#include "image/file_io.h"
#include "jobs/job_files.h"
#include "log/log_bridge.h"

namespace rz {

namespace {

// Disk number that no file reaches: the walk stops at the append position.
constexpr int kAppendDisk = 99999;

}  // namespace

bool LocateDiskForJob(FileIO& file, int n, ChainEnd* howEnded) {
  int passed = -1;
  const bool found = LocateDisk(file, n, howEnded, &passed);
  if (verboseOn && passed >= 0) LogPrint("disk index: %d\n", passed);
  return found;
}

bool OpenForReception(const std::string& path, FileIO& file) {
  if (file.Open(path, FileIO::OpenAlways)) return true;
  const int err = errno;
  LogPrint("ファイルを作れません. %s: %s\n", path.c_str(), OpenFailureReason(file, err).c_str());
  return false;
}

bool PlaceAtAppendPosition(FileIO& file, int* disksBefore) {
  ChainEnd howEnded = ChainEnd::EndOfFile;
  int passed = -1;
  LocateDisk(file, kAppendDisk, &howEnded, &passed);
  if (howEnded == ChainEnd::Damaged) {
    LogPrint("ディスクイメージファイルが壊れているため追加できません.\n");
    return false;
  }
  if (verboseOn) LogPrint("disk index: %d\n", passed);
  if (disksBefore != nullptr) *disksBefore = passed;
  return true;
}

}  // namespace rz
