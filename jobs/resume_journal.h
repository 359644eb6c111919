// SPDX-License-Identifier: MIT
// The small file beside a D88 image that says how far the reception of its unfinished
// last disk got, so that a later reading can continue it instead of starting again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rz {

struct ResumeJournal {
  int64_t diskOffset = 0;  // file offset of the unfinished disk
  int drive = 0;           // 0 or 1
  int mediaCode = 0;       // 0 2D, 1 2DD, 3 2HD
  int readRetries = 0;     // the re-reads the reading was asked for
  int tracksDone = 0;      // tracks 0 .. tracksDone - 1 are complete on file
  int64_t end = 0;         // disk-relative end of the last complete track
  uint32_t crc = 0;        // CRC-32 of the disk's bytes [0, end) as written
  std::vector<uint32_t> trackTable;  // entries of the complete tracks (0: unformatted)
  std::vector<uint8_t> trackReads;   // reads each complete track took
  // The label the disk gets once complete; journals of older versions have none.
  bool hasLabel = false;
  std::string diskName;    // Shift-JIS bytes, at most 16
  bool protect = false;
};

// The journal's name beside the image.
std::string JournalPathFor(const std::string& imageFile);

// Writes beside and renames: a journal is either the old one or the new one.
bool WriteJournal(const std::string& path, const ResumeJournal& journal);
// False when there is none or it cannot be read as one; `why` then says which.
bool ReadJournal(const std::string& path, ResumeJournal& journal, std::string& why);
void RemoveJournal(const std::string& path);

// CRC-32 (the common reflected 0xEDB88320 form) carried on over `n` more bytes;
// start with 0.
uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t n);

}  // namespace rz
