// SPDX-License-Identifier: MIT
// Reading a track again while sectors of it read with errors, and the counts a
// reception reports at its end.
#pragma once

#include <cstdint>
#include <vector>

#include "jobs/disk_reception.h"

namespace rz {

struct RereadTally {
  int rereads = 0;    // track reads after the first
  int recovered = 0;  // sectors that read clean on a read after the first
  int stillBad = 0;   // sectors kept with an error status
};

// Track t has been read once into `sectors`. While some of its sectors have an error
// status, reads it again (at most `retries` times), starting the track sequence at t
// so that the client names t + 1 (with `more`) as the next track as before, and
// merges every read into `sectors`. `reads` gets the number of reads taken. False on a
// line failure.
bool RereadTrack(PeerLink& link, int t, bool more, int retries, std::vector<uint8_t>& reply,
                 std::vector<ReceivedSector>& sectors, RereadTally& tally, int& reads);

// The job's closing line on re-reads.
void LogRereadTally(const RereadTally& tally);

}  // namespace rz
