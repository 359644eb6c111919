// The steps of reading a floppy through the reception commands, shared by the
// reception into a D88 file and the read-back that checks a write-back.
#pragma once

#include <cstdint>
#include <vector>

#include "image/d88.h"
#include "jobs/track_events.h"

namespace rz {

class PeerLink;

enum class TrackResult { Read, Unformatted, Failed };

struct ReceivedSector {
  SectorHeader header;
  std::vector<uint8_t> data;  // header.dataSize bytes
};

// Bytes a track reply may hold.
constexpr int kTrackReplySize = 16384;

// Asks for the floppy in `drive` as media `link.mediaCode` (repeating while the drive
// is empty and the user goes on), leaving the media found in link.mediaCode.
bool RequestMediaForReading(PeerLink& link, int drive);

// Starts the track reading at track `first` (0 for a whole disk).
bool StartTrackReading(PeerLink& link, int first = 0);

// Fetches track t (with `more`, the client steps on to the next one) and decodes it
// into `out`, logging the track's line. `reply` has room for kTrackReplySize.
TrackResult ReadTrack(PeerLink& link, int t, bool more, std::vector<uint8_t>& reply,
                      std::vector<ReceivedSector>& out);

// The track's facts for a track map.
TrackFact FactOfReceivedTrack(int t, const std::vector<ReceivedSector>& sectors);

}  // namespace rz
