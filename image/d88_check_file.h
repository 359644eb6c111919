// SPDX-License-Identifier: MIT
// Checking a whole D88 file as files from other programs come: every disk by the
// same check as a write-back's, plus what only the whole file shows (size fields
// against the tracks, tracks that share their place, data sizes against N, bytes
// after the last disk); and a mended copy for the oddities that can be mended
// without guessing at data.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "image/safe_write.h"
#include "image/user_text.h"

namespace rz {

class FileIO;
struct DiskProblem;

// A fault of the disk check (d88_check.h) in the system's words, as `check` prints it.
UserText DiskFaultText(const DiskProblem& problem);

struct FileFinding {
  int disk = 0;      // 1-based; 0: the file as a whole
  UserText text;  // one line for the user, without the file's name
};

struct FileCheckReport {
  int disks = 0;  // disks found in the chain (an unfinished one included)
  std::vector<FileFinding> findings;
  bool Clean() const { return findings.empty(); }
};

// Checks the whole file from its start (the base offset is set to 0 and the
// position moves). A file larger than kLargestCheckedFile is one finding.
FileCheckReport CheckD88File(FileIO& file);

constexpr int64_t kLargestCheckedFile = int64_t{1} << 30;

struct MendResult {
  bool ok = false;                   // false: `why` tells what cannot be mended
  std::vector<uint8_t> bytes;        // the mended file
  std::vector<int64_t> diskOffsets;  // where each disk of `bytes` starts in the input
  std::vector<FileFinding> changes;  // what was changed, one line each
  UserText why;
};

// The mended file. A sector only ever stays on the track it was read for: a track
// keeps the records its count announces, and takes the records behind them only
// when they carry its own C/H and fill the room up to the next track. A track whose
// entry is lost (0, FFFFFFFFh, past the disk's end, inside the header, or the place
// of another track) gets its entry back when its records lie in place behind the
// previous track's, carrying its C/H; else it is left unformatted (said so), or,
// for an entry inside the header, the mend is refused. Records behind a track that
// belong to no track make the mend refuse. Besides: sector counts set to the
// records each track holds, size fields set from the tracks, a 2D disk's table
// entries past track 83 dropped, bytes after the last disk dropped. Disks without
// such an oddity are copied as they are. Whether the result is clean is for
// CheckD88File to say.
MendResult MendD88Bytes(const std::vector<uint8_t>& file);

// The whole of an open file from its start (the base offset is set to 0), at most
// kLargestCheckedFile bytes; false when it cannot be read.
bool ReadWholeFile(FileIO& file, std::vector<uint8_t>& bytes);

// A mended copy written to `out`: beside it first, checked again there, and given
// its name only when that check is clean. `out` must not be `in` itself; it may exist
// only with `force`.
struct MendedFileWrite {
  enum class Outcome { Written, SameFile, WriteFailed, StillFaulty } outcome = Outcome::WriteFailed;
  SafeWriteResult write;        // WriteFailed: how
  FileCheckReport again;        // StillFaulty: what the copy still shows
  bool ok() const { return outcome == Outcome::Written; }
};
MendedFileWrite WriteMendedFile(const std::string& in, const std::string& out, bool force, const MendResult& mend,
                                const std::atomic<bool>* stop = nullptr);

}  // namespace rz
