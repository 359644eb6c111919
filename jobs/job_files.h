// SPDX-License-Identifier: MIT
// What the jobs check and say about the files they open or create: the system's
// reason for a failure, a path that cannot hold an image, and a file that a failed
// job created and never wrote.
#pragma once

#include <string>

namespace rz {

class FileIO;

// The system's words for the error number `err`.
std::string SystemReason(int err);

// Why `file` failed to open: another program holds it, or the system's reason for
// `err` (errno right after the failure).
std::string OpenFailureReason(const FileIO& file, int err);

// Opens `path` for reading; when it cannot, logs the file and the reason. False then.
bool OpenForReadingOrLog(FileIO& file, const std::string& path);

// True when `path` names nothing yet or a regular file. A folder, a device or a pipe
// cannot hold a D88 image (a pipe would take a whole disk and give nothing back):
// such a path is refused with a line saying what it is.
bool CheckImagePath(const std::string& path);

bool PathExists(const std::string& path);

// Removes `path` when it is an empty regular file: what a job leaves behind when it
// created the file and then stopped before writing anything.
void RemoveIfEmpty(const std::string& path);

}  // namespace rz
