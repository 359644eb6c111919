// SPDX-License-Identifier: MIT
// Track lists as the user writes them ("0-3,37", for choosing the tracks of a repair)
// over plain vectors, and the track limit of a stored disk that `--tracks` and
// `--from-track` check against. The forms themselves are TrackSet's.
#pragma once

#include <string>
#include <vector>

namespace rz {

class FileIO;

// Reads `text` into sorted, distinct track numbers, each below `limit`. False with
// `bad` set to the first item that is not a track or a range of them.
bool ParseTrackList(const std::string& text, int limit, std::vector<int>& out, std::string& bad);

// The tracks of disk `number` of the file (by its media), for checking a track
// number against it; 164 when that cannot be told now (the job refuses a missing
// disk with its own message). The command line's --tracks and --from-track and the
// window's repair dialog check by it.
int TracksOfStoredDisk(const std::string& file, int number);
// The same of a file already open (its base offset is 0 afterwards).
int TracksOfStoredDisk(FileIO& file, int number);

// Sorted tracks written back the same way, runs of three or more as ranges.
std::string TrackListText(const std::vector<int>& tracks);

}  // namespace rz
