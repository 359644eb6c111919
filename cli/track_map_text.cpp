// SPDX-License-Identifier: MIT
#include "cli/track_map_text.h"

#include <algorithm>
#include <cstdio>

namespace rz::cli {

namespace {

constexpr int kCylindersPerRow = 20;
constexpr int kHeads = 2;

std::string Format(const char* format, int a, int b = 0, int c = 0, int d = 0) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
  return buffer;
}

// The sectors of a track whose status has a name, as "R=03 ID CRC, ...".
std::string ErrorSectors(const TrackFact& fact) {
  std::string text;
  for (const SectorFact& s : fact.sectors) {
    if (SectorStatusName(s.status).empty()) continue;
    if (!text.empty()) text += ", ";
    text += Format("R=%02X ", s.r) + SectorStatusName(s.status);
  }
  return text;
}

}  // namespace

char MapCharOf(TrackState state) {
  switch (state) {
    case TrackState::Pending: return '.';
    case TrackState::InTransfer: return '>';
    case TrackState::Good: return 'o';
    case TrackState::SectorErrors: return 'E';
    case TrackState::Deleted: return 'D';
    case TrackState::Unformatted: return '-';
  }
  return '?';
}

std::string RenderTrackMap(int trackCount, const std::vector<TrackFact>& facts) {
  if (trackCount <= 0) return {};
  std::vector<const TrackFact*> byTrack(static_cast<size_t>(trackCount), nullptr);
  for (const TrackFact& f : facts) {
    if (f.track >= 0 && f.track < trackCount) byTrack[static_cast<size_t>(f.track)] = &f;
  }
  auto stateOf = [&](int t) {
    const TrackFact* f = byTrack[static_cast<size_t>(t)];
    return f ? f->state : TrackState::Pending;
  };

  std::string out;
  const int cylinders = (trackCount + kHeads - 1) / kHeads;
  for (int first = 0; first < cylinders; first += kCylindersPerRow) {
    const int last = std::min(first + kCylindersPerRow, cylinders) - 1;
    for (int head = 0; head < kHeads; ++head) {
      out += head == 0 ? Format("cyl %2d-%2d", first, last) : std::string(9, ' ');
      out += Format("  head %d  ", head);
      for (int c = first; c <= last; ++c) {
        const int t = c * kHeads + head;
        out += t < trackCount ? MapCharOf(stateOf(t)) : ' ';
      }
      out += '\n';
    }
  }
  out += "legend: o good  D deleted data  E sector errors  - unformatted  > in transfer  . not reached\n";

  int good = 0, deleted = 0, errors = 0, unformatted = 0, missing = 0;
  for (int t = 0; t < trackCount; ++t) {
    switch (stateOf(t)) {
      case TrackState::Good: ++good; break;
      case TrackState::Deleted: ++good; ++deleted; break;
      case TrackState::SectorErrors: ++errors; break;
      case TrackState::Unformatted: ++unformatted; break;
      default: ++missing; break;
    }
  }
  out += Format("tracks: %d; good %d (%d with deleted data), ", trackCount, good, deleted);
  out += Format("errors %d, unformatted %d", errors, unformatted);
  if (missing > 0) out += Format(", not done %d", missing);
  out += '\n';
  for (int t = 0; t < trackCount; ++t) {
    if (stateOf(t) != TrackState::SectorErrors) continue;
    out += Format("error track %3d (cylinder %d head %d): ", t, t / kHeads, t % kHeads);
    out += ErrorSectors(*byTrack[static_cast<size_t>(t)]) + '\n';
  }
  return out;
}

}  // namespace rz::cli
