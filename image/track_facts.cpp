// SPDX-License-Identifier: MIT
#include "image/track_facts.h"

namespace rz {

TrackState ClassifyTrack(const std::vector<SectorFact>& sectors) {
  if (sectors.empty()) return TrackState::Unformatted;
  bool deleted = false;
  for (const SectorFact& s : sectors) {
    if (StatusIsError(s.status)) return TrackState::SectorErrors;
    deleted = deleted || s.deleted || StatusIsDeleted(s.status);
  }
  return deleted ? TrackState::Deleted : TrackState::Good;
}

}  // namespace rz
