// Per-track facts of a disk read or write-back, reported beside the log bridge to a
// pluggable observer (the window's track map, the command line's summary map, tests).
#pragma once

#include <cstdint>
#include <vector>

namespace rz {

// What a track map cell shows.
enum class TrackState {
  Pending,       // not reached yet
  InTransfer,    // being read or written now
  Good,          // every sector without error
  SectorErrors,  // at least one sector with ID CRC, data CRC or missing-mark status
  Deleted,       // no errors, but deleted data present
  Unformatted,   // no sector
};

struct SectorFact {
  uint8_t c = 0, h = 0, r = 0, n = 0;
  uint8_t status = 0;    // D88 status: 0x00, 0xA0, 0xB0, 0xF0
  bool deleted = false;
  bool fm = false;       // single density
  uint16_t dataSize = 0;
};

struct TrackFact {
  int track = 0;
  TrackState state = TrackState::Pending;
  std::vector<SectorFact> sectors;
};

// Called on the job's thread; implementations hand the facts over to their own thread.
class TrackObserver {
 public:
  virtual ~TrackObserver() = default;
  // A disk job starts on a disk of `trackCount` tracks (84 or 164).
  virtual void DiskStarted(int trackCount, bool writing) = 0;
  virtual void TrackStarted(int track) = 0;
  virtual void TrackFinished(const TrackFact& fact) = 0;
};

void SetTrackObserver(TrackObserver* observer);
TrackObserver* GetTrackObserver();

// The state a track's sectors give (Unformatted for none).
TrackState ClassifyTrack(const std::vector<SectorFact>& sectors);

// Helpers for the jobs: no-ops while no observer is set.
void ReportDiskStarted(int trackCount, bool writing);
void ReportTrackStarted(int track);
void ReportTrackFinished(const TrackFact& fact);

}  // namespace rz
