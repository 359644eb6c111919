// SPDX-License-Identifier: MIT
// Replacing a user's file safely: the new contents go to a temporary file beside
// the target, and only a complete, synced file is renamed over it. Whatever fails
// (a full disk, a folder that cannot be written, a stop) leaves the target as it was.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rz {

enum class SafeWriteFault {
  None,
  TargetMissing,   // Replace: the file to change is not there (or is not a plain file)
  OutputExists,    // CreateNew: the output is already there
  NotAFile,        // the output's name is a folder (error EISDIR), a device or a pipe
  CannotCreate,    // no temporary file could be made beside the target
  WriteFailed,     // writing or syncing the temporary file failed (full disk, size limit)
  RenameFailed,    // the finished file could not take the target's place
  Stopped,         // the stop flag was raised before the rename
  NotOpen,         // Write or Commit without a successful Open
};

struct SafeWriteResult {
  SafeWriteFault fault = SafeWriteFault::None;
  int error = 0;  // errno of the failing call, 0 when none
  bool ok() const { return fault == SafeWriteFault::None; }
};

class SafeFileWriter {
 public:
  enum class Mode {
    Replace,    // change an existing file; the new file keeps its permission bits
    CreateNew,  // make a new file; refused when the name is taken, even at the last moment
    Overwrite,  // make the file, replacing one that is there (a forced output); a
                // symbolic link is replaced itself, never written through
  };

  // `stop`, when given, is polled between writes and before the rename; once it is
  // set the temporary file is removed and the result is Stopped.
  SafeFileWriter(std::string target, Mode mode, const std::atomic<bool>* stop = nullptr);
  ~SafeFileWriter();  // removes the temporary file unless it was committed
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  SafeWriteResult Open();
  SafeWriteResult Write(const void* data, size_t n);
  // Syncs and closes the temporary file: only the rename is left, which a stop no
  // longer prevents. For several outputs that are all renamed or none.
  SafeWriteResult Sync();
  // Syncs the temporary file (unless Sync did), renames it over the target and
  // syncs the folder.
  SafeWriteResult Commit();
  // Gives up: closes and removes the temporary file. Harmless when nothing is open.
  void Cancel();

  // The temporary file's name while one exists, else empty.
  const std::string& TempPath() const { return tempPath_; }
  // The file that is finally written (in Replace mode a symbolic link's
  // destination when the target is one, so that the link stays a link).
  const std::string& FinalPath() const { return finalPath_; }

 private:
  SafeWriteResult Fail(SafeWriteFault fault, int error);
  bool StopRequested() const { return stop_ != nullptr && stop_->load(); }

  std::string target_;
  std::string finalPath_;
  std::string tempPath_;
  Mode mode_;
  const std::atomic<bool>* stop_;
  int fd_ = -1;
  bool synced_ = false;  // Sync done: the temporary file is closed, waiting for its rename
};

// The whole replacement in one call.
SafeWriteResult WriteFileSafely(const std::string& target, const std::vector<uint8_t>& bytes,
                                SafeFileWriter::Mode mode, const std::atomic<bool>* stop = nullptr);

// The line for the user that names the file and the cause: SafeWriteFaultText in
// jobs/file_texts.h (it is translated).

}  // namespace rz
