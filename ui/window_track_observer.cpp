// SPDX-License-Identifier: MIT
#include "ui/window_track_observer.h"

#include <utility>

#include "ui/gui_call_inbox.h"

namespace rz {

WindowTrackObserver::WindowTrackObserver(TrackMapWidget* map)
    : map_(map), inbox_(new GuiCallInbox(map)) {}

template <typename F>
void WindowTrackObserver::Post(F&& f) {
  if (detached_.load()) return;
  TrackMapWidget* map = map_;
  // The inbox goes away with the map: a call still queued then is dropped.
  inbox_->Post([map, f = std::forward<F>(f)] { f(*map); });
}

void WindowTrackObserver::DiskStarted(int trackCount, bool writing) {
  Post([trackCount, writing](TrackMapWidget& m) { m.StartDisk(trackCount, writing); });
}

void WindowTrackObserver::TrackStarted(int track) {
  Post([track](TrackMapWidget& m) { m.MarkTrackStarted(track); });
}

void WindowTrackObserver::TrackFinished(const TrackFact& fact) {
  Post([fact](TrackMapWidget& m) { m.MarkTrackFinished(fact); });
}

}  // namespace rz
