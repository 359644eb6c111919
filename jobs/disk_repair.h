// SPDX-License-Identifier: MIT
// Repairing a disk already in a D88 file from the floppy it was read from: the tracks
// with error sectors (or the tracks asked for) are read again and merged sector by
// sector, and the file is rewritten beside itself and renamed into place, with the
// disk's name and write-protect flag kept and every other disk byte-identical.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rz {

class PeerLink;

// Repairs disk `number` (1 = the first) of `imageFile` from the floppy in `drive`
// (0 or 1). `tracks` empty: the tracks with error sectors. `retries`: further reads
// of a track that still has error sectors. True when the file was rewritten (or had
// nothing to repair); false with the cause logged, the file untouched. `trackReads`,
// when given, receives the reads each track of the disk took (0: not read again).
bool RepairStoredDisk(PeerLink& link, int drive, const std::string& imageFile, int number,
                      const std::vector<int>& tracks, int retries, std::vector<uint8_t>* trackReads = nullptr);

}  // namespace rz
