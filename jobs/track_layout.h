// SPDX-License-Identifier: MIT
// The payload of one track write: the format record (planned here) and the
// sector-write records.
#pragma once

#include <cstdint>

namespace rz {

constexpr int kMaxTrackSectors = 64;
constexpr int kTrackDataSize = 0x3000;     // 12288
constexpr int kTrackPayloadSize = 14336;
// The smallest Gap3 a track is formatted with. A sector's data needs its size + 64
// bytes from its slot's start and a slot is size + Gap3 + 62 long, so a smaller gap
// lets every sector's data run into the next slot's ID. It is the Gap3 of a uniform
// track whose sectors do not fit, and of a mixed record when no layout fits (the
// tightest the planner considers).
constexpr int kSmallestGap3 = 2;

struct TrackSector {
  uint8_t c = 0, h = 0, r = 0, n = 0;
  uint8_t density = 0x40;  // the line's sense: 0x40 MFM, 0x00 FM (FlipDensityBit of the D88 byte)
  uint8_t status = 0;
  uint8_t deleted = 0;
  const uint8_t* data = nullptr;
  int32_t length = 0;
};

struct MixedPlan {
  bool ok = false;
  int n = 0;
  int gap3 = 0;
};

// `mediaCode` is the floppy's (image/media_codes.h). Each Emit appends at `cursor`, returns the new cursor and logs
// its layout without a line end.
uint8_t* EmitUniformFormat(uint8_t* cursor, const TrackSector* sectors, int k, int n, int mediaCode);
MixedPlan PlanMixedLayout(const TrackSector* sectors, int k, int capacity);
uint8_t* EmitMixedFormat(uint8_t* cursor, const TrackSector* sectors, int k, int n, int gap3);

// Gap3 of a uniform track of k sectors of size code n; below 0 when they do not
// fit the track.
int UniformGap3(const TrackSector* sectors, int k, int n, int mediaCode);
// False for a uniform track whose sectors do not fit the physical track even with
// the smallest reserve: written, it would run past the index and over its own start.
bool TrackFits(const TrackSector* sectors, int count, int mediaCode);

// Builds the whole payload (count 0: an unformatted track). Returns its length.
int BuildTrackPayload(uint8_t* payload, const TrackSector* sectors, int count, int mediaCode);

}  // namespace rz
