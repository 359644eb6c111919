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

// What reading floppies met, for the job that reads them.
struct ReadingCounts {
  // The last media request: "no disk" replies it got, and whether the prompt that
  // followed one was answered Cancel (nobody put a floppy in).
  int noDiskReplies = 0;
  bool mediaDeclined = false;
  // The reads each track of the last disk received took (0: not reached).
  std::vector<uint8_t> trackReads;
};

// Asks for the floppy in `drive` as media `link.mediaCode` (repeating while the drive
// is empty and the user goes on), leaving the media found in link.mediaCode.
bool RequestMediaForReading(PeerLink& link, int drive, ReadingCounts* counts = nullptr);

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
  int readRetries = 0;              // how often a track with error sectors is read again (0: once)
  ReadingCounts* counts = nullptr;  // when given: what the reading met
};

// Reads the floppy in `drive` as media `type` into a new disk at the file's base
// offset, or continues the unfinished one there. True when the disk was completed.
bool ReceiveDisk(PeerLink& link, int drive, int type, FileIO& file, const ReceptionOptions& options);

// ReceiveDisk with no options: the floppy in `drive` (0/1) as media `type` (-1 find
// out, 0, 1, 3), appended at the file's base offset.
bool ReceiveDiskImage(PeerLink& link, int drive, int type, FileIO& file);

// The track's facts for a track map.
TrackFact FactOfReceivedTrack(int t, const std::vector<ReceivedSector>& sectors);

}  // namespace rz
