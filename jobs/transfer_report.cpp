// The report of a reception or a write-back, as JSON.
#include "jobs/transfer_report.h"

#include "image/d88_tracks.h"
#include "image/file_io.h"
#include "jobs/disk_json.h"
#include "jobs/log_bridge.h"

namespace rz {

bool WriteTransferReport(const std::string& reportPath, const std::string& imageFile, FileIO& file, int number,
                         const std::vector<uint8_t>& trackReads) {
  DiskTracks disk;
  std::string error;
  if (!ReadDiskTracks(file, disk, error)) {
    LogPrint("レポートを作れません. %s\n", error.c_str());
    return false;
  }
  const bool received = !trackReads.empty();
  std::vector<TrackTransfer> transfers(disk.tracks.size());
  for (size_t t = 0; t < disk.tracks.size(); ++t) {
    if (received) {
      const int reads = t < trackReads.size() ? trackReads[t] : 0;
      transfers[t] = {reads, ReceivedOutcome(disk.tracks[t], reads)};
    } else {
      transfers[t] = {0, disk.tracks[t].sectors.empty() ? "unformatted" : "written"};
    }
  }
  nlohmann::json report;
  report["operation"] = received ? "read" : "write";
  report["file"] = imageFile;
  report["disk"] = TransferredDiskJson(disk, number, transfers);
  if (!WriteJsonFile(reportPath, report, error)) {
    LogPrint("レポートを書き込めません. %s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace rz
