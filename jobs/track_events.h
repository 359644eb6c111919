// SPDX-License-Identifier: MIT
// Per-track facts of a disk read or write-back, reported beside the log bridge to a
// pluggable observer (the window's track map, the command line's summary map, tests).
#pragma once

#include "image/track_facts.h"

namespace rz {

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

// Helpers for the jobs: no-ops while no observer is set.
void ReportDiskStarted(int trackCount, bool writing);
void ReportTrackStarted(int track);
void ReportTrackFinished(const TrackFact& fact);

}  // namespace rz
