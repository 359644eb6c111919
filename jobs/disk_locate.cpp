#include "jobs/disk_locate.h"

#include "jobs/log_bridge.h"

namespace rz {

bool LocateDiskForJob(FileIO& file, int n, ChainEnd* howEnded) {
  int passed = -1;
  const bool found = LocateDisk(file, n, howEnded, &passed);
  if (verboseOn && passed >= 0) LogPrint("disk index: %d\n", passed);
  return found;
}

}  // namespace rz
