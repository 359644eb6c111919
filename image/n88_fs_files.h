// SPDX-License-Identifier: MIT
// The file system writer on D88 files: a blank disk appended to a file, and one
// disk's files changed in place. The file is read whole and checked first, held
// exclusively meanwhile, and replaced through a complete file written beside it.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "image/d88_toolbox.h"
#include "image/n88_fs_write.h"

namespace rz {

// Appends CreateBlankDisk(...) to `path` (created when missing); `number` receives
// the new disk's number.
ToolboxError AppendBlankDisk(const std::string& path, int mediaCode, const std::string& utf8Name, bool fileSystem,
                             int& number, const std::atomic<bool>* stop = nullptr);

// Applies `change` to disk `disk` of contents already read (as the disk list holds
// its file): FileSystemRefused with the writer's result in `result` when the file
// system refuses, the contents then unchanged.
ToolboxError ChangeN88Disk(D88Contents& contents, int disk,
                           const std::function<N88WriteResult(std::vector<uint8_t>&)>& change, N88WriteResult& result);

// Applies `change` to disk `disk` of `path`. A refusal of the file system comes
// back as FileSystemRefused, with the writer's result in `result`; the file is then
// left as it was, as after every other error.
ToolboxError EditN88Disk(const std::string& path, int disk,
                         const std::function<N88WriteResult(std::vector<uint8_t>&)>& change, N88WriteResult& result,
                         const std::atomic<bool>* stop = nullptr);

}  // namespace rz
