// SPDX-License-Identifier: MIT
// Raw sector images (".2D", ".2DD", ".2HD", ".IMG"): the sectors' data only, tracks
// in order (cylinder by cylinder, head 0 then head 1), sectors by number. Other
// tools and emulators take them; they carry no IDs, marks or errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/d88_sector.h"
#include "image/d88_toolbox.h"
#include "image/d88_tracks.h"

namespace rz {

struct RawGeometry {
  int mediaCode = 0;  // 0 2D, 1 2DD, 3 2HD
  int cylinders = 0;
  int heads = 2;
  int sectors = 0;    // per track, numbered from 1
  int n = 1;          // size code (SectorSizeOfN)
  size_t SectorBytes() const { return static_cast<size_t>(SectorSizeOfN(n)); }
  size_t ImageBytes() const { return static_cast<size_t>(cylinders) * heads * sectors * SectorBytes(); }
};

// The layouts a raw image of the media may have, the PC-8801's own first:
// 2D 40x2x16x256 (327,680 bytes), 2DD 80x2x16x256 (655,360 bytes), 2HD 77x2x26x256
// (1,025,024 bytes) or 77x2x8x1024 (1,261,568 bytes, as PC-9801 disks are laid out).
std::vector<RawGeometry> RawGeometriesOf(int mediaCode);
// The layout of a raw image of `size` bytes, if the media has one that size.
std::optional<RawGeometry> RawGeometryForSize(int mediaCode, size_t size);

// The D88 disk of a raw image: every sector MFM, without errors, IDs from its
// place. Refused when the size fits no layout of the media or the name does not
// encode (see EncodeDiskName).
ToolboxError ImportRaw(const std::vector<uint8_t>& raw, int mediaCode, const std::string& utf8Name,
                       std::vector<uint8_t>& disk);

// The number of tracks (cylinders x heads) of every raw layout of the media: a
// raw image always holds them all.
int RawTracksOf(int mediaCode);

// The raw image of a disk whose tracks of the media's layout (see RawTracksOf) all
// have the same sectors 1..k of one size, read without errors and IDs that match
// their track. Tracks that differ, and formatted tracks beyond the layout, are
// refused as NotUniform with the tracks (`tracks`) and why (`detail`, one line a
// track). Unformatted tracks of the layout are refused as Unformatted, naming
// them, unless `fill` is given: their sectors are then written with that byte, so
// that the image has the layout's full size.
ToolboxError ExportRaw(const DiskTracks& disk, std::vector<uint8_t>& raw, std::optional<uint8_t> fill = std::nullopt);

}  // namespace rz
