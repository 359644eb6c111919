// SPDX-License-Identifier: MIT
// One job: connect (or not, for the uploads), open and place the image file, run the
// mode's operation, close everything and signal the end.
#include "jobs/job_runner.h"

#include <cerrno>
#include <memory>

#include "image/d88.h"
#include "image/decimal_number.h"
#include "image/file_io.h"
#include "jobs/disk_batch.h"
#include "jobs/disk_locate.h"
#include "jobs/disk_reception.h"
#include "jobs/disk_repair.h"
#include "jobs/disk_resume.h"
#include "image/sjis.h"
#include "jobs/disk_verify.h"
#include "jobs/job_files.h"
#include "jobs/rom_reception.h"
#include "log/log_bridge.h"
#include "jobs/transfer_report.h"
#include "jobs/uploads.h"
#include "link/peer_link.h"

namespace rz {

int PortNumberOf(const JobSettings& s) { return s.portIndex + 1; }

int BitRateOf(const JobSettings& s) { return s.rateIndex != 0 ? 19200 : 9600; }

int MediaCodeOf(const JobSettings& s) {
  switch (s.mediaIndex) {
    case 0: return -1;
    case 1: return 0;
    case 2: return 1;
    case 3: return 3;
    default: return -2;  // nothing selected: the client finds the media
  }
}

int DiskNumberOf(const JobSettings& s) {
  // Leading blanks and a sign allowed, reading stops at the first non-digit.
  return ParseLeadingInt(s.diskField);
}

namespace {

bool NeedsImageFile(int mode) { return mode == kModeReceiveDisk || mode == kModeSendDisk; }

// The mode's work once the connection line is logged. The PeerLink and the file live
// in `link` and `file`, owned by the caller, which closes them before the end signal.
bool RunOperation(const JobSettings& s, std::unique_ptr<PeerLink>& link, std::unique_ptr<FileIO>& file,
                  JobReport& report) {
  const int port = PortNumberOf(s);
  const int rate = BitRateOf(s);
  if (s.mode == kModeUploadClient) return UploadClient(port, rate, s.device, {}, s.uploadFolders);
  if (s.mode == kModeUploadLoader) return UploadLoader(port, rate, s.device, {}, s.uploadFolders);

  if (!CheckBatchBeforeConnecting(s) || !CheckResumeBeforeConnecting(s)) return false;
  link = std::make_unique<PeerLink>();
  const int code = ConnectWithRetries(*link, port, rate, s.fast, s.device, s.lineRetries, s.reconnectPauseMillis);
  if (code != 0) {
    link->LogConnectFailure(code);
    NoteLinkResult(code);  // the front end's summary names it in words
    return false;
  }

  const int driveIndex = s.drive - 1;
  bool ok = false;
  if (s.mode == kModeReceiveRoms) {
    ok = ReceiveRoms(*link);
  } else if (s.mode == kModeReceiveDisk && s.repairDisk > 0) {
    std::vector<uint8_t> reads;
    ok = RepairStoredDisk(*link, driveIndex, s.imageFile, s.repairDisk, s.repairTracks, s.readRetries, &reads);
    // The report tells the disk as the repair left it, as after a read.
    if (ok && !s.reportFile.empty()) {
      file = std::make_unique<FileIO>();
      if (!OpenForReadingOrLog(*file, s.imageFile)) {
        ok = false;
      } else if (!LocateDisk(*file, s.repairDisk)) {
        LogPrint("指定されたディスクがありません.\n");
        ok = false;
      } else {
        ok = WriteTransferReport(s.reportFile, s.imageFile, *file, s.repairDisk, reads);
      }
      file.reset();
    }
  } else if (s.mode == kModeReceiveDisk && s.batch) {
    ok = ReceiveDiskBatch(s, *link);
  } else if (s.mode == kModeSendDisk && IsDiskRange(s.diskField)) {
    ok = SendDiskSet(s, *link);
  } else if (s.mode == kModeReceiveDisk) {
    // A file made for this disk and left empty is taken away again when the disk
    // does not come (a cancelled prompt, a failure before the first byte).
    const bool created = !PathExists(s.imageFile);
    file = std::make_unique<FileIO>();
    if (!OpenForReception(s.imageFile, *file) || !PlaceAtAppendPosition(*file)) return false;
    DiskLabel label{s.diskNameSjis.empty() ? Utf8ToSjis(s.diskField) : s.diskNameSjis, s.protect};
    ReadingCounts counts;
    ok = ReceiveDiskForJob(*link, s, *file, label, &counts);
    if (ok && !WriteDiskLabelBytes(*file, label.name, label.protect)) {
      LogPrint("ファイルに書き込めません.\n");
      ok = false;
    }
    if (ok && !s.reportFile.empty())
      ok = WriteTransferReport(s.reportFile, s.imageFile, *file, 0, counts.trackReads);
    if (!ok && created) RemoveIfEmpty(s.imageFile);  // still under our lock
    file.reset();
  } else if (s.mode == kModeSendDisk) {
    file = std::make_unique<FileIO>();
    if (!OpenForReadingOrLog(*file, s.imageFile)) {
      return false;
    }
    if (!LocateDiskForJob(*file, DiskNumberOf(s))) {
      file.reset();
      LogPrint("指定されたディスクがありません.\n");
      return false;
    }
    WritebackOptions options;
    options.resumableFrom = &report.resumableTrack;
    ok = SendDiskForJob(*link, s, *file, options);
    if (ok && s.verify) ok = VerifyWrittenDisk(*link, driveIndex, *file);
    if (ok && !s.reportFile.empty()) ok = WriteTransferReport(s.reportFile, s.imageFile, *file, DiskNumberOf(s), {});
    file.reset();
  } else {
    return false;
  }
  EndOpenLine();  // a line that the operation left cut short is not continued here
  LogPrint("終了しました。\n");
  return ok;
}

}  // namespace

JobOutcome RunJob(const JobSettings& settings, JobReport* report) {
  const JobSettings s = settings;
  JobReport unused;
  JobReport& r = report ? *report : unused;
  r = JobReport{};
  verboseOn = s.verbose;
  ClearLineDiagnosis();
  ClearLinkFailure();
  bool ok = false;
  {
    std::unique_ptr<PeerLink> link;
    std::unique_ptr<FileIO> file;
    if (NeedsImageFile(s.mode) && s.imageFile.empty()) {
      ShowErrorBox("ファイル名が指定されていません");
    } else if (NeedsImageFile(s.mode) && !CheckImagePath(s.imageFile)) {
      // Refused before the port is opened: nothing on the line depends on it.
    } else if (NeedsImageFile(s.mode) && !AcceptReportTarget(s)) {
      // The same: a report must not take the place of a file the job needs.
    } else if (s.mode < kModeUploadClient || s.mode > kModeUploadLoader) {
      // No such mode: nothing to connect for.
    } else {
      LogPrint("通信ポート %d, %d bps で接続します.\n\n", PortNumberOf(s), BitRateOf(s));
      ok = RunOperation(s, link, file, r);
    }
    // The file first, then the port, so that the end signal finds both free.
    file.reset();
    link.reset();
  }
  const JobOutcome outcome = StopRequested() ? JobOutcome::Stopped : ok ? JobOutcome::Done : JobOutcome::Failed;
  PostJobEnd();
  return outcome;
}

}  // namespace rz
