// SPDX-License-Identifier: MIT
// The track limit of a stored disk that `--tracks` and `--from-track` check against.
// The lists' forms ("0-3,37") are TrackSet's (image/track_set.h).
#pragma once

#include <string>

namespace rz {

class FileIO;

// The tracks of disk `number` of the file (by its media), for checking a track
// number against it; 164 when that cannot be told now (the job refuses a missing
// disk with its own message). The command line's --tracks and --from-track and the
// window's repair dialog check by it.
int TracksOfStoredDisk(const std::string& file, int number);
// The same of a file already open (its base offset is 0 afterwards).
int TracksOfStoredDisk(FileIO& file, int number);

}  // namespace rz
