// SPDX-License-Identifier: MIT
#include "jobs/track_events.h"

#include <atomic>

namespace rz {

namespace {
// Passes a disk job's progress to the one observer registered in an atomic pointer, which is not
// owned here.
std::atomic<TrackObserver*> trackObserver{nullptr};
}  // namespace

void SetTrackObserver(TrackObserver* observer) { trackObserver.store(observer); }
TrackObserver* GetTrackObserver() { return trackObserver.load(); }

void ReportDiskStarted(int trackCount, bool writing) {
  // Loaded once, so the null check and the call see the same pointer even if the observer is
  // changed in between.
  if (TrackObserver* o = trackObserver.load()) o->DiskStarted(trackCount, writing);
}
void ReportTrackStarted(int track) {
  if (TrackObserver* o = trackObserver.load()) o->TrackStarted(track);
}
void ReportTrackFinished(const TrackFact& fact) {
  if (TrackObserver* o = trackObserver.load()) o->TrackFinished(fact);
}

}  // namespace rz
