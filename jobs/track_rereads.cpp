// SPDX-License-Identifier: MIT
// Re-reads of a track whose sectors read with errors.
#include <utility>

#include "jobs/track_rereads.h"

#include "log/log_bridge.h"
#include "jobs/track_merge.h"

namespace rz {

bool RereadTrack(PeerLink& link, int t, bool more, int retries, std::vector<uint8_t>& reply,
                 std::vector<ReceivedSector>& sectors, RereadTally& tally, int& reads) {
  reads = 1;
  TrackMerge merge(std::move(sectors));
  std::vector<ReceivedSector> again;
  for (int k = 1; k <= retries && merge.badSectors() > 0; ++k) {
    if (!StartTrackReading(link, t)) {
      sectors = merge.sectors();
      return false;
    }
    const TrackResult r = ReadTrack(link, t, more, reply, again);
    if (r == TrackResult::Failed) {
      sectors = merge.sectors();
      return false;
    }
    ++tally.rereads;
    ++reads;
    const int recovered = r == TrackResult::Read ? merge.Add(again) : 0;
    if (r != TrackResult::Read) merge.Add({});
    tally.recovered += recovered;
    LogPrint("Track %3d: 再読込 %d 回目, %d セクタを回復しました. エラーが残るセクタ %d.\n", t, k, recovered,
             merge.badSectors());
  }
  sectors = merge.sectors();
  return true;
}

void LogRereadTally(const RereadTally& tally) {
  LogPrint("再読込 %d 回, 回復したセクタ %d, エラーが残ったセクタ %d.\n", tally.rereads, tally.recovered,
           tally.stillBad);
}

}  // namespace rz
