// SPDX-License-Identifier: MIT
#include "image/n88_fs_files.h"

#include <sys/stat.h>

#include <cerrno>

#include "image/d88_toolbox_files.h"

namespace rz {

ToolboxError AppendBlankDisk(const std::string& path, int mediaCode, const std::string& utf8Name, bool fileSystem,
                             int& number, const std::atomic<bool>* stop) {
  std::vector<uint8_t> disk;
  if (ToolboxError e = CreateBlankDisk(mediaCode, utf8Name, fileSystem, disk); !e.ok()) return e;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
    number = 1;
    // Made new: a file of the name that appears meanwhile is not replaced.
    return WriteOutputFile(path, disk, {}, {false, stop});
  }
  return EditD88File(path, [&](D88Contents& contents) {
    contents.disks.push_back(disk);
    number = static_cast<int>(contents.disks.size());
    return ToolboxError{};
  }, stop);
}

ToolboxError ChangeN88Disk(D88Contents& contents, int disk,
                           const std::function<N88WriteResult(std::vector<uint8_t>&)>& change, N88WriteResult& result) {
  result = N88WriteResult{};
  ToolboxError e;
  e.disk = disk;
  e.count = static_cast<int>(contents.disks.size());
  if (disk < 1 || disk > e.count) {
    e.fault = ToolboxFault::DiskOutOfRange;
    return e;
  }
  if (ToolboxError damaged = DamageOf(contents, disk); !damaged.ok()) return damaged;
  // The change works on a copy: only a whole change reaches the file.
  std::vector<uint8_t> bytes = contents.disks[static_cast<size_t>(disk - 1)];
  result = change(bytes);
  if (!result.ok()) {
    e.fault = ToolboxFault::FileSystemRefused;
    e.detail = {Verbatim(result.detail)};
    return e;
  }
  contents.disks[static_cast<size_t>(disk - 1)] = std::move(bytes);
  return e;
}

ToolboxError EditN88Disk(const std::string& path, int disk,
                         const std::function<N88WriteResult(std::vector<uint8_t>&)>& change, N88WriteResult& result,
                         const std::atomic<bool>* stop) {
  result = N88WriteResult{};
  return EditD88File(
      path, [&](D88Contents& contents) { return ChangeN88Disk(contents, disk, change, result); }, stop);
}

}  // namespace rz
