// SPDX-License-Identifier: MIT
// The disk toolbox over a D88 file held in memory: take disks out, put files
// together, rename, protect and delete disks. Every operation works on complete
// disks only and is refused on a file whose chain of disks is damaged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/d88.h"
#include "image/safe_write.h"
#include "image/user_text.h"

namespace rz {

class FileIO;

enum class ToolboxFault {
  None,
  CannotOpen,        // the file cannot be opened: `inUse` (another program or job
                     // holds it), else `error` says why
  NotAFile,          // the input is a folder (`error` EISDIR), a device or a pipe
  CannotRead,        // reading failed part way
  NotD88,            // there is no disk at the start of the file
  DamagedChain,      // the chain of disks breaks after disk `disk`
  TruncatedDisk,     // disk `disk` runs past the end of the file
  DiskOutOfRange,    // there is no disk `disk`; the file has `count`
  NameNotEncodable,  // the name has characters that Shift-JIS (CP932) cannot hold
  DamagedDisk,       // disk `disk`'s tracks cannot be read; `detail` says why
  NotUniform,        // the disk has no single raw layout; `tracks` are those that differ
  Unformatted,       // tracks of the raw layout are not formatted (`tracks`); a fill writes them
  RawSizeUnknown,    // no geometry of the media has the raw image's size (`count`)
  SameFile,          // the output is the input file itself
  WriteFailed,       // writing the output failed; `write` says how
  FileSystemRefused, // the disk's N88-DISK BASIC file system refused the change (`detail`)
};

struct ToolboxError {
  ToolboxFault fault = ToolboxFault::None;
  int disk = 0;
  int count = 0;
  std::vector<int> tracks;
  std::vector<UserText> detail;  // one line each
  std::string file;  // the file concerned, where the operation knows it
  bool inUse = false;
  int error = 0;     // errno of a failed open
  SafeWriteResult write;
  bool ok() const { return fault == ToolboxFault::None; }
};

// The line for the user that names the file and what is wrong: ToolboxErrorText in
// jobs/file_texts.h (it is translated).

// The disks of a D88 file. `tail` is an unfinished disk after the chain (a
// reception that did not end); it is not a disk, but edits keep it as it is.
struct DamagedDisk {
  int disk = 0;        // 1-based
  UserText detail;  // the first fault the disk check found
};
struct D88Contents {
  std::vector<std::vector<uint8_t>> disks;
  std::vector<uint8_t> tail;
  // Disks that a write-back or `info` refuses as damaged: they can only be deleted.
  std::vector<DamagedDisk> damaged;
};

// The damage of disk `disk` (0: of any disk), or no error.
ToolboxError DamageOf(const D88Contents& contents, int disk);

// Whether a walk over the file allows the toolbox to act on it. Every operation
// passes here first; a file is refused on the same grounds as an append.
ToolboxError CheckChainBeforeToolbox(const DiskList& list, int64_t fileLength);

// The verdict on an open file's chain of disks that every command reading one gives:
// no error, NotD88, DamagedChain, TruncatedDisk or DamagedDisk (a disk smaller than its
// header), the disk after the damage named where it can be. `list` receives the walk.
ToolboxError CheckChainOf(FileIO& file, DiskList& list);

// Reads every disk of an open file (from its start), after the check above.
ToolboxError LoadD88(FileIO& file, D88Contents& out);

// The file's bytes: the disks one after another, then the tail.
std::vector<uint8_t> FileBytesOf(const D88Contents& contents);

// Disk `disk` (1-based) alone, as a file of its own.
ToolboxError ExtractDisk(const D88Contents& in, int disk, D88Contents& out);
// Every disk alone, in order.
std::vector<D88Contents> SplitDisks(const D88Contents& in);
// The name of split part `number`: "GAME.D88" -> "GAME-01.D88" (at least two digits).
std::string SplitPartName(const std::string& path, int number);
// The complete disks of several files, in order (unfinished tails are left behind).
D88Contents MergeDisks(const std::vector<D88Contents>& inputs);

// The name is UTF-8; it is stored as Shift-JIS cut at 16 bytes on a character
// boundary, the rest of the 16 bytes NUL, as a received disk's label is.
ToolboxError RenameDisk(D88Contents& contents, int disk, const std::string& utf8Name);
ToolboxError SetWriteProtect(D88Contents& contents, int disk, bool protect);
ToolboxError DeleteDisk(D88Contents& contents, int disk);

// The name as it would be stored, or false when a character has no CP932 form.
bool EncodeDiskName(const std::string& utf8Name, std::string& sjis);

}  // namespace rz
