// SPDX-License-Identifier: MIT
// What a track map shows of one track: the state of its cell and the facts of its
// sectors, the same whether the track comes off the line or out of a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/sector_status.h"

namespace rz {

struct D88Sector;

// What a track map cell shows.
enum class TrackState {
  Pending,       // not reached yet
  InTransfer,    // being read or written now
  Good,          // every sector without error
  SectorErrors,  // at least one sector with an error status (image/sector_status.h)
  Deleted,       // no errors, but deleted data present
  Unformatted,   // no sector
};

struct SectorFact {
  uint8_t c = 0, h = 0, r = 0, n = 0;
  uint8_t status = 0;    // D88 status byte (image/sector_status.h)
  bool deleted = false;  // deleted data: the deleted mark, or a status that says so
  bool fm = false;       // single density
  uint16_t dataSize = 0;
};

struct TrackFact {
  int track = 0;
  TrackState state = TrackState::Pending;
  std::vector<SectorFact> sectors;
};

// The facts of a sector as a track map shows them.
SectorFact FactOfSector(const D88Sector& sector);

// The state a track's sectors give (Unformatted for none).
TrackState ClassifyTrack(const std::vector<SectorFact>& sectors);

}  // namespace rz
