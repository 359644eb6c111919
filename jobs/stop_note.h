// SPDX-License-Identifier: MIT
// The log line of a disk job that ended because the user stopped it.
#pragma once

namespace rz {

// Called where a disk job ends early. `lineOpen`: a track's line may have been
// started; it is ended. When a stop has been requested, logs where the job stopped:
// after track `lastTrack`, or before the first track when it is negative.
void LogStoppedAfterTrack(int lastTrack, bool lineOpen);

}  // namespace rz
