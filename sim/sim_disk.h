// SPDX-License-Identifier: MIT
// The floppy in a drive of the virtual client: its tracks as lists of sectors, read
// from and written back to one D88 disk, answered as track replies, and changed by
// track-write payloads as a real floppy would be.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "image/d88_sector.h"

namespace rz::sim {

// The floppy's sectors are kept as the D88 model holds them, so that a disk loaded
// from a file and recorded again is the same bytes.
using SimSector = D88Sector;

using SimTrack = std::vector<SimSector>;  // empty: unformatted

// Results of ApplyTrackWrite (the byte the client replies with).
constexpr uint8_t kWriteDone = 0;
constexpr uint8_t kWriteMalformed = 1;

class SimDisk {
 public:
  static constexpr int kTrackCount = 164;

  // Reads one disk (the first of the bytes). False when the header is incomplete;
  // records that run past the end are dropped.
  bool Load(const uint8_t* bytes, size_t size);
  std::vector<uint8_t> ToD88() const;

  int mediaCode() const;  // 0 2D, 1 2DD, 3 2HD from the media byte
  void SetMediaCode(int code);
  bool present() const { return present_; }
  void set_present(bool p) { present_ = p; }

  // The reply to a track read: sector count, descriptors as differences, data area;
  // at most `maxBytes` bytes (sector data that does not fit is cut).
  std::vector<uint8_t> TrackReply(int t, size_t maxBytes = 16383) const;
  // Formats track t anew from the payload's format record and writes its sectors.
  uint8_t ApplyTrackWrite(int t, const std::vector<uint8_t>& payload);

  std::array<SimTrack, kTrackCount> tracks;
  std::array<uint8_t, 17> name{};
  uint8_t writeProtect = 0;
  uint8_t mediaByte = 0;

 private:
  bool present_ = false;
};

// The reply to a read of `track` as track t (see SimDisk::TrackReply).
std::vector<uint8_t> TrackReplyFor(int t, const SimTrack& track, size_t maxBytes = 16383);

// A sector of worn media: it reads with a data CRC error the first `badReads` reads
// and clean after; a weak one reads with other data every time and never clean.
struct MarginalSector {
  int track = 0;
  int r = 0;
  int badReads = 0;
  bool weak = false;
};

// The track as its `read`-th read (0-based) returns it: the marginal sectors of track
// t that do not read clean this time carry status 0xB0 and altered data. A weak
// sector's read k alters the bytes at positions k, k + 3, k + 6, ... (modulo 3), so
// every read differs while each byte is right in two reads of any three.
SimTrack TrackAsRead(int t, const SimTrack& track, const std::vector<MarginalSector>& marginal, int read);

// A disk of the given media with every track unformatted.
SimDisk MakeBlankDisk(int mediaCode, const std::string& label);
// The built-in sample disk (2D), generated the same way every time.
SimDisk MakeSampleDisk();

// Controller status bytes the client reports for a D88 sector record.
struct ControllerStatus {
  uint8_t st0 = 0, st1 = 0, st2 = 0;
};
ControllerStatus StatusForSector(const SimSector& s);

}  // namespace rz::sim
