// SPDX-License-Identifier: MIT
// A set of track numbers and its two written forms: the list the user writes and
// reads back ("0-3,37", for choosing the tracks of a repair) and the ranges the
// messages name ("3, 5, 84-99"). Both come from one run-finding walk.
#pragma once

#include <string>
#include <vector>

namespace rz {

class TrackSet {
 public:
  TrackSet() = default;
  explicit TrackSet(std::vector<int> tracks);  // sorted, repeats dropped

  // Reads "0-3,37": track numbers and ranges of them separated by commas, each
  // below `limit`. False with `bad` set to the first item that is not a track or a
  // range of them ("" for an empty item); `out` is then empty.
  static bool Parse(const std::string& text, int limit, TrackSet& out, std::string& bad);
  // One track number from 0 to limit - 1 ("--from-track 5").
  static bool ParseTrack(const std::string& text, int limit, int& track);

  const std::vector<int>& tracks() const { return tracks_; }
  bool empty() const { return tracks_.empty(); }

  // "0-3,37": the form Parse reads, runs of three or more as ranges.
  std::string ListText() const;
  // "3, 5, 84-99": the form of the messages, runs of two or more as ranges.
  std::string RangesText() const;

 private:
  std::string Joined(const char* separator, size_t shortestRange) const;

  std::vector<int> tracks_;
};

}  // namespace rz
