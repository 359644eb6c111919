// SPDX-License-Identifier: MIT
// Collects the per-track facts of a disk job for the map printed after it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "cli/job_launch.h"
#include "cli/options.h"
#include "jobs/track_events.h"

namespace rz::cli {

class TrackMapRecorder : public TrackObserver {
 public:
  void DiskStarted(int trackCount, bool writing) override;
  void TrackStarted(int track) override;
  void TrackFinished(const TrackFact& fact) override;

  // False until a disk job has started (nothing to show).
  bool started() const;
  bool writing() const;
  int trackCount() const;
  std::vector<TrackFact> facts() const;  // one per track reached
  std::string Render() const;

 private:
  mutable std::mutex mu_;
  int trackCount_ = 0;
  bool writing_ = false;
  std::vector<TrackFact> facts_;
};

// Whether `read` and `write` print the map: with --map, or on a terminal unless
// --no-map is given (so that a script still finds the job's last line last).
bool WantTrackMap(const ParsedArgs& parsed);

// Prints the recorder's map on stdout after a disk job (nothing when no disk started).
void PrintTrackMap(const TrackMapRecorder& map);

// Installs a recorder as the track observer for its lifetime.
class ScopedTrackObserver {
 public:
  explicit ScopedTrackObserver(TrackObserver* observer) { SetTrackObserver(observer); }
  ~ScopedTrackObserver() { SetTrackObserver(nullptr); }
  ScopedTrackObserver(const ScopedTrackObserver&) = delete;
  ScopedTrackObserver& operator=(const ScopedTrackObserver&) = delete;
};

// Runs a disk job (`read`, `write`) from the terminal with a recorder watching its
// tracks, then prints the map when the options want it.
JobResult RunDiskJobWithMap(const LinkOptions& link, const ParsedArgs& parsed, const JobSettings& settings);

}  // namespace rz::cli
