// SPDX-License-Identifier: MIT
#include "image/track_facts.h"

#include "image/d88.h"
#include "image/d88_sector.h"

namespace rz {

SectorFact FactOfSector(const D88Sector& sector) {
  SectorFact f;
  f.c = sector.c;
  f.h = sector.h;
  f.r = sector.r;
  f.n = sector.n;
  f.status = sector.status;
  f.deleted = HoldsDeletedData(sector.deleted, sector.status);
  f.fm = sector.Fm();
  f.dataSize = static_cast<uint16_t>(sector.data.size());
  return f;
}

TrackState ClassifyTrack(const std::vector<SectorFact>& sectors) {
  if (sectors.empty()) return TrackState::Unformatted;
  bool deleted = false;
  for (const SectorFact& s : sectors) {
    if (StatusIsError(s.status)) return TrackState::SectorErrors;
    deleted = deleted || HoldsDeletedData(s.deleted, s.status);
  }
  return deleted ? TrackState::Deleted : TrackState::Good;
}

}  // namespace rz
