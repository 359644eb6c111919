// SPDX-License-Identifier: MIT
// Jobs of several floppies. Between two floppies the client has ended its work with
// CMD_END and is greeted anew, so every disk is an ordinary reception or write-back.
#include "jobs/disk_batch.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <chrono>
#include <memory>
#include <vector>

#include "image/d88.h"
#include "image/d88_tracks.h"
#include "image/decimal_number.h"
#include "image/file_io.h"
#include "image/media_codes.h"
#include "image/sjis.h"
#include "jobs/batch_summary.h"
#include "jobs/disk_locate.h"
#include "jobs/disk_reception.h"
#include "jobs/disk_resume.h"
#include "jobs/disk_verify.h"
#include "jobs/disk_writeback.h"
#include "jobs/job_files.h"
#include "log/log_bridge.h"
#include "link/peer_link.h"

namespace rz {

namespace {

using Clock = std::chrono::steady_clock;

int SecondsSince(Clock::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count());
}

bool EndsWithD88(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string tail = name.substr(name.size() - 4);
  return tail[0] == '.' && (tail[1] == 'D' || tail[1] == 'd') && tail[2] == '8' && tail[3] == '8';
}

// The line failed or the user stopped: nothing more can be asked of the client.
bool LineGone() { return StopRequested() || LastLinkFailure() != 0; }

// A new conversation with the client for the next floppy.
bool GreetAgain(PeerLink& link) {
  const int code = link.Reconnect();
  if (code == 0) return true;
  link.LogConnectFailure(code);
  return false;
}

// After a floppy that was refused (not read or not written, the line still working):
// whether to go on with the next one.
bool GoOnAfterRefusal() {
  LogPrint("次のディスクに進みますか?\n");
  return AskUser() == Answer::Ok;
}

enum class NextFloppy { Read, End, Failed };

// With answers given in advance nobody changes floppies: a floppy that is in the
// drive at once is the one just read. The next one counts only when the drive was
// empty first (a changer puts it in after a while), and a drive that stays empty
// ends the batch through the no-disk prompt's own limit.
NextFloppy CheckChangedFloppy(PeerLink& link, int drive, int type) {
  link.mediaCode = link.clientInfo.hdDrives == 0 ? kMedia2D : type;
  ReadingCounts counts;
  if (!RequestMediaForReading(link, drive, &counts)) {
    if (counts.mediaDeclined && !LineGone()) return NextFloppy::End;
    return NextFloppy::Failed;
  }
  if (counts.noDiskReplies > 0) return NextFloppy::Read;
  LogPrint("PC88 のドライブ %d のディスクが入れ替えられていないため連続読み込みを終了します (自動の応答ではディスクを入れ替えられません).\n",
           drive + 1);
  return NextFloppy::End;
}

// Opens the file of the next disk and places it at the append position; `number`
// gets the disk's place in the file.
bool OpenForAppend(const std::string& path, std::unique_ptr<FileIO>& file, int& number) {
  if (!file) {
    file = std::make_unique<FileIO>();
    if (!OpenForReception(path, *file)) {
      file.reset();
      return false;
    }
  }
  int passed = 0;
  if (!PlaceAtAppendPosition(*file, &passed)) return false;
  number = passed + 1;
  return true;
}

}  // namespace

std::string ExpandDiskName(const std::string& nameTemplate, int n) {
  char number[16];
  std::snprintf(number, sizeof number, "%02d", n);
  std::string out;
  for (size_t i = 0; i < nameTemplate.size();) {
    const auto byte = static_cast<uint8_t>(nameTemplate[i]);
    // A double-byte character is copied whole: its second byte may be a "{".
    if (((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) && i + 1 < nameTemplate.size()) {
      out += nameTemplate.substr(i, 2);
      i += 2;
    } else if (nameTemplate.compare(i, 3, "{n}") == 0) {
      out += number;
      i += 3;
    } else {
      out += nameTemplate[i++];
    }
  }
  return out;
}

std::string SplitFileName(const std::string& imageFile, int n) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "-%02d", n);
  if (!EndsWithD88(imageFile)) return imageFile + suffix;
  const size_t dot = imageFile.size() - 4;
  return imageFile.substr(0, dot) + suffix + imageFile.substr(dot);
}

bool ParseDiskRange(const std::string& field, int& first, int& last) {
  const size_t dash = field.find('-', 1);
  if (dash == std::string::npos) {
    if (!ParseInt(field, first)) return false;
    last = first;
    return first >= 1;
  }
  if (!ParseInt(field.substr(0, dash), first) || !ParseInt(field.substr(dash + 1), last)) return false;
  return first >= 1 && last >= first;
}

bool IsDiskRange(const std::string& field) {
  size_t start = field.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  if (field[start] == '+' || field[start] == '-') ++start;
  const size_t digitsEnd = field.find_first_not_of("0123456789", start);
  return digitsEnd != std::string::npos && digitsEnd > start && field[digitsEnd] == '-';
}

bool CheckBatchBeforeConnecting(const JobSettings& s) {
  // A batch starts with a new disk; a set is written whole.
  if (s.mode == kModeReceiveDisk && s.batch && s.resume) {
    LogPrint("続きから読み込む と 連続読み込み は同時には使えません.\n");
    return false;
  }
  if (s.mode == kModeSendDisk && IsDiskRange(s.diskField) && s.fromTrack > 0) {
    LogPrint("途中のトラックからの書き戻しは 1 枚ずつしかできません.\n");
    return false;
  }
  if (s.mode == kModeReceiveDisk && s.batch && s.split) {
    const std::string first = SplitFileName(s.imageFile, 1);
    if (PathExists(first)) {
      LogPrint("%s は既にあります. 上書きしないため読み込みを始めません.\n", first.c_str());
      return false;
    }
    return CheckImagePath(first);
  }
  if (s.mode != kModeSendDisk || !IsDiskRange(s.diskField)) return true;
  int first = 0, last = 0;
  if (!ParseDiskRange(s.diskField, first, last)) {
    LogPrint("ディスクの範囲 %s が正しくありません (1-3 のように小さい番号から書きます).\n", s.diskField.c_str());
    return false;
  }
  FileIO file;
  if (!OpenForReadingOrLog(file, s.imageFile)) {
    return false;
  }
  // Every disk is read whole now, so that a set is not left half written because of
  // a damage found at its third disk.
  for (int k = first; k <= last; ++k) {
    ChainEnd howEnded = ChainEnd::EndOfFile;
    if (!LocateDisk(file, k, &howEnded)) {
      if (howEnded == ChainEnd::Unfinished) {
        LogPrint("ディスク %d は読み込みが終わっていないため書き戻しできません.\n", k);
      } else {
        LogPrint("指定されたディスクがありません. (ディスク %d)\n", k);
      }
      return false;
    }
    DiskTracks disk;
    std::string error;
    if (!ReadDiskTracks(file, disk, error)) {
      LogPrint("ディスク %d が壊れているため書き戻しできません. %s\n", k, error.c_str());
      return false;
    }
  }
  return true;
}

bool ReceiveDiskBatch(const JobSettings& s, PeerLink& link) {
  const int drive = s.drive - 1;
  const std::string nameTemplate = s.diskNameSjis.empty() ? Utf8ToSjis(s.diskField) : s.diskNameSjis;
  std::vector<BatchRow> rows;
  bool allDone = true;
  std::unique_ptr<FileIO> file;  // the one file of a batch that is not split
  const bool created = !PathExists(s.imageFile);
  int n = 1;          // the number of the disk to come
  bool ask = false;   // the prompt for the next floppy goes first
  for (;;) {
    // A file of a split batch that is already there is not asked a floppy for.
    const std::string path = s.split ? SplitFileName(s.imageFile, n) : s.imageFile;
    if (s.split && PathExists(path)) {
      LogPrint("%s は既にあります. 上書きしないため読み込みを終えます.\n", path.c_str());
      allDone = false;
      break;
    }
    if (ask) {
      LogPrint("PC88 のドライブ %d に %d 枚目のディスクを入れてキーを押してください.\n", drive + 1, n);
      if (AskUser() != Answer::Ok) break;
      if (!GreetAgain(link)) {
        allDone = false;
        break;
      }
      if (AnswersAutomatically()) {
        const NextFloppy next = CheckChangedFloppy(link, drive, MediaCodeOf(s));
        if (next == NextFloppy::End) break;
        if (next == NextFloppy::Failed) {
          allDone = false;
          break;
        }
      }
    }
    ask = true;
    const bool madeHere = s.split || created;
    int numberInFile = 0;
    if (!OpenForAppend(path, file, numberInFile)) {
      allDone = false;
      break;
    }
    LogPrint("%d 枚目のディスクを読み込みます.\n", n);
    const Clock::time_point start = Clock::now();
    // Each disk of the batch as a job of its own would read it: the line retries, and
    // a journal that lets an interrupted disk be resumed.
    JobSettings one = s;
    one.imageFile = path;
    one.resume = false;
    DiskLabel label{ExpandDiskName(nameTemplate, n), s.protect};
    ReadingCounts counts;
    bool ok = ReceiveDiskForJob(link, one, *file, label, &counts);
    const bool declined = !ok && counts.mediaDeclined && !LineGone();
    if (ok && !WriteDiskLabelBytes(*file, label.name, label.protect)) {
      LogPrint("ファイルに書き込めません.\n");
      ok = false;
    }
    DiskTracks disk;
    std::string error;
    if (ok && !ReadDiskTracks(*file, disk, error)) {
      LogPrint("ディスクを読み返せません. %s\n", error.c_str());
      ok = false;
    }
    if (s.split || !ok) {
      file.reset();
      if (!ok && madeHere) RemoveIfEmpty(path);
    }
    if (ok) {
      rows.push_back(RowOfDisk(disk, n, numberInFile, counts.trackReads, SecondsSince(start), path));
      ++n;
      continue;
    }
    // Nobody put the next floppy in: the batch ends with the disks it has.
    if (declined && n > 1) break;
    allDone = false;
    if (LineGone() || declined) break;
    // The floppy was refused (its type not found, a disk error): another may be put in.
    EndOpenLine();
    LogPrint("%d 枚目のディスクは読み込めませんでした.\n", n);
  }
  file.reset();
  EndOpenLine();
  LogPrint("連続読み込みを終了します (%d 枚).\n", static_cast<int>(rows.size()));
  if (!rows.empty()) LogBatchSummary(rows, s.readRetries > 0);
  const bool complete = allDone && !rows.empty();
  if (!s.reportFile.empty() && !WriteBatchReport(s.reportFile, "read", rows, s.readRetries > 0, complete))
    return false;
  return complete;
}

bool SendDiskSet(const JobSettings& s, PeerLink& link) {
  const int drive = s.drive - 1;
  int first = 0, last = 0;
  if (!ParseDiskRange(s.diskField, first, last)) return false;  // refused before connecting
  auto file = std::make_unique<FileIO>();
  if (!OpenForReadingOrLog(*file, s.imageFile)) {
    return false;
  }
  std::vector<BatchRow> rows;
  bool allDone = true;
  for (int k = first; k <= last; ++k) {
    if (k > first && !GreetAgain(link)) {
      allDone = false;
      break;
    }
    LogPrint("ディスク %d (%d / %d 枚目) を書き戻します.\n", k, k - first + 1, last - first + 1);
    DiskTracks disk;
    std::string error;
    if (!LocateDisk(*file, k) || !ReadDiskTracks(*file, disk, error) || !LocateDisk(*file, k)) {
      LogPrint("指定されたディスクがありません. (ディスク %d)\n", k);
      allDone = false;
      break;
    }
    const Clock::time_point start = Clock::now();
    JobSettings one = s;
    one.fromTrack = 0;
    WritebackOptions options;
    // With answers given in advance the next disk waits for a floppy changed by a
    // changer; a person answering OK has changed it.
    options.newFloppyOnly = k > first && AnswersAutomatically();
    bool sameFloppy = false;
    options.floppyNotChanged = &sameFloppy;
    bool ok = SendDiskForJob(link, one, *file, options);
    if (ok && s.verify) ok = VerifyWrittenDisk(link, drive, *file);
    if (ok) {
      rows.push_back(RowOfDisk(disk, k, k, {}, SecondsSince(start), s.imageFile));
      continue;
    }
    allDone = false;
    if (LineGone() || sameFloppy) break;
    EndOpenLine();
    LogPrint("ディスク %d は書き戻せませんでした.\n", k);
    if (k == last || !GoOnAfterRefusal()) break;
  }
  file.reset();
  EndOpenLine();
  LogPrint("書き戻しを終了します (%d / %d 枚).\n", static_cast<int>(rows.size()), last - first + 1);
  if (!rows.empty()) LogBatchSummary(rows, false);
  if (!s.reportFile.empty() && !WriteBatchReport(s.reportFile, "write", rows, false, allDone)) return false;
  return allDone;
}

}  // namespace rz
