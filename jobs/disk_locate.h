// SPDX-License-Identifier: MIT
// Finding disk N of an image for a job: the image's walk, with the job's diagnostic
// line of how many disks it passed.
#pragma once

#include <string>

#include "image/d88.h"

namespace rz {

// As LocateDisk; a verbose job also logs "disk index: K" (not on a damaged chain).
bool LocateDiskForJob(FileIO& file, int n, ChainEnd* howEnded = nullptr);

// Opens the file a reception appends to, making it when missing. False, with the
// line said, when it cannot be opened.
bool OpenForReception(const std::string& path, FileIO& file);

// Places `file` where a new disk goes: behind its last complete disk (over an
// unfinished one). False, with the line said, on a damaged chain: a disk placed
// behind it could land on the disks before. `disksBefore` gets the complete disks
// in front of the new one.
bool PlaceAtAppendPosition(FileIO& file, int* disksBefore = nullptr);

}  // namespace rz
