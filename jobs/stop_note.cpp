#include "jobs/stop_note.h"

#include "jobs/log_bridge.h"

namespace rz {

void LogStoppedAfterTrack(int lastTrack, bool lineOpen) {
  if (!StopRequested()) return;
  if (lineOpen) LogPrint("\n");
  if (lastTrack >= 0) {
    LogPrint("トラック %d の後で中断しました.\n", lastTrack);
  } else {
    LogPrint("トラックの転送を始める前に中断しました.\n");
  }
}

}  // namespace rz
