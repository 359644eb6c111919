// SPDX-License-Identifier: MIT
#include "jobs/track_list.h"

#include <algorithm>

#include "image/d88.h"
#include "image/decimal_number.h"
#include "image/file_io.h"

namespace rz {

int TracksOfStoredDisk(const std::string& file, int number) {
  FileIO f;
  if (!f.Open(file, FileIO::ReadOnly)) return kTracks2DD;
  const DiskList list = ListDisks(f);
  if (number < 1 || number > static_cast<int>(list.disks.size())) return kTracks2DD;
  return (list.disks[static_cast<size_t>(number - 1)].mediaType & 0x30) != 0 ? kTracks2DD : kTracks2D;
}

bool ParseTrackList(const std::string& text, int limit, std::vector<int>& out, std::string& bad) {
  out.clear();
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t comma = std::min(text.find(',', pos), text.size());
    const std::string item = text.substr(pos, comma - pos);
    const size_t dash = item.find('-');
    int from = 0, to = 0;
    if (!ParseInt(item.substr(0, dash), from) ||
        !ParseInt(dash == std::string::npos ? item : item.substr(dash + 1), to) || from < 0 || to < from ||
        to >= limit) {
      bad = item;
      return false;
    }
    for (int t = from; t <= to; ++t)
      if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    pos = comma + 1;
  }
  std::sort(out.begin(), out.end());
  return true;
}

std::string TrackListText(const std::vector<int>& tracks) {
  std::string out;
  for (size_t i = 0; i < tracks.size();) {
    size_t j = i;
    while (j + 1 < tracks.size() && tracks[j + 1] == tracks[j] + 1) ++j;
    if (!out.empty()) out += ',';
    out += std::to_string(tracks[i]);
    if (j >= i + 2) {
      out += '-' + std::to_string(tracks[j]);
      i = j + 1;
    } else {
      ++i;
    }
  }
  return out;
}

}  // namespace rz
