// The disk reception of a job: a new disk at the end of the file, or, when asked, the
// unfinished last disk continued from where its reading stopped.
#pragma once

#include <string>

#include "jobs/job_runner.h"

namespace rz {

class FileIO;
class PeerLink;

// `file` is open and placed at the append position (the unfinished disk, if any).
bool ReceiveDiskForJob(PeerLink& link, const JobSettings& s, FileIO& file);

// Mode 3: the write-back with the job's options. `resumableFrom` (when given) gets the
// track a later write-back can go on from when this one ends early.
bool SendDiskForJob(PeerLink& link, const JobSettings& s, FileIO& file, int* resumableFrom = nullptr);

// Whether the last disk of `imageFile` is unfinished and its reading left the note to
// go on from (a reading without resume would start it again).
bool HasResumableDisk(const std::string& imageFile);

}  // namespace rz
