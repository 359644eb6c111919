// SPDX-License-Identifier: MIT
#include "cli/track_map_observer.h"

#include <unistd.h>

#include <cstdio>

#include "cli/track_map_text.h"

namespace rz::cli {

// Keeps the latest fact of each track while a disk job runs and prints them as a map after it
// ends. RunDiskJobWithMap installs the recorder, the callbacks fill it, and PrintTrackMap reads it
// back. One mutex guards all recorded values. DiskStarted drops what an earlier disk left behind.
void TrackMapRecorder::DiskStarted(int trackCount, bool writing) {
  std::lock_guard<std::mutex> lock(mu_);
  trackCount_ = trackCount;
  writing_ = writing;
  facts_.clear();
}

void TrackMapRecorder::TrackStarted(int track) {
  std::lock_guard<std::mutex> lock(mu_);
  for (TrackFact& f : facts_) {
    if (f.track == track) {
      // A track started again keeps its place and its other fields; TrackFinished then replaces
      // the whole entry, so a track never has two.
      f.state = TrackState::InTransfer;
      return;
    }
  }
  TrackFact f;
  f.track = track;
  f.state = TrackState::InTransfer;
  facts_.push_back(std::move(f));
}

void TrackMapRecorder::TrackFinished(const TrackFact& fact) {
  std::lock_guard<std::mutex> lock(mu_);
  for (TrackFact& f : facts_) {
    if (f.track == fact.track) {
      f = fact;
      return;
    }
  }
  facts_.push_back(fact);
}

bool TrackMapRecorder::started() const {
  std::lock_guard<std::mutex> lock(mu_);
  return trackCount_ > 0;
}

bool TrackMapRecorder::writing() const {
  std::lock_guard<std::mutex> lock(mu_);
  return writing_;
}

int TrackMapRecorder::trackCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return trackCount_;
}

std::vector<TrackFact> TrackMapRecorder::facts() const {
  std::lock_guard<std::mutex> lock(mu_);
  return facts_;
}

std::string TrackMapRecorder::Render() const {
  std::lock_guard<std::mutex> lock(mu_);
  // Reads the members directly: calling trackCount() or facts() here would lock the non-recursive
  // mutex a second time.
  return RenderTrackMap(trackCount_, facts_);
}

bool WantTrackMap(const ParsedArgs& parsed) {
  // --map wins when both options are given.
  if (parsed.Has("map")) return true;
  if (parsed.Has("no-map")) return false;
  return ::isatty(STDOUT_FILENO) == 1;
}

void PrintTrackMap(const TrackMapRecorder& map) {
  if (!map.started()) return;
  std::fflush(stdout);
  std::printf("\n%s map:\n%s", map.writing() ? "write-back" : "read", map.Render().c_str());
  std::fflush(stdout);
}

JobResult RunDiskJobWithMap(const LinkOptions& link, const ParsedArgs& parsed, const JobSettings& settings) {
  TerminalReceiver receiver(DetectTerminal(link.yes));
  TrackMapRecorder map;
  JobResult result;
  {
    // The inner block uninstalls the recorder before the map is printed and before `map` is
    // destroyed, even if the job throws.
    ScopedTrackObserver observing(&map);
    result = RunJobFromTerminal(receiver, settings);
  }
  if (WantTrackMap(parsed)) PrintTrackMap(map);
  return result;
}

}  // namespace rz::cli
