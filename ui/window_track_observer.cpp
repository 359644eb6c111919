#include "ui/window_track_observer.h"

#include <QMetaObject>

namespace rz {

template <typename F>
void WindowTrackObserver::Post(F&& f) {
  if (detached_.load()) return;
  TrackMapWidget* map = map_;
  // The map is the call's context: a call still queued when it goes away is dropped.
  QMetaObject::invokeMethod(
      map, [map, f = std::forward<F>(f)] { f(*map); }, Qt::QueuedConnection);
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
