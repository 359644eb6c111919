// Finding disk N of an image for a job: the image's walk, with the job's diagnostic
// line of how many disks it passed.
#pragma once

#include "image/d88.h"

namespace rz {

// As LocateDisk; a verbose job also logs "disk index: K" (not on a damaged chain).
bool LocateDiskForJob(FileIO& file, int n, ChainEnd* howEnded = nullptr);

}  // namespace rz
