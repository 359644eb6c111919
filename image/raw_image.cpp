// SPDX-License-Identifier: MIT
// Converting between D88 disks and raw sector images.
#include "image/raw_image.h"

#include <algorithm>
#include <utility>

#include "image/media_codes.h"
#include "image/sector_status.h"

namespace rz {

namespace {

// One line of the refusal: the track and the first thing that sets it apart.
void NoteTrack(ToolboxError& e, int track, UserText why) {
  e.tracks.push_back(track);
  e.detail.push_back(std::move(why));
}

std::string Number(int64_t v) { return std::to_string(v); }

struct Layout {
  size_t sectors = 0;
  uint8_t n = 0;
  bool fm = false;
};

// Why a formatted track does not fit the layout (the line names the track), or an
// empty text when it does.
UserText TrackMismatch(const TrackImage& track, const Layout& layout) {
  const auto& sectors = track.sectors;
  const std::string t = Number(track.track);
  if (sectors.size() != layout.sectors) {
    return Say("トラック %s: セクタ数 %s (ほかは %s)", t, Number(static_cast<int64_t>(sectors.size())),
               Number(static_cast<int64_t>(layout.sectors)));
  }
  std::vector<bool> seen(layout.sectors + 1, false);
  for (const D88Sector& s : sectors) {
    const SectorFact f = FactOfSector(s);
    const std::string r = Number(f.r);
    if (f.n != layout.n) return Say("トラック %s: R=%s のセクタ長 N=%s (ほかは N=%s)", t, r, Number(f.n), Number(layout.n));
    if (f.fm != layout.fm) return Say("トラック %s: R=%s の記録密度がほかと違います", t, r);
    if (f.c != track.track / 2 || f.h != track.track % 2) {
      return Say("トラック %s: R=%s の ID が C=%s H=%s です", t, r, Number(f.c), Number(f.h));
    }
    if (f.r < 1 || f.r > layout.sectors || seen[f.r])
      return Say("トラック %s: セクタ番号が 1〜%s の一通りではありません", t, Number(static_cast<int64_t>(layout.sectors)));
    seen[f.r] = true;
    if (StatusIsError(f.status)) return Say("トラック %s: R=%s はエラーのあるセクタです", t, r);
    if (f.deleted) return Say("トラック %s: R=%s は削除マークつきのセクタです", t, r);
    if (f.dataSize != SectorSizeOfN(f.n))
      return Say("トラック %s: R=%s のデータの長さが %s です", t, r, Number(static_cast<int64_t>(f.dataSize)));
  }
  return {};
}

}  // namespace

std::vector<RawGeometry> RawGeometriesOf(int mediaCode) {
  switch (mediaCode) {
    case kMedia2D: return {{kMedia2D, 40, 2, 16, 1}};
    case kMedia2DD: return {{kMedia2DD, 80, 2, 16, 1}};
    case kMedia2HD: return {{kMedia2HD, 77, 2, 26, 1}, {kMedia2HD, 77, 2, 8, 3}};
    default: return {};
  }
}

std::optional<RawGeometry> RawGeometryForSize(int mediaCode, size_t size) {
  for (const RawGeometry& g : RawGeometriesOf(mediaCode)) {
    if (g.ImageBytes() == size) return g;
  }
  return std::nullopt;
}

ToolboxError ImportRaw(const std::vector<uint8_t>& raw, int mediaCode, const std::string& utf8Name,
                       std::vector<uint8_t>& disk) {
  ToolboxError e;
  const std::optional<RawGeometry> g = RawGeometryForSize(mediaCode, raw.size());
  if (!g) {
    e.fault = ToolboxFault::RawSizeUnknown;
    e.count = static_cast<int>(std::min<size_t>(raw.size(), INT32_MAX));
    return e;
  }
  std::string sjisName;
  if (!EncodeDiskName(utf8Name, sjisName)) {
    e.fault = ToolboxFault::NameNotEncodable;
    return e;
  }

  DiskHeader header;
  std::copy(sjisName.begin(), sjisName.end(), header.name.begin());
  header.mediaType = MediaByteForCode(mediaCode);
  const size_t sectorBytes = g->SectorBytes();
  const int tracks = g->cylinders * g->heads;
  disk.assign(kDiskHeaderSize, 0);
  disk.reserve(kDiskHeaderSize + static_cast<size_t>(tracks) * g->sectors * (kSectorHeaderSize + sectorBytes));
  size_t from = 0;
  for (int t = 0; t < tracks; ++t) {
    header.trackTable[static_cast<size_t>(t)] = static_cast<uint32_t>(disk.size());
    std::vector<D88Sector> sectors(static_cast<size_t>(g->sectors));
    for (int r = 1; r <= g->sectors; ++r) {
      D88Sector& s = sectors[static_cast<size_t>(r - 1)];
      s.c = static_cast<uint8_t>(t / g->heads);
      s.h = static_cast<uint8_t>(t % g->heads);
      s.r = static_cast<uint8_t>(r);
      s.n = static_cast<uint8_t>(g->n);
      s.data.assign(raw.begin() + static_cast<std::ptrdiff_t>(from),
                    raw.begin() + static_cast<std::ptrdiff_t>(from + sectorBytes));
      from += sectorBytes;
    }
    AppendTrackRecords(disk, sectors);
  }
  header.diskSize = static_cast<uint32_t>(disk.size());
  header.Pack(disk.data());
  return e;
}

int RawTracksOf(int mediaCode) {
  const std::vector<RawGeometry> layouts = RawGeometriesOf(mediaCode);
  return layouts.empty() ? 0 : layouts.front().cylinders * layouts.front().heads;
}

ToolboxError ExportRaw(const DiskTracks& disk, std::vector<uint8_t>& raw, std::optional<uint8_t> fill) {
  ToolboxError e;
  raw.clear();
  // The layout is the one most tracks have, so that the tracks named are the odd
  // ones out even when track 0 is among them.
  std::vector<std::pair<Layout, int>> seen;
  for (const TrackImage& t : disk.tracks) {
    if (t.sectors.empty()) continue;
    const Layout l{t.sectors.size(), t.sectors.front().n, t.sectors.front().Fm()};
    auto same = std::find_if(seen.begin(), seen.end(), [&](const auto& p) {
      return p.first.sectors == l.sectors && p.first.n == l.n && p.first.fm == l.fm;
    });
    if (same == seen.end()) {
      seen.emplace_back(l, 1);
    } else {
      ++same->second;
    }
  }
  if (seen.empty()) {
    e.fault = ToolboxFault::NotUniform;
    e.detail = {Say("フォーマットされたトラックがありません")};
    return e;
  }
  const Layout layout =
      std::max_element(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
          ->first;

  // Every track of the media's layout, and none beyond it: an image any shorter or
  // longer has a size no reader of raw images (our import among them) takes.
  // A track the disk's table has no room for is unformatted.
  const int tracks = RawTracksOf(disk.mediaCode);
  const TrackImage none;
  auto trackAt = [&](int t) -> const TrackImage& {
    return t < static_cast<int>(disk.tracks.size()) ? disk.tracks[static_cast<size_t>(t)] : none;
  };
  std::vector<int> unformatted;
  for (int t = 0; t < std::max(tracks, static_cast<int>(disk.tracks.size())); ++t) {
    const TrackImage& track = trackAt(t);
    if (t >= tracks) {
      if (!track.sectors.empty())
        NoteTrack(e, t,
                  Say("トラック %s: %s のベタイメージ (%s トラック) の外にあります", Number(t),
                      MediaName(disk.mediaCode), Number(tracks)));
    } else if (track.sectors.empty()) {
      unformatted.push_back(t);
    } else if (UserText why = TrackMismatch(track, layout); !why.empty()) {
      NoteTrack(e, t, std::move(why));
    }
  }
  if (!e.tracks.empty()) {
    e.fault = ToolboxFault::NotUniform;
    return e;
  }
  if (!unformatted.empty() && !fill) {
    e.fault = ToolboxFault::Unformatted;
    e.tracks = std::move(unformatted);
    return e;
  }

  const size_t trackBytes = layout.sectors * static_cast<size_t>(SectorSizeOfN(layout.n));
  raw.reserve(static_cast<size_t>(tracks) * trackBytes);
  for (int t = 0; t < tracks; ++t) {
    const TrackImage& track = trackAt(t);
    if (track.sectors.empty()) {
      raw.insert(raw.end(), trackBytes, *fill);
      continue;
    }
    std::vector<const D88Sector*> byNumber;
    for (const D88Sector& s : track.sectors) byNumber.push_back(&s);
    std::sort(byNumber.begin(), byNumber.end(),
              [](const D88Sector* a, const D88Sector* b) { return a->r < b->r; });
    for (const D88Sector* s : byNumber) raw.insert(raw.end(), s->data.begin(), s->data.end());
  }
  return e;
}

}  // namespace rz
