// SPDX-License-Identifier: MIT
// The reads of one track gathered into the best copy of it, sector by sector: a
// clean read of a sector replaces an erroneous one, a sector that never reads clean
// keeps its error status, and a data CRC sector read three times or more keeps the
// byte-wise majority of its reads.
#pragma once

#include <cstdint>
#include <vector>

#include "jobs/disk_reception.h"

namespace rz {

// True when the sector's status is one of the controller's errors.
bool SectorHasError(const ReceivedSector& s);
// The sectors of a track with an error status.
int CountBadSectors(const std::vector<ReceivedSector>& sectors);

class TrackMerge {
 public:
  explicit TrackMerge(std::vector<ReceivedSector> first);

  // Merges one more read of the track; returns the sectors it recovered (bad
  // before, clean now).
  int Add(const std::vector<ReceivedSector>& read);

  const std::vector<ReceivedSector>& sectors() const { return merged_; }
  int badSectors() const { return CountBadSectors(merged_); }
  int reads() const { return reads_; }

 private:
  // Index into merged_ of the sector that `s` is another read of, or -1.
  int Match(const std::vector<ReceivedSector>& read, size_t i, std::vector<bool>& taken) const;
  void Take(size_t k, const ReceivedSector& s);

  std::vector<ReceivedSector> merged_;
  // Per merged sector: the data of its data CRC reads, for the majority.
  std::vector<std::vector<std::vector<uint8_t>>> crcReads_;
  int reads_ = 1;
};

// The byte-wise majority of reads of one size (ties: the value of the earliest read).
std::vector<uint8_t> ByteMajority(const std::vector<std::vector<uint8_t>>& reads);

}  // namespace rz
