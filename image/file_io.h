// SPDX-License-Identifier: MIT
// The one file class: unbuffered, opened by flag bits, with a base offset that makes
// positions disk-relative inside a multi-disk D88 file.
#pragma once

#include <cstdint>
#include <string>

namespace rz {

class FileIO {
 public:
  // Open flags.
  static constexpr int ReadOnly = 2;      // read only, shared for reading, must exist
  static constexpr int CreateAlways = 4;  // read/write, exclusive, created or emptied
  static constexpr int OpenAlways = 8;    // read/write, exclusive, opened or created empty
  // (no flag: read/write, exclusive, must exist)

  // Last error after a failed Open.
  static constexpr int kNotFound = 1;
  static constexpr int kInUse = 2;
  static constexpr int kOtherError = -1;
  static constexpr int kIsFolder = 3;  // the name is a folder: no file to read or write

  FileIO() = default;
  FileIO(const std::string& fileName, int flags) { Open(fileName, flags); }
  virtual ~FileIO();
  FileIO(const FileIO&) = delete;
  FileIO& operator=(const FileIO&) = delete;

  bool Open(const std::string& fileName, int flags);
  void Close();
  bool IsOpen() const { return (state & 1) != 0; }

  // Bytes read (0 at the end of the file), or -1 when closed or failing.
  int Read(void* buffer, int n);
  // Bytes written, or -1 when closed, read-only or failing.
  int Write(const void* buffer, int n);
  // Origin 0: start of file plus base offset; 1: current position; 2: end of file.
  // Positions are 64-bit: a D88 file of many disks may pass 2 or 4 GiB, and a
  // position that wrapped would put a new disk over the first one.
  bool Seek(int64_t offset, int origin);
  // Current position minus the base offset; 0 when closed.
  int64_t Tell();
  // Cuts the file at the current position (drops what lies behind it). False when
  // closed, read-only or failing.
  bool Truncate();
  // A file opened read-only, shared with other readers, held alone for a while (an
  // edit that replaces it) and shared again. False, with lastError kInUse, when
  // another opener holds it; the shared hold then stays as it was.
  bool HoldAlone();
  bool ShareAgain();

  int64_t baseOffset = 0;
  int lastError = 0;
  int state = 0;  // bit 0 open, bit 1 read-only
  char name[260] = {};

 private:
  int fd_ = -1;
};

}  // namespace rz
