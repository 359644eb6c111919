// SPDX-License-Identifier: MIT
// The steps of reading a floppy through the reception commands, shared by the
// reception into a D88 file and the read-back that checks a write-back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/d88.h"
#include "image/d88_sector.h"
#include "jobs/line_recovery.h"
#include "jobs/track_events.h"

namespace rz {

class PeerLink;
class FileIO;
struct ResumeJournal;

enum class TrackResult { Read, Unformatted, Failed };

// A sector as read off the floppy is a sector of the D88 model as it is.
using ReceivedSector = D88Sector;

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

struct ReceptionOptions {
  int lineRetries = 0;       // attempts a track may take after a line failure (0-9)
  int reconnectPauseMillis = kReconnectPauseMillis;  // see LineRecovery
  std::string journalPath;   // where the progress is kept for a later resume; empty: nowhere
  // Continue this unfinished disk at the file's base offset (checked against the file
  // by the caller) instead of starting a new one.
  const ResumeJournal* resume = nullptr;
  // The label the new disk is to get (Shift-JIS name bytes), kept in the journal so
  // that a resumed reading gives it back.
  std::string diskName;
  bool protect = false;
};

// Reads the floppy in `drive` as media `type` into a new disk at the file's base
// offset, or continues the unfinished one there. True when the disk was completed.
bool ReceiveDisk(PeerLink& link, int drive, int type, FileIO& file, const ReceptionOptions& options);

// The track's facts for a track map.
TrackFact FactOfReceivedTrack(int t, const std::vector<ReceivedSector>& sectors);

}  // namespace rz
