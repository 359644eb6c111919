#include "image/track_facts.h"

namespace rz {

TrackState ClassifyTrack(const std::vector<SectorFact>& sectors) {
  if (sectors.empty()) return TrackState::Unformatted;
  bool deleted = false;
  for (const SectorFact& s : sectors) {
    if (s.status != 0) return TrackState::SectorErrors;
    deleted = deleted || s.deleted;
  }
  return deleted ? TrackState::Deleted : TrackState::Good;
}

}  // namespace rz
