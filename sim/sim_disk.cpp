// SPDX-License-Identifier: MIT
#include "sim/sim_disk.h"

#include <algorithm>
#include <cstring>

#include "image/d88.h"
#include "image/media_codes.h"
#include "image/sector_status.h"
#include "image/track_geometry.h"

namespace rz::sim {

namespace {

size_t SlotDataSize(int n) { return static_cast<size_t>(128) << std::min(n, 7); }

// A sector as the client describes it in a track reply.
struct Described {
  uint8_t r = 0, c = 0, h = 0, n = 0;
  uint8_t density = 0;  // 0x40 MFM, 0x00 FM
  uint8_t st0 = 0, st1 = 0, st2 = 0;
  uint16_t length = 0;  // data bytes sent
  uint16_t offset = 0;  // where they start in the data area
};

constexpr size_t kDescribedBytes = 12;

// The length the client expects of a sector of size code n; anything beyond 6 it
// takes for 256.
int ExpectedLength(int n) { return n <= 6 ? 128 << n : 256; }

uint8_t Diff(uint8_t value, uint8_t from) { return static_cast<uint8_t>(value - from); }

// Writes one descriptor as differences to the one before (`prev`): R as the
// shortfall from prev R + 1, the length beyond the expected one, the offset as the
// shortfall from prev offset + the expected length (the first one negated), the
// other fields as plain differences. A regular track is zeros after its first sector.
void PutDescribed(const Described& d, const Described& prev, bool first, uint8_t* out) {
  const int expected = ExpectedLength(d.n);
  const auto length = static_cast<uint16_t>(d.length - expected);
  const auto offset =
      first ? static_cast<uint16_t>(0 - d.offset) : static_cast<uint16_t>(prev.offset + expected - d.offset);
  out[0] = static_cast<uint8_t>(prev.r + 1 - d.r);
  out[1] = static_cast<uint8_t>(length & 0xFF);
  out[2] = static_cast<uint8_t>(length >> 8);
  out[3] = static_cast<uint8_t>(offset & 0xFF);
  out[4] = static_cast<uint8_t>(offset >> 8);
  out[5] = Diff(d.c, prev.c);
  out[6] = Diff(d.h, prev.h);
  out[7] = Diff(d.n, prev.n);
  out[8] = Diff(d.density, prev.density);
  out[9] = Diff(d.st0, prev.st0);
  out[10] = Diff(d.st1, prev.st1);
  out[11] = Diff(d.st2, prev.st2);
}

}  // namespace

ControllerStatus StatusForSector(const SimSector& s) {
  ControllerStatus st;
  switch (s.status) {
    case kStatusDataCrc: st = {0x40, 0x20, 0x20}; break;
    case kStatusIdCrc: st = {0x40, 0x20, 0x00}; break;
    case kStatusNoAddressMark: st = {0x40, 0x00, 0x01}; break;
    default: break;
  }
  if (HoldsDeletedData(s.deleted, s.status)) st.st2 = static_cast<uint8_t>(st.st2 | 0x40);
  return st;
}

bool SimDisk::Load(const uint8_t* bytes, size_t size) {
  if (size < static_cast<size_t>(kDiskHeaderSize)) return false;
  const DiskHeader h = DiskHeader::Unpack(bytes);
  name = h.name;
  writeProtect = h.writeProtect;
  mediaByte = h.mediaType;
  size_t end = size;
  if (h.diskSize >= static_cast<uint32_t>(kDiskHeaderSize) && h.diskSize < size) end = h.diskSize;
  for (int t = 0; t < kTrackCount; ++t) {
    SimTrack& track = tracks[static_cast<size_t>(t)];
    track.clear();
    const uint32_t entry = h.trackTable[static_cast<size_t>(t)];
    if (entry == 0 || entry >= end) continue;
    // Whatever records lie whole inside the disk are taken, as a floppy would hold them.
    const auto bound = static_cast<uint32_t>(end);
    track = SectorsAt(bytes, WalkTrackRecords(bytes, bound, entry, bound, false).records);
  }
  present_ = true;
  return true;
}

std::vector<uint8_t> SimDisk::ToD88() const {
  std::vector<uint8_t> out(kDiskHeaderSize, 0);
  DiskHeader h;
  h.name = name;
  h.writeProtect = writeProtect;
  h.mediaType = mediaByte;
  for (int t = 0; t < kTrackCount; ++t) {
    const SimTrack& track = tracks[static_cast<size_t>(t)];
    if (track.empty()) continue;
    h.trackTable[static_cast<size_t>(t)] = static_cast<uint32_t>(out.size());
    AppendTrackRecords(out, track);
  }
  h.diskSize = static_cast<uint32_t>(out.size());
  h.Pack(out.data());
  return out;
}

int SimDisk::mediaCode() const { return MediaCodeOfMediaByte(mediaByte); }

void SimDisk::SetMediaCode(int code) { mediaByte = MediaByteForCode(code); }

std::vector<uint8_t> SimDisk::TrackReply(int t, size_t maxBytes) const {
  if (t < 0 || t >= kTrackCount) return std::vector<uint8_t>(1, 0);
  return TrackReplyFor(t, tracks[static_cast<size_t>(t)], maxBytes);
}

SimTrack TrackAsRead(int t, const SimTrack& track, const std::vector<MarginalSector>& marginal, int read) {
  SimTrack out = track;
  for (const MarginalSector& m : marginal) {
    if (m.track != t) continue;
    for (SimSector& s : out) {
      if (s.r != m.r || s.data.empty()) continue;
      if (!m.weak && read >= m.badReads) continue;
      s.status = 0xB0;
      if (m.weak) {
        for (size_t p = static_cast<size_t>(read % 3); p < s.data.size(); p += 3)
          s.data[p] = static_cast<uint8_t>(s.data[p] ^ (read % 255 + 1));
      } else {
        s.data[0] = static_cast<uint8_t>(s.data[0] ^ 0xFF);
      }
    }
  }
  return out;
}

std::vector<uint8_t> TrackReplyFor(int t, const SimTrack& track, size_t maxBytes) {
  std::vector<uint8_t> reply(1, 0);
  const size_t n = std::min<size_t>(track.size(), std::min<size_t>(255, (maxBytes - 1) / kDescribedBytes));
  if (n == 0) return reply;
  reply[0] = static_cast<uint8_t>(n);
  reply.resize(1 + n * kDescribedBytes, 0);
  // The previous sector's fields, as the PC starts its decoding with them.
  Described p;
  p.c = static_cast<uint8_t>(t / 2);
  p.h = static_cast<uint8_t>(t % 2);
  p.n = 1;
  p.density = 0x40;
  uint16_t offset = 0;
  for (size_t i = 0; i < n; ++i) {
    const SimSector& s = track[i];
    const size_t room = maxBytes > reply.size() ? maxBytes - reply.size() : 0;
    const size_t len = std::min({s.data.size(), room, static_cast<size_t>(0xFFFF)});
    Described d;
    d.r = s.r;
    d.c = s.c;
    d.h = s.h;
    d.n = s.n;
    d.density = FlipDensityBit(s.density);
    const ControllerStatus st = StatusForSector(s);
    d.st0 = st.st0;
    d.st1 = st.st1;
    d.st2 = st.st2;
    d.length = static_cast<uint16_t>(len);
    d.offset = offset;
    PutDescribed(d, p, i == 0, reply.data() + 1 + i * kDescribedBytes);
    reply.insert(reply.end(), s.data.begin(), s.data.begin() + static_cast<std::ptrdiff_t>(len));
    offset = static_cast<uint16_t>(offset + len);
    p = d;
  }
  return reply;
}

uint8_t SimDisk::ApplyTrackWrite(int t, const std::vector<uint8_t>& payload) {
  if (t < 0 || t >= kTrackCount) return kWriteMalformed;
  // Without a format record the sectors go into the track as it is.
  SimTrack slots = tracks[static_cast<size_t>(t)];
  size_t slotSize = 0;   // data bytes of a formatted slot
  size_t slotUnit = 0;   // a slot's whole length on the track, gaps included
  size_t pos = 0;
  std::vector<bool> written(slots.size(), false);
  while (pos < payload.size()) {
    const uint8_t head = payload[pos];
    const int kind = head & 0x03;
    if (kind == 0) {
      tracks[static_cast<size_t>(t)] = std::move(slots);
      return kWriteDone;
    }
    if (kind == 1) {
      if (pos + 5 > payload.size()) return kWriteMalformed;
      const uint8_t density = FlipDensityBit(static_cast<uint8_t>(head & kDensityFm));
      const int n = payload[pos + 1];
      const size_t count = payload[pos + 2];
      const size_t gap3 = payload[pos + 3];
      const uint8_t fill = payload[pos + 4];
      pos += 5;
      slots.clear();
      written.clear();
      if (pos + 4 * count > payload.size()) {
        // A record that announces IDs but carries none leaves the track unformatted,
        // as the PC sends for a track without sectors.
        continue;
      }
      slotSize = SlotDataSize(n);
      slotUnit = slotSize + gap3 + kSlotOverhead;
      for (size_t i = 0; i < count; ++i, pos += 4) {
        SimSector s;
        s.c = payload[pos];
        s.h = payload[pos + 1];
        s.r = payload[pos + 2];
        s.n = payload[pos + 3];
        s.density = density;
        s.data.assign(SlotDataSize(s.n), fill);
        slots.push_back(std::move(s));
      }
      written.assign(slots.size(), false);
      continue;
    }
    if (kind != 2 || pos + 7 > payload.size()) return kWriteMalformed;
    const uint8_t c = payload[pos + 1], h = payload[pos + 2], r = payload[pos + 3], n = payload[pos + 4];
    const size_t len = static_cast<size_t>(payload[pos + 5] | (payload[pos + 6] << 8));
    if (pos + 7 + len > payload.size()) return kWriteMalformed;
    auto matches = [&](const SimSector& s) { return s.c == c && s.h == h && s.r == r && s.n == n; };
    // The first slot with this ID not yet written, else the first with this ID.
    size_t at = slots.size();
    for (size_t i = 0; i < slots.size(); ++i) {
      if (matches(slots[i]) && !written[i]) {
        at = i;
        break;
      }
    }
    if (at == slots.size()) {
      for (size_t i = 0; i < slots.size(); ++i) {
        if (matches(slots[i])) {
          at = i;
          break;
        }
      }
    }
    if (at < slots.size()) {
      SimSector& s = slots[at];
      s.density = FlipDensityBit(static_cast<uint8_t>(head & kDensityFm));
      s.deleted = (head & 0x80) ? kDeletedMark : 0;
      s.status = kStatusOk;
      s.data.assign(payload.begin() + static_cast<std::ptrdiff_t>(pos + 7),
                    payload.begin() + static_cast<std::ptrdiff_t>(pos + 7 + len));
      written[at] = true;
      // Data that does not end before the next slot's ID (a long sector, or a gap
      // too small for its data field) runs on over the slots that follow: their ID
      // fields are overwritten, so they vanish from the track.
      if (slotUnit > 0) {
        const size_t overhead = (head & 0x40) ? kDataEndMfm : kDataEndFm;
        // The gaps of a slot take part of the excess before the next ID is reached.
        const size_t covered = (len + overhead + slotUnit - 1) / slotUnit - 1;
        const size_t last = std::min(slots.size(), at + 1 + covered);
        slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(at + 1),
                    slots.begin() + static_cast<std::ptrdiff_t>(last));
        written.erase(written.begin() + static_cast<std::ptrdiff_t>(at + 1),
                      written.begin() + static_cast<std::ptrdiff_t>(last));
      }
    }
    pos += 7 + len;
  }
  // No end byte: take what was written.
  tracks[static_cast<size_t>(t)] = std::move(slots);
  return kWriteDone;
}

SimDisk MakeBlankDisk(int mediaCode, const std::string& label) {
  SimDisk d;
  d.SetMediaCode(mediaCode);
  std::memcpy(d.name.data(), label.data(), std::min<size_t>(label.size(), 16));
  d.set_present(true);
  return d;
}

}  // namespace rz::sim
