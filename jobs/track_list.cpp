// SPDX-License-Identifier: MIT
#include "jobs/track_list.h"

#include "image/d88.h"
#include "image/file_io.h"
#include "image/media_codes.h"
#include "image/track_set.h"

namespace rz {

int TracksOfStoredDisk(const std::string& file, int number) {
  FileIO f;
  if (!f.Open(file, FileIO::ReadOnly)) return kTracks2DD;
  return TracksOfStoredDisk(f, number);
}

int TracksOfStoredDisk(FileIO& file, int number) {
  const DiskList list = ListDisks(file);
  file.baseOffset = 0;
  if (number < 1 || number > static_cast<int>(list.disks.size())) return kTracks2DD;
  return TrackCountOfMediaByte(list.disks[static_cast<size_t>(number - 1)].mediaType);
}

bool ParseTrackList(const std::string& text, int limit, std::vector<int>& out, std::string& bad) {
  TrackSet set;
  const bool ok = TrackSet::Parse(text, limit, set, bad);
  out = set.tracks();
  return ok;
}

std::string TrackListText(const std::vector<int>& tracks) { return TrackSet(tracks).ListText(); }

}  // namespace rz
