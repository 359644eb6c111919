// SPDX-License-Identifier: MIT
// The report of a reception or a write-back, as JSON.
#include "jobs/transfer_report.h"

#include <sys/stat.h>

#include "image/d88_tracks.h"
#include "image/file_io.h"
#include "image/same_file.h"
#include "jobs/disk_batch.h"
#include "jobs/disk_json.h"
#include "log/log_bridge.h"
#include "jobs/resume_journal.h"

namespace rz {

namespace {

// The split file of `image` that `resolved` (a resolved path) names, or empty: the
// files FILE-01.D88, FILE-02.D88, ... lie in the image's folder, and a batch goes on
// for as many floppies as it is given, so the name is matched, not listed.
std::string SplitFileNamed(const std::string& resolved, const std::string& image) {
  const std::string folder = ResolvedPath(FolderOf(image));
  if (FolderOf(resolved) != folder) return {};
  const std::string name = NameOf(resolved);
  const std::string first = SplitFileName(NameOf(image), 1);
  const size_t mark = first.rfind("-01");
  if (mark == std::string::npos) return {};
  const std::string head = first.substr(0, mark + 1);
  const std::string tail = first.substr(mark + 3);
  if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return {};
  const std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return {};
  const int n = std::stoi(digits);
  if (n < 1 || SplitFileName(NameOf(image), n) != name) return {};
  return SplitFileName(image, n);
}

}  // namespace

ReportTarget CheckReportTarget(const JobSettings& s) {
  ReportTarget target;
  const std::string& report = s.reportFile;
  if (report.empty()) return target;
  struct stat st {};
  if (::stat(report.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    target.fault = S_ISDIR(st.st_mode) ? ReportTargetFault::Folder : ReportTargetFault::NotRegular;
    return target;
  }
  auto names = [&](ReportTargetFault fault, const std::string& file) {
    if (!SameFile(report, file)) return false;
    target = {fault, file};
    return true;
  };
  if (names(ReportTargetFault::Image, s.imageFile) ||
      names(ReportTargetFault::Journal, JournalPathFor(s.imageFile)))
    return target;
  if (s.mode == kModeReceiveDisk && s.batch && s.split) {
    const std::string resolved = ResolvedPath(report);
    const std::string journal = JournalPathFor("");
    std::string split = SplitFileNamed(resolved, s.imageFile);
    if (!split.empty()) return {ReportTargetFault::SplitFile, split};
    if (resolved.size() > journal.size() &&
        resolved.compare(resolved.size() - journal.size(), journal.size(), journal) == 0) {
      split = SplitFileNamed(resolved.substr(0, resolved.size() - journal.size()), s.imageFile);
      if (!split.empty()) return {ReportTargetFault::Journal, JournalPathFor(split)};
    }
  }
  return target;
}

bool AcceptReportTarget(const JobSettings& s) {
  const ReportTarget target = CheckReportTarget(s);
  const char* report = s.reportFile.c_str();
  switch (target.fault) {
    case ReportTargetFault::None: return true;
    case ReportTargetFault::Folder:
      LogPrint("%s はフォルダです. レポートのファイル名を指定してください.\n", report);
      return false;
    case ReportTargetFault::NotRegular:
      LogPrint("%s は通常のファイルではありません. レポートのファイル名を指定してください.\n", report);
      return false;
    case ReportTargetFault::Image:
    case ReportTargetFault::SplitFile:
    case ReportTargetFault::Journal:
      LogPrint("レポート %s はこの処理で読み書きするファイル %s です. 別の名前を指定してください.\n", report,
               target.file.c_str());
      return false;
  }
  return false;
}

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
