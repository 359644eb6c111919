// SPDX-License-Identifier: MIT
// The JSON report of a disk transfer: the disk as it is in the file afterwards, with
// the reads each track took and how it ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jobs/job_runner.h"

namespace rz {

class FileIO;

// What keeps a file from taking a disk job's report. The report is written beside
// its name and renamed into place: a device or a folder cannot be replaced so, and a
// file the job reads or writes would be lost under the report.
enum class ReportTargetFault {
  None,
  Folder,      // the name is a folder
  NotRegular,  // a device, a pipe or a socket
  Image,       // the job's image file (`file`)
  SplitFile,   // a file of a split batch (`file`)
  Journal,     // the resume journal of the image or of a split file (`file`)
};

struct ReportTarget {
  ReportTargetFault fault = ReportTargetFault::None;
  std::string file;  // the job's file that the report's name reaches
  bool ok() const { return fault == ReportTargetFault::None; }
};

// Checks the report name of `s` (a new name or a regular file none of the job's own,
// by any link) before anything is sent; None when there is no report.
ReportTarget CheckReportTarget(const JobSettings& s);

// The same check for a job about to start: logs why a report name is refused.
bool AcceptReportTarget(const JobSettings& s);

// Writes the report on the disk at the file's base offset to `reportPath`.
// `trackReads` holds the reads of each track of a reception; empty for a write-back.
// `number` is the disk's place in the file (0: not known). Logs a line and returns
// false when the disk cannot be read back or the report cannot be written.
bool WriteTransferReport(const std::string& reportPath, const std::string& imageFile, FileIO& file, int number,
                         const std::vector<uint8_t>& trackReads);

}  // namespace rz
