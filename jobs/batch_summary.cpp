// SPDX-License-Identifier: MIT
#include "jobs/batch_summary.h"

#include <cstdio>
#include <cstring>

#include "image/media_codes.h"
#include "image/sjis.h"
#include "jobs/disk_json.h"
#include "log/log_bridge.h"

namespace rz {

BatchRow RowOfDisk(const DiskTracks& disk, int number, int numberInFile, const std::vector<uint8_t>& trackReads,
                   int seconds, const std::string& file) {
  BatchRow row;
  row.number = number;
  row.nameSjis = DiskNameBytes(disk.header.name.data());
  row.mediaCode = disk.mediaCode;
  row.seconds = seconds;
  row.file = file;
  const bool received = !trackReads.empty();
  std::vector<TrackTransfer> transfers(disk.tracks.size());
  for (size_t t = 0; t < disk.tracks.size(); ++t) {
    const TrackImage& track = disk.tracks[t];
    const int reads = t < trackReads.size() ? trackReads[t] : 0;
    const char* outcome = received ? ReceivedOutcome(track, reads) : track.sectors.empty() ? "unformatted" : "written";
    transfers[t] = {reads, outcome};
    const std::string o = ReceivedOutcome(track, reads);
    if (o == "unformatted") ++row.unformatted;
    else if (o == "errors") ++row.errors;
    else ++row.good;
    if (reads > 1) row.rereads += reads - 1;
    if (received && o == "recovered") ++row.recoveries;
  }
  row.disk = TransferredDiskJson(disk, numberInFile, transfers);
  return row;
}

namespace {

std::string Duration(int seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
  return text;
}

}  // namespace

void LogBatchSummary(const std::vector<BatchRow>& rows, bool withRereads) {
  if (withRereads) {
    LogPrint("番号 名前              メディア 正常 エラー 未フォーマット 再読込 回復 時間\n");
  } else {
    LogPrint("番号 名前              メディア 正常 エラー 未フォーマット 時間\n");
  }
  for (const BatchRow& r : rows) {
    // The name's column is counted in display columns, not in UTF-8 bytes: a stored
    // name's Shift-JIS bytes are its columns (a kanji or kana takes two, a half-width
    // kana one, a control byte shown as \xNN four), in a terminal as in the window's log.
    std::string name = EscapeControls(SjisToUtf8(r.nameSjis));
    size_t columns = r.nameSjis.size();
    for (unsigned char c : r.nameSjis) columns += (c < 0x20 || c == 0x7F) ? 3 : 0;
    name.append(columns < 17 ? 17 - columns : 0, ' ');
    const std::string time = Duration(r.seconds);
    if (withRereads) {
      LogPrint("%4d %s %-8s %4d %6d %14d %6d %4d %s\n", r.number, name.c_str(), MediaName(r.mediaCode), r.good,
               r.errors, r.unformatted, r.rereads, r.recoveries, time.c_str());
    } else {
      LogPrint("%4d %s %-8s %4d %6d %14d %s\n", r.number, name.c_str(), MediaName(r.mediaCode), r.good, r.errors,
               r.unformatted, time.c_str());
    }
  }
}

bool WriteBatchReport(const std::string& reportPath, const char* operation, const std::vector<BatchRow>& rows,
                      bool withRereads, bool complete) {
  nlohmann::json report;
  report["operation"] = operation;
  report["complete"] = complete;
  nlohmann::json disks = nlohmann::json::array();
  for (const BatchRow& r : rows) {
    nlohmann::json summary;
    summary["number"] = r.number;
    summary["name"] = SjisToUtf8(r.nameSjis);
    summary["media"] = MediaName(r.mediaCode);
    summary["tracks_good"] = r.good;
    summary["tracks_with_errors"] = r.errors;
    summary["tracks_unformatted"] = r.unformatted;
    if (withRereads) {
      summary["rereads"] = r.rereads;
      summary["recoveries"] = r.recoveries;
    }
    summary["seconds"] = r.seconds;
    nlohmann::json entry;
    entry["file"] = r.file;
    entry["summary"] = summary;
    entry["disk"] = r.disk;
    disks.push_back(entry);
  }
  report["disks"] = disks;
  std::string error;
  if (!WriteJsonFile(reportPath, report, error)) {
    LogPrint("レポートを書き込めません. %s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace rz
