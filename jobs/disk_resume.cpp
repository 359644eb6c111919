#include "jobs/disk_resume.h"

#include <algorithm>
#include <vector>

#include "image/d88.h"
#include "image/file_io.h"
#include "image/media_codes.h"
#include "jobs/disk_reception.h"
#include "jobs/disk_writeback.h"
#include "jobs/job_files.h"
#include "jobs/log_bridge.h"
#include "jobs/resume_journal.h"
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
  const int tracks = (j.mediaCode % 2 == 1) ? kTracks2DD : kTracks2D;
  uint32_t crc = 0;
  const bool entriesInside = std::all_of(j.trackTable.begin(), j.trackTable.end(), [&](uint32_t e) {
    return e == 0 || (e >= static_cast<uint32_t>(kDiskHeaderSize) && e <= j.end);
  });
  if (j.diskOffset != file.baseOffset || j.tracksDone >= tracks || j.end < kDiskHeaderSize || !entriesInside ||
      !CrcOfStoredBytes(file, j.end, crc) || crc != j.crc) {
    why = "ディスクが記録の後で書き換えられています";
  } else if (MediaCodeOfMediaByte(DiskHeader::Unpack(raw).mediaType) != j.mediaCode ||
             (MediaCodeOf(s) >= 0 && MediaCodeOf(s) != j.mediaCode)) {
    why = "メディアの種類が違います";
  } else if (j.drive != s.drive - 1) {
    why = "ドライブが違います";
  }
  if (why == nullptr) return true;
  LogPrint("続きの記録が最後のディスクと合いません(%s). 何も書き込みません.\n", why);
  return false;
}

}  // namespace

bool ReceiveDiskForJob(PeerLink& link, const JobSettings& s, FileIO& file) {
  ReceptionOptions options;
  options.lineRetries = s.lineRetries;
  options.journalPath = JournalPathFor(s.imageFile);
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
  if (!JournalFits(journal, s, file)) return false;
  options.resume = &journal;
  return ReceiveDisk(link, s.drive - 1, journal.mediaCode, file, options);
}

bool SendDiskForJob(PeerLink& link, const JobSettings& s, FileIO& file, int* resumableFrom) {
  WritebackOptions options;
  options.resumableFrom = resumableFrom;
  options.fromTrack = s.fromTrack;
  options.lineRetries = s.lineRetries;
  return SendDisk(link, s.drive - 1, file, options);
}

bool HasResumableDisk(const std::string& imageFile) {
  if (!PathExists(JournalPathFor(imageFile))) return false;
  FileIO file;
  if (!file.Open(imageFile, FileIO::ReadOnly)) return false;
  return ListDisks(file).end == ChainEnd::Unfinished;
}

}  // namespace rz
