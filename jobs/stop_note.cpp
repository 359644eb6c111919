// SPDX-License-Identifier: MIT
#include "jobs/stop_note.h"

#include "log/log_bridge.h"

namespace rz {

void LogStoppedAfterTrack(int lastTrack, bool lineOpen) {
  // A track's line cut short by the failure gets its end, stop or not, so that the
  // next message does not continue it.
  if (lineOpen) EndOpenLine();
  if (!StopRequested()) return;
  if (lastTrack >= 0) {
    LogPrint("トラック %d の後で中断しました.\n", lastTrack);
  } else {
    LogPrint("トラックの転送を始める前に中断しました.\n");
  }
}

}  // namespace rz
