// SPDX-License-Identifier: MIT
// The disk reception of a job: a new disk at the end of the file, or, when asked, the
// unfinished last disk continued from where its reading stopped.
#pragma once

#include <string>

#include "jobs/disk_writeback.h"
#include "jobs/job_runner.h"

namespace rz {

class FileIO;
class PeerLink;
struct ReadingCounts;

// The name (Shift-JIS bytes) and write protection a received disk gets.
struct DiskLabel {
  std::string name;
  bool protect = false;
};

// `file` is open and placed at the append position (the unfinished disk, if any).
// `label` is the label the job means to give the disk; a resumed reading replaces it
// with the one its journal kept, refusing a different name given with it.
// `counts`, when given, gets what the reading met.
bool ReceiveDiskForJob(PeerLink& link, const JobSettings& s, FileIO& file, DiskLabel& label,
                       ReadingCounts* counts = nullptr);

// Mode 2 with `resume`, before the line is touched: the file must be there and its
// last disk unfinished. Logs why not; false then.
bool CheckResumeBeforeConnecting(const JobSettings& s);

// Mode 3: the write-back with the job's options (`options` gives the rest; its
// `resumableFrom`, when given, gets the track a later write-back can go on from when
// this one ends early).
bool SendDiskForJob(PeerLink& link, const JobSettings& s, FileIO& file, WritebackOptions options = {});

// Whether the last disk of `imageFile` is unfinished and its reading left the note to
// go on from (a reading without resume would start it again).
bool HasResumableDisk(const std::string& imageFile);

}  // namespace rz
