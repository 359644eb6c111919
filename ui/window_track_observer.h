// SPDX-License-Identifier: MIT
// Hands the per-track facts of a disk job from the job's thread to the track map on
// the GUI thread. Delivery is queued: the job never waits for the window.
#pragma once

#include <atomic>

#include "jobs/track_events.h"
#include "ui/track_map_widget.h"

namespace rz {

class GuiCallInbox;

class WindowTrackObserver : public TrackObserver {
 public:
  // Made on the GUI thread; its calls go through an inbox owned by the map.
  explicit WindowTrackObserver(TrackMapWidget* map);

  void DiskStarted(int trackCount, bool writing) override;
  void TrackStarted(int track) override;
  void TrackFinished(const TrackFact& fact) override;

  // From now on nothing reaches the map.
  void Detach() { detached_.store(true); }

 private:
  template <typename F>
  void Post(F&& f);

  TrackMapWidget* map_;  // outlives every job: the form joins its worker first
  GuiCallInbox* inbox_;  // a child of the map
  std::atomic<bool> detached_{false};
};

}  // namespace rz
