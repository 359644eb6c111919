// SPDX-License-Identifier: MIT
// The table that ends a job of several floppies: one row per disk, shown in the log
// and kept in the --report file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "image/d88_tracks.h"

namespace rz {

struct BatchRow {
  int number = 0;         // the disk's number in the batch (reading) or in the file (writing)
  std::string nameSjis;   // the disk name as stored
  int mediaCode = 0;
  int good = 0;           // tracks whose sectors all read (or are stored) without error
  int errors = 0;         // tracks with at least one error sector
  int unformatted = 0;
  int rereads = 0;        // track reads after the first
  int recoveries = 0;     // tracks clean only after a re-read
  int seconds = 0;        // from the media request to the disk's end
  std::string file;       // the image file holding the disk
  nlohmann::json disk;    // the disk as the report shows it
};

// The row of a disk as it is in the file. `trackReads` holds the reads of each track of
// a reception (empty for a write-back); `numberInFile` is the disk's place in its file.
BatchRow RowOfDisk(const DiskTracks& disk, int number, int numberInFile, const std::vector<uint8_t>& trackReads,
                   int seconds, const std::string& file);

// The table in the log; the re-read columns only when re-reads were on.
void LogBatchSummary(const std::vector<BatchRow>& rows, bool withRereads);

// The --report file of a batch: every disk with its row. `complete`: every disk asked
// for was done. Logs a line and returns false when it cannot be written.
bool WriteBatchReport(const std::string& reportPath, const char* operation, const std::vector<BatchRow>& rows,
                      bool withRereads, bool complete);

}  // namespace rz
