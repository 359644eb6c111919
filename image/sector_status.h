// SPDX-License-Identifier: MIT
// The D88 sector status byte: what each value means to every reader of an image
// (the track maps, the JSON report, the repair's choice of tracks, the write-back,
// the verify, the export and the file system). Every such decision asks this table.
#pragma once

#include <cstdint>
#include <string>

namespace rz {

// Deleted data read without error, as other writers store a sector whose data mark
// said deleted (with the deleted mark 0x10 beside it). This program stores such a
// sector as status 0x00 with the deleted mark, and reads either the same way.
constexpr uint8_t kStatusDeletedData = 0x10;

struct SectorStatusKind {
  uint8_t status;
  const char* name;        // the maps' and the tooltips' words ("ID CRC"); "" for none
  const char* reportName;  // the JSON report's statusName ("id-crc")
  const char* logName;     // the reception's verbose " err:" word; nullptr when it makes none
  bool error;              // not read clean: the track is an error track, the data is not written back
  bool deleted;            // the sector holds deleted data
};

// The row of a status. A byte of no known meaning gets the row of an unknown status:
// an error (its data cannot be trusted), named "other" in the report; the maps name
// it by its value (SectorStatusName).
const SectorStatusKind& SectorStatusOf(uint8_t status);

// A status by the words every map uses: "ID CRC", "DATA CRC", "no address mark";
// "" for none; "status XX" (hex) for a byte of no known meaning.
std::string SectorStatusName(uint8_t status);

inline bool StatusIsError(uint8_t status) { return SectorStatusOf(status).error; }
inline bool StatusIsDeleted(uint8_t status) { return SectorStatusOf(status).deleted; }
// A sector holds deleted data when its deleted byte is set or its status says so.
inline bool HoldsDeletedData(uint8_t deletedByte, uint8_t status) {
  return deletedByte != 0 || StatusIsDeleted(status);
}

}  // namespace rz
