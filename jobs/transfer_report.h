// The JSON report of a disk transfer: the disk as it is in the file afterwards, with
// the reads each track took and how it ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rz {

class FileIO;

// Writes the report on the disk at the file's base offset to `reportPath`.
// `trackReads` holds the reads of each track of a reception; empty for a write-back.
// `number` is the disk's place in the file (0: not known). Logs a line and returns
// false when the disk cannot be read back or the report cannot be written.
bool WriteTransferReport(const std::string& reportPath, const std::string& imageFile, FileIO& file, int number,
                         const std::vector<uint8_t>& trackReads);

}  // namespace rz
