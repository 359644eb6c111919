// SPDX-License-Identifier: MIT
// The floppy in a drive of the emulated PC-8801: one D88 disk as tracks of sector
// records, read and written sector by sector as the disk unit's standard commands
// see it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/d88_sector.h"

namespace rz::pc88 {

// The floppy's sectors are the image's: the D88 file is read and written with the
// image's own walker and packer (the line is where this machine speaks for itself).
using FloppySector = D88Sector;

using FloppyTrack = std::vector<FloppySector>;  // empty: unformatted

// What a sector access found.
enum class SectorAccess {
  Ok,
  DataError,  // the sector was found but its data is bad (copied as stored)
  NotFound,   // no usable ID: nothing transferred
};

class Floppy {
 public:
  // The drive is a 2D drive: 40 cylinders, two heads, track = cylinder * 2 + head.
  static constexpr int kTracks = 80;
  static constexpr int kSectorsPerTrack = 16;
  static constexpr int kSectorBytes = 256;

  // Reads the first disk of `bytes`. False (with `error`) on a damaged disk.
  bool Load(const std::vector<uint8_t>& bytes, std::string& error);
  std::vector<uint8_t> ToD88() const;

  bool writeProtected() const { return writeProtect_ != 0; }
  bool is2D() const { return media_ == 0x00; }

  // A standard track: 16 clean MFM sectors of 256 bytes numbered 1-16 once each, with
  // this track's cylinder and head, no deleted marks.
  bool IsStandardTrack(int track) const;

  // Reads sector r of the track into `out` (256 bytes). On a track that is not
  // standard every sector fails: a sector whose ID still matches (C, H, R, N = 1) is
  // copied as stored, with DataError; otherwise NotFound and `out` is left alone.
  SectorAccess ReadSector(int track, int r, uint8_t* out) const;
  // Writes sector r of a standard track (a data CRC error is cured by the write).
  SectorAccess WriteSector(int track, int r, const uint8_t* in);
  // Lays every track anew as a standard track filled with `fill`.
  void FormatAll(uint8_t fill);

  const std::vector<FloppyTrack>& tracks() const { return tracks_; }

 private:
  const FloppySector* FindId(int track, int r) const;

  std::vector<uint8_t> header_ = std::vector<uint8_t>(688, 0);  // the disk header as read
  std::vector<FloppyTrack> tracks_ = std::vector<FloppyTrack>(164);  // the D88 track table's entries
  uint8_t writeProtect_ = 0;
  uint8_t media_ = 0;
};

}  // namespace rz::pc88
