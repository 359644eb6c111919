// SPDX-License-Identifier: MIT
// A disk of a D88 file as JSON for other programs: its header facts and every track
// and sector; for a transfer also how many reads each track took and how it ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "image/d88_tracks.h"

namespace rz {

// The disk's header facts and its tracks with their sectors. `number` is the disk's
// place in the file (1 = the first); 0 leaves it out.
nlohmann::json DiskJson(const DiskTracks& disk, int number);

// What a transfer adds per track: the reads it took (0: not read) and its outcome.
struct TrackTransfer {
  int reads = 0;
  const char* outcome = "";
};

// DiskJson with "reads" and "outcome" added to every track that `transfers` covers.
nlohmann::json TransferredDiskJson(const DiskTracks& disk, int number, const std::vector<TrackTransfer>& transfers);

// The outcome of a received track: "unformatted", "clean", "recovered" (clean after a
// re-read) or "errors" (sectors still with an error status).
const char* ReceivedOutcome(const TrackImage& track, int reads);

// Writes the report beside `path` and renames it into place. False with `error` set
// (English, naming the file) when it could not be written.
bool WriteJsonFile(const std::string& path, const nlohmann::json& report, std::string& error);

}  // namespace rz
