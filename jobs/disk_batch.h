// SPDX-License-Identifier: MIT
// Several floppies in one job: a batch of floppies read one after the other into one
// file (or a file each), and a range of disks of a file written to successive floppies.
#pragma once

#include <string>

#include "jobs/job_runner.h"

namespace rz {

class PeerLink;

// The disk name (Shift-JIS bytes) of disk `n` of a batch: every "{n}" becomes the
// number in two digits.
std::string ExpandDiskName(const std::string& nameTemplate, int n);

// The file of disk `n` of a split batch: "FILE.D88" gives "FILE-01.D88" (a name
// without the .D88 ending gets "-01" at its end).
std::string SplitFileName(const std::string& imageFile, int n);

// "3" or "1-3": the first and last disk. False for anything else (reversed included:
// `first` and `last` are still set when both numbers were read).
bool ParseDiskRange(const std::string& field, int& first, int& last);
// Whether a mode-3 disk field names a range ("1-3") rather than one disk.
bool IsDiskRange(const std::string& field);

// What can be refused before the line is touched: a split batch whose first file is
// already there; a range of disks that is reversed, reaches past the file's disks,
// holds an unfinished disk or a disk that cannot be read whole. Logs why; false then.
bool CheckBatchBeforeConnecting(const JobSettings& s);

// Mode 2 with `batch`: reads floppies until the user answers Cancel to the prompt for
// the next one. True when every floppy begun was completed.
bool ReceiveDiskBatch(const JobSettings& s, PeerLink& link);

// Mode 3 with a range in the disk field: writes each disk of it to a floppy of its
// own. True when every disk was written (and verified, when asked).
bool SendDiskSet(const JobSettings& s, PeerLink& link);

}  // namespace rz
