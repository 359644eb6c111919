// SPDX-License-Identifier: MIT
// The bytes around a sector's data on a formatted track, by density: what the
// write-back's layout plans with and what the virtual client's floppy goes by. The
// bytes a whole track holds are the media table's (image/media_codes.h).
#pragma once

namespace rz {

// The bytes a sector takes on the track beyond its data and Gap3: the sync and mark
// before its ID, the ID and its CRC, Gap2, the sync and mark before the data, and the
// data's CRC (12+4+4+2+22+12+4+2 in MFM, 6+1+4+2+11+6+1+2 in FM).
constexpr int kSectorOverheadMfm = 62;
constexpr int kSectorOverheadFm = 33;
// The uniform Gap3 has always been reckoned with one byte less per FM sector; the
// gaps it gives stand as they are.
constexpr int kUniformSectorOverheadFm = 32;
// The length of a formatted slot beyond its data size and Gap3, at either density,
// as the client lays the slots out.
constexpr int kSlotOverhead = 62;
// How far a sector's data ends from its slot's start beyond its size: data that ends
// further than its slot reaches runs over the next slot's ID.
constexpr int kDataEndMfm = 64;
constexpr int kDataEndFm = 34;

}  // namespace rz
