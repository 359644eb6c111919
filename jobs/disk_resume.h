// The disk reception of a job: a new disk at the end of the file, or, when asked, the
// unfinished last disk continued from where its reading stopped.
#pragma once

#include "jobs/job_runner.h"

namespace rz {

class FileIO;
class PeerLink;

// `file` is open and placed at the append position (the unfinished disk, if any).
bool ReceiveDiskForJob(PeerLink& link, const JobSettings& s, FileIO& file);

// Mode 3: the write-back with the job's options.
bool SendDiskForJob(PeerLink& link, const JobSettings& s, FileIO& file);

}  // namespace rz
