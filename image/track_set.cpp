// SPDX-License-Identifier: MIT
#include "image/track_set.h"

#include <algorithm>

#include "image/decimal_number.h"

namespace rz {

TrackSet::TrackSet(std::vector<int> tracks) : tracks_(std::move(tracks)) {
  std::sort(tracks_.begin(), tracks_.end());
  tracks_.erase(std::unique(tracks_.begin(), tracks_.end()), tracks_.end());
}

bool TrackSet::ParseTrack(const std::string& text, int limit, int& track) {
  int t = 0;
  if (!ParseInt(text, t) || t < 0 || t >= limit) return false;
  track = t;
  return true;
}

bool TrackSet::Parse(const std::string& text, int limit, TrackSet& out, std::string& bad) {
  out = TrackSet{};
  std::vector<int> tracks;
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t comma = std::min(text.find(',', pos), text.size());
    const std::string item = text.substr(pos, comma - pos);
    const size_t dash = item.find('-');
    int from = 0, to = 0;
    if (!ParseTrack(item.substr(0, dash), limit, from) ||
        !ParseTrack(dash == std::string::npos ? item : item.substr(dash + 1), limit, to) || to < from) {
      bad = item;
      return false;
    }
    for (int t = from; t <= to; ++t) tracks.push_back(t);
    pos = comma + 1;
  }
  out = TrackSet(std::move(tracks));
  return true;
}

std::string TrackSet::Joined(const char* separator, size_t shortestRange) const {
  std::string out;
  for (size_t i = 0; i < tracks_.size();) {
    size_t j = i;
    while (j + 1 < tracks_.size() && tracks_[j + 1] == tracks_[j] + 1) ++j;
    const bool range = j + 1 - i >= shortestRange;
    if (!out.empty()) out += separator;
    out += std::to_string(tracks_[i]);
    if (range) {
      out += '-' + std::to_string(tracks_[j]);
      i = j + 1;
    } else {
      ++i;
    }
  }
  return out;
}

std::string TrackSet::ListText() const { return Joined(",", 3); }

std::string TrackSet::RangesText() const { return Joined(", ", 2); }

}  // namespace rz
