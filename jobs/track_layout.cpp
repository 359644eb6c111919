// SPDX-License-Identifier: MIT
// The format record of a track write: slot size, slot count, Gap3, fill byte and
// the ID list, chosen so that the image's sectors fit the physical track; and the
// whole payload of one track write.
#include "jobs/track_layout.h"

#include <algorithm>
#include <cstring>

#include "image/d88.h"
#include "image/d88_sector.h"
#include "image/media_codes.h"
#include "image/sector_status.h"
#include "image/track_geometry.h"
#include "log/log_bridge.h"

namespace rz {

namespace {

constexpr uint8_t kFlagMfm = kLineDensityMfm;
constexpr uint8_t kFillUniform = 0x00;
constexpr uint8_t kFillMixed = 0x4E;
// Largest size code that a uniform track's slots are formatted with (SectorSizeOfN
// takes no larger one either); larger codes are no real sector.
constexpr int kLargestSizeCode = 8;
// The ID count is one byte; fillers beyond it would be lost anyway.
constexpr int kMostIds = 255;

// The room a sector needs beyond its data and overhead when the mixed planner fits
// it into slots: two bytes to spare.
constexpr int kMixedPlanTail = 2;
// What the mixed planner keeps free at the track's end (MFM bytes, half as many in
// FM): a mixed track's sectors may not fill the whole revolution.
constexpr int kMixedReserveMfm = 50;

// Bytes the mixed planner may fill of a track of the media at the density.
int MixedCapacity(int mediaCode, bool mfm) {
  const int reserve = mfm ? kMixedReserveMfm : kMixedReserveMfm / 2;
  return TrackBytes(mediaCode, mfm) - reserve;
}

bool IsMfm(const TrackSector* sectors) { return (sectors[0].density & kFlagMfm) != 0; }

uint8_t* PutId(uint8_t* cursor, uint8_t c, uint8_t h, uint8_t r, uint8_t n) {
  cursor[0] = c;
  cursor[1] = h;
  cursor[2] = r;
  cursor[3] = n;
  return cursor + 4;
}

// An R that no sector of the track carries, so that no filler slot answers a read
// of a real sector.
uint8_t UnusedSectorNumber(const TrackSector* sectors, int k) {
  for (int r = 0xFF; r > 0; --r) {
    bool used = false;
    for (int i = 0; i < k && !used; ++i) used = sectors[i].r == r;
    if (!used) return static_cast<uint8_t>(r);
  }
  return 0;
}

}  // namespace

int UniformGap3(const TrackSector* sectors, int k, int n, int mediaCode) {
  if (k < 1) return 0;
  const bool mfm = IsMfm(sectors);
  n = std::clamp(n, 0, kLargestSizeCode);
  const int capacity = TrackBytes(mediaCode, mfm);
  const int overhead = mfm ? kSectorOverheadMfm : kUniformSectorOverheadFm;
  const int rest = capacity - (SectorSizeOfN(n) + overhead) * k;

  // Reserves tried in turn; a try stands once its Gap3 reaches the given floor.
  int gap3;
  if (mfm) {
    gap3 = (rest - 274) / k;
    if (gap3 < 24) gap3 = (rest - 146) / k;
    if (gap3 < 16) gap3 = (rest - 64) / k;
  } else {
    gap3 = (rest - 137) / k;
    if (gap3 < 12) gap3 = (rest - 73) / k;
    if (gap3 < 8) gap3 = (rest - 32) / k;
  }
  return gap3;
}

uint8_t* EmitUniformFormat(uint8_t* cursor, const TrackSector* sectors, int k, int n, int mediaCode) {
  if (k < 1) return cursor;  // no sector, no record (and no division by zero)
  n = std::clamp(n, 0, kLargestSizeCode);
  int gap3 = UniformGap3(sectors, k, n, mediaCode);
  // Sectors that do not fit: the low bits of a negative gap would ask for a huge
  // one, so the record carries the smallest gap, and the line says it does not fit.
  const bool fits = gap3 >= 0;
  gap3 = std::max(gap3, kSmallestGap3);

  *cursor++ = static_cast<uint8_t>((sectors[0].density & kFlagMfm) | 0x01);
  *cursor++ = static_cast<uint8_t>(n);
  *cursor++ = static_cast<uint8_t>(k);
  *cursor++ = static_cast<uint8_t>(gap3 & 0xFF);
  *cursor++ = kFillUniform;
  for (int i = 0; i < k; ++i) {
    cursor = PutId(cursor, sectors[i].c, sectors[i].h, sectors[i].r, sectors[i].n);
  }
  LogPrint(" (N:%d Gap3:%.2xh%s)", n, static_cast<unsigned>(gap3), fits ? "" : "[DOES NOT FIT!]");
  return cursor;
}

MixedPlan PlanMixedLayout(const TrackSector* sectors, int k, int capacity) {
  if (k < 1) return MixedPlan{};
  const int f = IsMfm(sectors) ? kSectorOverheadMfm : kSectorOverheadFm;
  MixedPlan plan;
  int best = 0;
  for (int n = 0; n <= 3; ++n) {
    for (int gap3 = kSmallestGap3; gap3 <= 255; ++gap3) {
      const int unit = SectorSizeOfN(n) + f + gap3;
      long total = 0;
      int slots = 0;
      int least = 9999;
      for (int i = 0; i < k; ++i) {
        if (StatusIsError(sectors[i].status)) continue;
        const int need = SectorSizeOfN(sectors[i].n) + f + kMixedPlanTail;
        const int s = std::max(1, (need + unit - 1) / unit);
        total += static_cast<long>(s) * unit;
        slots += s;
        least = std::min(least, s * unit - need);
      }
      // Only a strictly larger smallest slack replaces a choice.
      if (total < capacity && slots < kMaxTrackSectors && least > best) {
        plan.n = n;
        plan.gap3 = gap3;
        best = least;
      }
    }
  }
  plan.ok = best > 0;
  return plan;
}

uint8_t* EmitMixedFormat(uint8_t* cursor, const TrackSector* sectors, int k, int n, int gap3) {
  if (k < 1) return cursor;
  const bool mfm = IsMfm(sectors);
  // A track no mixed layout fits keeps its first sector's size code as it is; the
  // slot arithmetic below still stops at the largest size.
  *cursor++ = static_cast<uint8_t>((sectors[0].density & kFlagMfm) | 0x01);
  *cursor++ = static_cast<uint8_t>(n);
  uint8_t* countPlace = cursor++;
  *cursor++ = static_cast<uint8_t>(gap3 & 0xFF);
  *cursor++ = kFillMixed;
  LogPrint(" (N:%d Gap3:%.2xh[Mixed])", n, static_cast<unsigned>(gap3));

  const int unit = SectorSizeOfN(n) + gap3 + kSlotOverhead;
  const int needOffset = mfm ? kDataEndMfm : kDataEndFm;
  const uint8_t fillerR = UnusedSectorNumber(sectors, k);

  int realLeft = 0;
  for (int i = 0; i < k; ++i) realLeft += StatusIsError(sectors[i].status) ? 0 : 1;

  int ids = 0;
  for (int i = 0; i < k; ++i) {
    const TrackSector& s = sectors[i];
    if (StatusIsError(s.status)) continue;
    if (ids >= kMostIds) break;
    cursor = PutId(cursor, s.c, s.h, s.r, s.n);
    ++ids;
    --realLeft;
    if (i == k - 1) continue;
    // Further slots that the sector's data runs into get filler IDs; the room of the
    // real sectors still to come is kept when the ID count would overflow.
    int d = unit - SectorSizeOfN(s.n) - needOffset;
    while (d < 0 && ids + realLeft < kMostIds) {
      d += unit;
      cursor = PutId(cursor, s.c, s.h, fillerR, static_cast<uint8_t>(n));
      ++ids;
    }
  }
  *countPlace = static_cast<uint8_t>(ids);
  return cursor;
}

namespace {

// The first error-free sector (-1: none), and whether the error-free sectors differ
// in size.
bool IsMixedTrack(const TrackSector* sectors, int count, int& firstOk) {
  firstOk = -1;
  bool mixed = false;
  for (int i = 0; i < count; ++i) {
    if (StatusIsError(sectors[i].status)) continue;
    if (firstOk < 0) {
      firstOk = i;
    } else if (sectors[i].n != sectors[firstOk].n) {
      mixed = true;
    }
  }
  return mixed;
}

}  // namespace

bool TrackFits(const TrackSector* sectors, int count, int mediaCode) {
  count = std::clamp(count, 0, kMaxTrackSectors);
  if (count == 0) return true;
  int firstOk = -1;
  // A mixed track that no layout fits is still written as planned ("[TOO DIFFICULT!]").
  if (IsMixedTrack(sectors, count, firstOk)) return true;
  const int n0 = std::clamp<int>(firstOk >= 0 ? sectors[firstOk].n : sectors[0].n, 0, kLargestSizeCode);
  return UniformGap3(sectors, count, n0, mediaCode) >= 0;
}

int BuildTrackPayload(uint8_t* payload, const TrackSector* sectors, int count, int mediaCode) {
  uint8_t* cursor = payload;
  count = std::clamp(count, 0, kMaxTrackSectors);
  if (count == 0) {
    // One MFM slot of the media's largest size, Gap3 6, fill 0x4E, no ID.
    const uint8_t largest = mediaCode == kMedia2HD ? 7 : 6;
    const uint8_t unformatted[6] = {0x41, largest, 0x01, 0x06, 0x4E, 0x00};
    std::memcpy(payload, unformatted, sizeof unformatted);
    return static_cast<int>(sizeof unformatted);
  }

  int firstOk = -1;
  const bool mixed = IsMixedTrack(sectors, count, firstOk);

  if (!mixed) {
    // A track with no error-free sector is formatted with all its IDs at the first
    // sector's size, so that its sectors exist again, just without data.
    const int n0 = firstOk >= 0 ? sectors[firstOk].n : sectors[0].n;
    cursor = EmitUniformFormat(cursor, sectors, count, n0, mediaCode);
  } else {
    MixedPlan plan = PlanMixedLayout(sectors, count, MixedCapacity(mediaCode, IsMfm(sectors)));
    if (!plan.ok) {
      LogPrint("[TOO DIFFICULT!]");
      plan.n = sectors[firstOk].n;
      plan.gap3 = kSmallestGap3;
    }
    cursor = EmitMixedFormat(cursor, sectors, count, plan.n, plan.gap3);
  }

  // Sector-write records; the end byte always keeps its place in the buffer.
  for (int i = 0; i < count; ++i) {
    const TrackSector& s = sectors[i];
    if (StatusIsError(s.status)) continue;
    const long room = kTrackPayloadSize - (cursor - payload) - 7 - 1;
    if (room < 0) break;
    const int length = static_cast<int>(std::min<long>({std::max(0, s.length), 0xFFFF, room}));
    const bool deleted = HoldsDeletedData(s.deleted, s.status);
    *cursor++ = static_cast<uint8_t>(0x02 | (s.density & kFlagMfm) | (deleted ? 0x80 : 0x00));
    cursor = PutId(cursor, s.c, s.h, s.r, s.n);
    *cursor++ = static_cast<uint8_t>(length & 0xFF);
    *cursor++ = static_cast<uint8_t>(length >> 8);
    if (length > 0) {
      if (s.data) {
        std::memcpy(cursor, s.data, static_cast<size_t>(length));
      } else {
        std::memset(cursor, 0, static_cast<size_t>(length));
      }
      cursor += length;
    }
  }
  *cursor++ = 0x00;
  return static_cast<int>(cursor - payload);
}

}  // namespace rz
