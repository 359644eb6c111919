// The log line of a disk job that ended because the user stopped it.
#pragma once

namespace rz {

// When a stop has been requested, logs where the disk job stopped: after track
// `lastTrack`, or before the first track when it is negative. `lineOpen`: a track's
// line has been started and is ended first. Nothing without a stop request.
void LogStoppedAfterTrack(int lastTrack, bool lineOpen);

}  // namespace rz
