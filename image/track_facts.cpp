// SPDX-License-Identifier: MIT
#include "image/track_facts.h"

#include <cstdio>

#include "image/d88.h"
#include "image/d88_sector.h"

namespace rz {

namespace {

struct StatusName {
  uint8_t status;
  const char* name;
};

constexpr StatusName kStatusNames[] = {
    {kStatusOk, ""},
    {kStatusIdCrc, "ID CRC"},
    {kStatusDataCrc, "DATA CRC"},
    {kStatusNoAddressMark, "no address mark"},
};

}  // namespace

SectorFact FactOfSector(const D88Sector& sector) {
  SectorFact f;
  f.c = sector.c;
  f.h = sector.h;
  f.r = sector.r;
  f.n = sector.n;
  f.status = sector.status;
  f.deleted = sector.Deleted();
  f.fm = sector.Fm();
  f.dataSize = static_cast<uint16_t>(sector.data.size());
  return f;
}

TrackState ClassifyTrack(const std::vector<SectorFact>& sectors) {
  if (sectors.empty()) return TrackState::Unformatted;
  bool deleted = false;
  for (const SectorFact& s : sectors) {
    if (s.status != 0) return TrackState::SectorErrors;
    deleted = deleted || s.deleted;
  }
  return deleted ? TrackState::Deleted : TrackState::Good;
}

std::string SectorStatusName(uint8_t status) {
  for (const StatusName& known : kStatusNames)
    if (known.status == status) return known.name;
  char text[16];
  std::snprintf(text, sizeof text, "status %02X", status);
  return text;
}

}  // namespace rz
