// SPDX-License-Identifier: MIT
#include "jobs/disk_resume.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "image/d88.h"
#include "image/file_io.h"
#include "image/media_codes.h"
#include "image/sjis.h"
#include "jobs/disk_batch.h"
#include "jobs/disk_reception.h"
#include "jobs/disk_writeback.h"
#include "jobs/job_files.h"
#include "log/log_bridge.h"
#include "jobs/resume_journal.h"
#include "log/text_language.h"
#include "link/peer_link.h"

namespace rz {

namespace {

// The unfinished disk's bytes from its start up to `end`, as a CRC-32; false when the
// file ends before.
bool CrcOfStoredBytes(FileIO& file, int64_t end, uint32_t& crc) {
  if (!file.Seek(0, 0)) return false;
  crc = 0;
  std::vector<uint8_t> chunk(65536);
  for (int64_t left = end; left > 0;) {
    const int n = static_cast<int>(std::min<int64_t>(left, static_cast<int64_t>(chunk.size())));
    if (file.Read(chunk.data(), n) != n) return false;
    crc = Crc32Update(crc, chunk.data(), static_cast<size_t>(n));
    left -= n;
  }
  return true;
}

// Whether the journal describes the unfinished disk at the file's base offset, as the
// job asks for it. Logs why not.
bool JournalFits(const ResumeJournal& j, const JobSettings& s, FileIO& file) {
  uint8_t raw[kDiskHeaderSize] = {};
  if (!file.Seek(0, 0) || file.Read(raw, kDiskHeaderSize) != kDiskHeaderSize ||
      GetLe32(raw + kDiskSizeOffset) != kUnfinishedDiskMarker) {
    LogPrint("最後のディスクは読み込みが終わっています. 続きから読み込むディスクがありません.\n");
    return false;
  }
  const char* why = nullptr;
  const int tracks = TrackCountOfMedia(j.mediaCode);
  uint32_t crc = 0;
  const bool entriesInside = std::all_of(j.trackTable.begin(), j.trackTable.end(), [&](uint32_t e) {
    return e == 0 || (e >= static_cast<uint32_t>(kDiskHeaderSize) && e <= j.end);
  });
  if (j.diskOffset != file.baseOffset || j.tracksDone >= tracks || j.end < kDiskHeaderSize || !entriesInside ||
      !CrcOfStoredBytes(file, j.end, crc) || crc != j.crc) {
    why = N_("ディスクが記録の後で書き換えられています");
  } else if (MediaCodeOfMediaByte(DiskHeader::Unpack(raw).mediaType) != j.mediaCode ||
             (MediaCodeOf(s) >= 0 && MediaCodeOf(s) != j.mediaCode)) {
    why = N_("メディアの種類が違います");
  } else if (j.drive != s.drive - 1) {
    why = N_("ドライブが違います");
  }
  if (why == nullptr) return true;
  LogPrint("続きの記録が最後のディスクと合いません(%s). 何も書き込みません.\n", Translate(why));
  return false;
}

bool HoldsNumberPlace(const std::string& sjisName) { return ExpandDiskName(sjisName, 1) != sjisName; }

// Whether a name given with a resume names the unfinished disk: the same bytes, or a
// batch's name with "{n}" that gives them for some disk number.
bool NameFits(const std::string& given, const std::string& kept) {
  if (!HoldsNumberPlace(given)) return CutSjis(given, kDiskNameBytes) == kept;
  constexpr int kMostBatchDisks = 999;
  for (int n = 1; n <= kMostBatchDisks; ++n)
    if (CutSjis(ExpandDiskName(given, n), kDiskNameBytes) == kept) return true;
  return false;
}

// The label of the continued disk: the one its journal kept (the write protection
// given now may be added); a different name given now is refused. An older journal
// keeps none: the name given now is taken, unless it is a batch's name with "{n}",
// which names no one disk.
bool LabelForResume(const ResumeJournal& j, DiskLabel& label) {
  if (!j.hasLabel) {
    if (!HoldsNumberPlace(label.name)) return true;
    LogPrint("続きの記録にディスク名がないため, {n} を含む名前 [%s] では続きから読み込めません. 名前そのものを指定してください.\n",
             SjisToUtf8(label.name).c_str());
    return false;
  }
  if (!label.name.empty() && !NameFits(label.name, j.diskName)) {
    LogPrint("続きから読み込むディスクの名前は [%s] です. 指定された名前 [%s] とは違うため読み込みません. 名前を指定しないか同じ名前にしてください.\n",
             SjisToUtf8(j.diskName).c_str(), SjisToUtf8(label.name).c_str());
    return false;
  }
  label.name = j.diskName;
  label.protect = label.protect || j.protect;
  return true;
}

}  // namespace

bool CheckResumeBeforeConnecting(const JobSettings& s) {
  if (s.mode != kModeReceiveDisk || !s.resume || s.repairDisk > 0) return true;
  if (!PathExists(s.imageFile)) {
    LogPrint("%s がないため, 続きから読み込むディスクがありません.\n", s.imageFile.c_str());
    return false;
  }
  FileIO file;
  if (!OpenForReadingOrLog(file, s.imageFile)) {
    return false;
  }
  ChainEnd howEnded = ChainEnd::EndOfFile;
  int passed = 0;
  constexpr int kPastEveryDisk = 99999;
  LocateDisk(file, kPastEveryDisk, &howEnded, &passed);
  // An unfinished disk goes on to the journal's checks; a damaged chain is said by the
  // placing of the reception.
  if (howEnded != ChainEnd::EndOfFile) return true;
  if (passed == 0) {
    LogPrint("%s にはディスクがないため, 続きから読み込むディスクがありません.\n", s.imageFile.c_str());
  } else {
    LogPrint("最後のディスクは読み込みが終わっています. 続きから読み込むディスクがありません.\n");
  }
  return false;
}

bool ReceiveDiskForJob(PeerLink& link, const JobSettings& s, FileIO& file, DiskLabel& label,
                       ReadingCounts* counts) {
  ReceptionOptions options;
  options.readRetries = s.readRetries;
  options.counts = counts;
  options.lineRetries = s.lineRetries;
  options.reconnectPauseMillis = s.reconnectPauseMillis;
  options.journalPath = JournalPathFor(s.imageFile);
  options.diskName = label.name;
  options.protect = label.protect;
  if (!s.resume) return ReceiveDisk(link, s.drive - 1, MediaCodeOf(s), file, options);

  ResumeJournal journal;
  std::string why;
  if (!ReadJournal(options.journalPath, journal, why)) {
    uint8_t size[4] = {};
    const bool unfinished = file.Seek(kDiskSizeOffset, 0) && file.Read(size, 4) == 4 &&
                            GetLe32(size) == kUnfinishedDiskMarker;
    if (!unfinished) {
      LogPrint("最後のディスクは読み込みが終わっています. 続きから読み込むディスクがありません.\n");
    } else if (why == "none") {
      LogPrint("続きの記録 %s がないため, 続きから読み込めません. 何も書き込みません.\n", options.journalPath.c_str());
    } else {
      LogPrint("続きの記録 %s が読めないため, 続きから読み込めません. 何も書き込みません.\n", options.journalPath.c_str());
    }
    return false;
  }
  if (!JournalFits(journal, s, file) || !LabelForResume(journal, label)) return false;
  options.resume = &journal;
  return ReceiveDisk(link, s.drive - 1, journal.mediaCode, file, options);
}

bool SendDiskForJob(PeerLink& link, const JobSettings& s, FileIO& file, WritebackOptions options) {
  options.fromTrack = s.fromTrack;
  options.lineRetries = s.lineRetries;
  options.reconnectPauseMillis = s.reconnectPauseMillis;
  return SendDisk(link, s.drive - 1, file, options);
}

bool HasResumableDisk(const std::string& imageFile) {
  if (!PathExists(JournalPathFor(imageFile))) return false;
  FileIO file;
  if (!file.Open(imageFile, FileIO::ReadOnly)) return false;
  return ListDisks(file).end == ChainEnd::Unfinished;
}

}  // namespace rz
