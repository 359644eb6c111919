// SPDX-License-Identifier: MIT
// What `files` and `get` share: one disk of a D88 file opened with its N88-DISK
// BASIC directory, and the names its files get on this machine.
#pragma once

#include <string>

#include "cli/options.h"
#include "image/d88_tracks.h"
#include "image/n88_fs.h"

namespace rz::cli {

struct N88DiskOpened {
  std::string fileName;  // the D88 file as opened
  int number = 1;        // the disk's number in it
  DiskTracks disk;
  N88Directory directory;
};

// Reads disk --disk N (default 1) of the file `name` and its directory. Returns -1
// when that worked; otherwise the exit status, after a line on stderr (usage
// errors for a bad --disk, one line for a disk without the file system).
int OpenN88Disk(const std::string& command, const std::string& name, const ParsedArgs& parsed,
                N88DiskOpened& out);

// NAME.EXT of a file as UTF-8, a pair of bytes that makes a CP932 character read as
// that character (N88 日本語 BASIC writes them so).
std::string DiskFileName(const N88Entry& entry);

// The file that a name typed on the command line means: NAME.EXT as DiskFileName
// gives it, letters in either case (the name exactly as stored first); nullptr when
// there is none.
const N88Entry* FindDiskFile(const N88Directory& directory, const std::string& wanted);

// NAME.EXT of a file as a name for this machine's folders: '/', '%', control
// characters (any byte without a character) and a name of only dots are written as
// %XX, so that the name stays one name inside its folder. DiskFileName, with \xNN,
// is the name to print (through EscapeControls).
std::string HostFileName(const N88Entry& entry);

}  // namespace rz::cli
