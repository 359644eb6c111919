// SPDX-License-Identifier: MIT
// The compact text map of a disk's tracks printed after a read or write-back and by
// `info`: one character per track, a row per head for every 20 cylinders, a legend,
// counts, and the tracks with errors.
#pragma once

#include <string>
#include <vector>

#include "jobs/track_events.h"

namespace rz::cli {

// The character a track's state shows as.
char MapCharOf(TrackState state);

// `facts` holds what is known per track (missing tracks show as pending); track t
// is cylinder t / 2, head t % 2.
std::string RenderTrackMap(int trackCount, const std::vector<TrackFact>& facts);

}  // namespace rz::cli
