// SPDX-License-Identifier: MIT
// Merging the reads of one track sector by sector.
#include <array>
#include <utility>

#include "jobs/track_merge.h"

#include "image/d88.h"
#include "image/sector_status.h"

namespace rz {

bool SectorHasError(const ReceivedSector& s) { return StatusIsError(s.status); }

int CountBadSectors(const std::vector<ReceivedSector>& sectors) {
  int bad = 0;
  for (const ReceivedSector& s : sectors) bad += SectorHasError(s) ? 1 : 0;
  return bad;
}

std::vector<uint8_t> ByteMajority(const std::vector<std::vector<uint8_t>>& reads) {
  if (reads.empty()) return {};
  std::vector<uint8_t> out = reads.front();
  for (size_t b = 0; b < out.size(); ++b) {
    std::array<int, 256> votes{};
    int best = -1;
    for (const auto& r : reads) {
      if (b >= r.size()) continue;
      const int v = r[b];
      // Strictly more votes wins, so a tie keeps the earliest read's value.
      if (++votes[static_cast<size_t>(v)] > (best < 0 ? 0 : votes[static_cast<size_t>(best)])) best = v;
    }
    if (best >= 0) out[b] = static_cast<uint8_t>(best);
  }
  return out;
}

TrackMerge::TrackMerge(std::vector<ReceivedSector> first) : merged_(std::move(first)) {
  crcReads_.resize(merged_.size());
  for (size_t k = 0; k < merged_.size(); ++k) {
    if (merged_[k].status == kStatusDataCrc) crcReads_[k].push_back(merged_[k].data);
  }
}

namespace {

bool SameId(const D88Sector& a, const D88Sector& b) {
  return a.c == b.c && a.h == b.h && a.r == b.r && a.n == b.n;
}

}  // namespace

int TrackMerge::Match(const std::vector<ReceivedSector>& read, size_t i, std::vector<bool>& taken) const {
  const D88Sector& h = read[i];
  // The same place on the track: the same sector, or one whose ID did not read clean.
  if (read.size() == merged_.size() && !taken[i]) {
    const D88Sector& m = merged_[i];
    if (SameId(m, h) || m.status == kStatusIdCrc || h.status == kStatusIdCrc) return static_cast<int>(i);
  }
  for (size_t k = 0; k < merged_.size(); ++k) {
    if (!taken[k] && SameId(merged_[k], h)) return static_cast<int>(k);
  }
  return -1;
}

void TrackMerge::Take(size_t k, const ReceivedSector& s) {
  ReceivedSector& m = merged_[k];
  if (!SectorHasError(m)) return;  // a clean read is never replaced
  if (!SectorHasError(s)) {
    m = s;
    crcReads_[k].clear();
    return;
  }
  if (s.status != kStatusDataCrc) return;  // no data: nothing better than what is kept
  auto& reads = crcReads_[k];
  if (!reads.empty() && reads.front().size() != s.data.size()) return;  // another length: not comparable
  reads.push_back(s.data);
  m = s;
  m.data = reads.size() >= 3 ? ByteMajority(reads) : reads.front();
}

int TrackMerge::Add(const std::vector<ReceivedSector>& read) {
  ++reads_;
  const int badBefore = badSectors();
  if (read.empty()) return 0;  // the track did not answer this time: nothing to gain
  if (CountBadSectors(read) == 0) {
    // A wholly clean read stands as it came, as a clean first read would.
    merged_ = read;
    crcReads_.assign(merged_.size(), {});
    return badBefore;
  }
  std::vector<bool> taken(merged_.size(), false);
  for (size_t i = 0; i < read.size(); ++i) {
    const int k = Match(read, i, taken);
    if (k < 0) continue;
    taken[static_cast<size_t>(k)] = true;
    Take(static_cast<size_t>(k), read[i]);
  }
  return badBefore - badSectors();
}

}  // namespace rz
