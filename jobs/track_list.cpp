// SPDX-License-Identifier: MIT
#include "jobs/track_list.h"

#include "image/d88.h"
#include "image/file_io.h"
#include "image/media_codes.h"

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

}  // namespace rz
