// SPDX-License-Identifier: MIT
#include "pc88/floppy.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "image/d88.h"

namespace rz::pc88 {

bool Floppy::Load(const std::vector<uint8_t>& bytes, std::string& error) {
  if (bytes.size() < static_cast<size_t>(kDiskHeaderSize)) {
    error = "the disk image is shorter than a D88 header";
    return false;
  }
  const DiskHeader h = DiskHeader::Unpack(bytes.data());
  const size_t diskEnd = std::min<size_t>(bytes.size(), h.diskSize ? h.diskSize : bytes.size());
  header_.assign(bytes.begin(), bytes.begin() + kDiskHeaderSize);
  writeProtect_ = h.writeProtect;
  media_ = h.mediaType;
  tracks_.assign(kTrackTableEntries, {});
  const auto end = static_cast<uint32_t>(diskEnd);
  for (int t = 0; t < kTrackTableEntries; ++t) {
    const uint32_t entry = h.trackTable[t];
    if (entry == 0) continue;
    if (entry < kShortestHeader || entry >= end) {
      error = "track " + std::to_string(t) + " lies outside the disk";
      return false;
    }
    const TrackRecords walked = WalkTrackRecords(bytes.data(), end, entry, end, false);
    if (walked.walk != TrackWalk::Records && walked.walk != TrackWalk::NoSector &&
        walked.walk != TrackWalk::CountNotPossible) {
      error = "track " + std::to_string(t) + " is cut short";
      return false;
    }
    tracks_[t] = SectorsAt(bytes.data(), walked.records);
  }
  return true;
}

std::vector<uint8_t> Floppy::ToD88() const {
  std::vector<uint8_t> out(header_);
  out.resize(kDiskHeaderSize);
  DiskHeader h = DiskHeader::Unpack(out.data());
  h.writeProtect = writeProtect_;
  h.mediaType = media_;
  h.trackTable.fill(0);
  for (int t = 0; t < kTrackTableEntries; ++t) {
    const FloppyTrack& track = tracks_[t];
    if (track.empty()) continue;
    h.trackTable[t] = static_cast<uint32_t>(out.size());
    AppendTrackRecords(out, track);
  }
  h.diskSize = static_cast<uint32_t>(out.size());
  h.Pack(out.data());
  return out;
}

bool Floppy::IsStandardTrack(int track) const {
  if (track < 0 || track >= kTracks || !is2D()) return false;
  const FloppyTrack& t = tracks_[track];
  if (t.size() != kSectorsPerTrack) return false;
  uint32_t seen = 0;
  for (const FloppySector& s : t) {
    if (s.c != track / 2 || s.h != track % 2 || s.n != 1 || s.r < 1 || s.r > kSectorsPerTrack) return false;
    if (s.density != kDensityMfm || s.deleted != 0 || s.data.size() != kSectorBytes) return false;
    // A sector with a data error keeps the layout standard; the read reports it.
    if (s.status != kStatusOk && s.status != kStatusDataCrc) return false;
    seen |= 1u << s.r;
  }
  return seen == 0x1FFFEu;
}

const FloppySector* Floppy::FindId(int track, int r) const {
  if (track < 0 || track >= kTracks) return nullptr;
  for (const FloppySector& s : tracks_[track]) {
    // An ID with a CRC error or without an address mark is never found; FM sectors
    // are not seen by an MFM read.
    if (s.status == kStatusIdCrc || s.status == kStatusNoAddressMark || s.status == 0xE0) continue;
    if (s.density != kDensityMfm) continue;
    if (s.c == track / 2 && s.h == track % 2 && s.r == r && s.n == 1) return &s;
  }
  return nullptr;
}

SectorAccess Floppy::ReadSector(int track, int r, uint8_t* out) const {
  if (!is2D()) return SectorAccess::NotFound;
  const FloppySector* s = FindId(track, r);
  if (!s) return SectorAccess::NotFound;
  const size_t n = std::min<size_t>(s->data.size(), kSectorBytes);
  std::memcpy(out, s->data.data(), n);
  if (IsStandardTrack(track) && s->status == kStatusOk) return SectorAccess::Ok;
  return SectorAccess::DataError;
}

SectorAccess Floppy::WriteSector(int track, int r, const uint8_t* in) {
  if (!IsStandardTrack(track)) return SectorAccess::NotFound;
  for (FloppySector& s : tracks_[track]) {
    if (s.r != r) continue;
    s.data.assign(in, in + kSectorBytes);
    s.status = kStatusOk;
    return SectorAccess::Ok;
  }
  return SectorAccess::NotFound;
}

void Floppy::FormatAll(uint8_t fill) {
  media_ = kMediaByte2D;
  for (auto& t : tracks_) t.clear();
  for (int t = 0; t < kTracks; ++t) {
    for (int r = 1; r <= kSectorsPerTrack; ++r) {
      FloppySector s;
      s.c = static_cast<uint8_t>(t / 2);
      s.h = static_cast<uint8_t>(t % 2);
      s.r = static_cast<uint8_t>(r);
      s.n = 1;
      s.data.assign(kSectorBytes, fill);
      tracks_[t].push_back(std::move(s));
    }
  }
}

}  // namespace rz::pc88
