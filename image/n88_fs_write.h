// SPDX-License-Identifier: MIT
// Writing an N88-DISK BASIC file system: a freshly formatted disk, and files put
// in, killed and renamed on one disk held as its D88 bytes. Each operation checks
// the whole file system first and changes the bytes only when it can complete;
// a refusal leaves them as they were.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/d88_toolbox.h"
#include "image/n88_fs.h"

namespace rz {

// What N88-DISK BASIC's FORMAT leaves in every sector, and so in the tables of an
// empty file system (an allocation table of free clusters, an empty directory).
constexpr uint8_t kN88FormatFill = 0xFF;

// A blank disk of the media (2D, 2DD or 2HD), every track formatted with the
// media's usual layout and filled as a freshly formatted floppy is. With
// `fileSystem`, the empty file system on its system track (2D and 2HD only:
// DamagedDisk with a detail otherwise). The name as a received disk's label.
ToolboxError CreateBlankDisk(int mediaCode, const std::string& utf8Name, bool fileSystem,
                             std::vector<uint8_t>& disk);

enum class N88WriteFault {
  None,
  DiskDamaged,        // the disk's records cannot be read
  NoFileSystem,       // no N88-DISK BASIC file system on the disk
  FileSystemDamaged,  // its tables or a file's chain are damaged
  DiskProtected,      // the disk's write-protect flag is set
  BadName,            // the name does not fit the file system
  NameTaken,          // a file of that name is on the disk
  NotFound,           // no file of that name
  FileProtected,      // the file's write-protect attribute is set
  DiskFull,           // not enough free clusters
  DirectoryFull,      // no free directory entry
  BadContent,         // the file's bytes cannot be stored as asked
};

struct N88WriteResult {
  N88WriteFault fault = N88WriteFault::None;
  std::string detail;         // English, says what was refused and why
  int slot = -1;              // the directory entry written
  std::vector<int> clusters;  // the file's clusters, in order (put)
  int freedClusters = 0;      // clusters given back (kill, or the file replaced)
  bool replaced = false;      // put: a file of the name was there and is replaced
  bool ok() const { return fault == N88WriteFault::None; }
};

// A file's name as stored: up to 6 bytes and up to 3 of extension (PC-8801
// character codes), without the padding spaces.
struct N88Name {
  std::string name;
  std::string extension;
};

// Splits "NAME.EXT" (PC-8801 codes) at its last dot and checks that the file
// system can hold it; false with `why` (English) otherwise.
bool ParseN88Name(const std::string& bytes, N88Name& out, std::string& why);

// Two names are the same file for N88-DISK BASIC's lookups made by this program:
// letters in either case.
bool SameN88Name(const N88Name& a, const N88Name& b);

struct N88PutRequest {
  N88Name name;
  N88Kind kind = N88Kind::Ascii;
  std::vector<uint8_t> stored;  // the file's bytes as stored (see the helpers below)
  bool protect = false;         // set the write-protect attribute
  bool replace = false;         // a file of the name is replaced (not when protected)
};

N88WriteResult PutN88File(std::vector<uint8_t>& disk, const N88PutRequest& request);
N88WriteResult KillN88File(std::vector<uint8_t>& disk, const N88Name& name);
N88WriteResult RenameN88File(std::vector<uint8_t>& disk, const N88Name& from, const N88Name& to);

// Stored forms: an ASCII file's text (PC-8801 codes, CR LF line ends) ends with
// 0x1A; machine code starts with its load and end addresses. False with `why`
// when the code is empty or runs past &HFFFF.
std::vector<uint8_t> N88AsciiStored(const std::vector<uint8_t>& text);
bool N88MachineCodeStored(uint16_t load, const std::vector<uint8_t>& code, std::vector<uint8_t>& stored,
                          std::string& why);
// A file that already carries the header (as `get` writes machine code, up to the
// end of its last sector): true when its addresses say no more bytes than follow.
bool HasN88MachineCodeHeader(const std::vector<uint8_t>& bytes);

// The clusters in the order N88-DISK BASIC takes free ones: nearest to the system
// track first, the track after it before the track before it at the same distance.
std::vector<int> N88AllocationOrder(const N88Layout& layout);

}  // namespace rz
