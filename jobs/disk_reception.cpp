// SPDX-License-Identifier: MIT
// Reading a floppy of the PC-8801, track by track, into a new disk of a D88 file.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "jobs/disk_reception.h"

#include "image/d88.h"
#include "image/d88_tracks.h"
#include "image/file_io.h"
#include "image/media_codes.h"
#include "image/sector_status.h"
#include "image/sjis.h"
#include "jobs/job_files.h"
#include "jobs/line_recovery.h"
#include "log/log_bridge.h"
#include "jobs/no_disk_prompt.h"
#include "jobs/resume_journal.h"
#include "jobs/sector_descriptors.h"
#include "jobs/stop_note.h"
#include "jobs/track_events.h"
#include "jobs/track_merge.h"
#include "jobs/track_rereads.h"
#include "link/commands.h"
#include "link/peer_link.h"
#include "log/text_language.h"

namespace rz {

namespace {

// Name of a disk that is still being received; the runner replaces it afterwards.
constexpr char kProvisionalName[] = "made by pelko2";

// Controller status bits (uPD765 layout).
bool AbnormalEnd(uint8_t st0) { return (st0 & 0xC0) == 0x40; }
constexpr uint8_t kSt1Crc = 0x20;
constexpr uint8_t kSt2DataCrc = 0x20;
constexpr uint8_t kSt2Deleted = 0x40;
constexpr uint8_t kSt2NoAddressMark = 0x01;

// The line for a failed write or seek, with the system's reason when it gave one.
void LogWriteFailure(int err) {
  if (err != 0) {
    LogPrint("ファイルに書き込めません. %s\n", SystemReason(err).c_str());
  } else {
    LogPrint("ファイルに書き込めません.\n");
  }
}

bool WriteAll(FileIO& file, const void* data, int n) {
  errno = 0;
  if (file.Write(data, n) == n) return true;
  LogWriteFailure(errno);
  return false;
}

// Writes the disk header at the disk's start.
bool WriteHeader(FileIO& file, const uint8_t* bytes) {
  errno = 0;
  if (!file.Seek(0, 0)) {
    LogWriteFailure(errno);
    return false;
  }
  return WriteAll(file, bytes, kDiskHeaderSize);
}

struct SectorRecord {
  D88Sector sector;       // its data not yet taken from the reply
  uint16_t dataSize = 0;  // the bytes of the reply it keeps
  const char* errorWord = nullptr;  // the verbose line's " err:" note
  bool cutShort = false;  // the reply ended inside the sector's data
};

SectorRecord MakeSectorRecord(const SectorDescriptor& d) {
  SectorRecord rec;
  D88Sector& h = rec.sector;
  h.c = d.c;
  h.h = d.h;
  h.r = d.r;
  h.n = d.n;
  h.density = FlipDensityBit(d.density);
  h.deleted = (d.st2 & kSt2Deleted) ? kDeletedMark : 0x00;
  h.status = kStatusOk;
  rec.dataSize = d.length;
  if (AbnormalEnd(d.st0)) {
    const bool idOrDataCrc = (d.st1 & kSt1Crc) != 0;
    if (idOrDataCrc && (d.st2 & kSt2DataCrc)) {
      h.status = kStatusDataCrc;  // the data is kept as read
      rec.errorWord = SectorStatusOf(kStatusDataCrc).logName;
    } else if (idOrDataCrc) {
      h.status = kStatusIdCrc;
      rec.dataSize = 0;
      rec.errorWord = SectorStatusOf(kStatusIdCrc).logName;
    } else if (d.st2 & kSt2NoAddressMark) {
      h.status = kStatusNoAddressMark;
      rec.dataSize = 0;
      rec.errorWord = SectorStatusOf(kStatusNoAddressMark).logName;
    }
  }
  return rec;
}

// A track whose data does not fit one reply reaches us cut at the reply's end: the
// sectors whose data runs up to that end with fewer bytes than their size code holds
// were cut short. They are marked as data CRC errors: their ID was read, their data
// field was found, but the bytes kept are not the sector's whole data, and 0xB0 is
// the status that keeps data while saying it is not to be trusted.
void MarkSectorsCutShort(std::vector<SectorRecord>& records, const std::vector<SectorDescriptor>& sectors,
                         int dataArea, int received) {
  if (received < kMaxPayload) return;  // a reply that is not full was not cut
  for (size_t k = 0; k < records.size(); ++k) {
    D88Sector& h = records[k].sector;
    const int size = records[k].dataSize;
    if (h.status == kStatusIdCrc || h.status == kStatusNoAddressMark) continue;  // no data expected
    if (dataArea + sectors[k].offset + size < received || size >= SectorSizeOfN(h.n)) continue;
    h.status = kStatusDataCrc;
    records[k].errorWord = "CUT SHORT";
    records[k].cutShort = true;
  }
}

}  // namespace

// Fetches track t and decodes its sector records. Nothing is read outside the bytes
// that actually arrived: a reply whose descriptors point beyond them is refused
// before anything is kept.
TrackResult ReadTrack(PeerLink& link, int t, bool more, std::vector<uint8_t>& reply,
                      std::vector<ReceivedSector>& out) {
  out.clear();
  LogPrint("Track %3d:", t);
  const uint8_t fast = link.fastReceive ? 1 : 0;
  uint8_t command[3];
  if (more) {
    command[0] = CMD_READ_TRACK_STEP;
    command[1] = static_cast<uint8_t>(t + 1);
    command[2] = fast;
  } else {
    command[0] = CMD_READ_TRACK;
    command[1] = fast;
    command[2] = fast;
  }
  if (link.SendPacket(command, 3, true, false) != 0) return TrackResult::Failed;
  link.lastReceivedLength = 0;
  if (link.ReceivePacket(reply.data(), kTrackReplySize, link.fastReceive) != 0) return TrackResult::Failed;
  const int received = std::clamp(link.lastReceivedLength, 0, kTrackReplySize);

  if (received < 1) {
    LogPrint(" トラックデータが不正です.\n");
    return TrackResult::Failed;
  }
  const int n = reply[0];
  if (n == 0) {
    LogPrint(" unformatted.\n");
    return TrackResult::Unformatted;
  }
  const int dataArea = 1 + kDescriptorSize * n;
  if (dataArea > received) {
    LogPrint(" トラックデータが不正です.\n");
    return TrackResult::Failed;
  }
  DecodeSectorDescriptors(reply.data() + 1, n, t);

  std::vector<SectorDescriptor> sectors(static_cast<size_t>(n));
  std::vector<SectorRecord> records(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<size_t>(i);
    sectors[k] = UnpackDescriptor(reply.data() + 1 + kDescriptorSize * i);
    records[k] = MakeSectorRecord(sectors[k]);
    const int size = records[k].dataSize;
    if (size > 0 && dataArea + sectors[k].offset + size > received) {
      LogPrint(" トラックデータが不正です.\n");
      return TrackResult::Failed;
    }
  }

  MarkSectorsCutShort(records, sectors, dataArea, received);

  LogPrint(" %2d sectors.\n", n);
  for (const SectorRecord& rec : records) {
    if (!rec.cutShort) continue;
    LogPrint("セクタ %.2x のデータが返信に収まらず %d / %d バイトで切れています. データ CRC エラーとして記録します.\n",
             rec.sector.r, rec.dataSize, SectorSizeOfN(rec.sector.n));
  }
  out.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<size_t>(i);
    const SectorDescriptor& d = sectors[k];
    const SectorRecord& rec = records[k];
    if (verboseOn) {
      LogPrint("%s %.2x %.2x %.2x %.2x  %.2x %.4x %.4x", d.density ? "MFM" : "FM", d.c, d.h, d.r, d.n,
               d.st0, d.offset, d.length);
      if (rec.errorWord) LogPrint("%s", (std::string(" err:") + rec.errorWord).c_str());
      LogPrint("\n");
    }
    out[k] = rec.sector;
    const uint8_t* from = reply.data() + dataArea + d.offset;
    out[k].data.assign(from, from + rec.dataSize);
  }
  if (verboseOn) LogPrint("\n");
  return TrackResult::Read;
}

TrackFact FactOfReceivedTrack(int t, const std::vector<ReceivedSector>& sectors) {
  TrackFact fact;
  fact.track = t;
  for (const ReceivedSector& s : sectors) fact.sectors.push_back(FactOfSector(s));
  fact.state = ClassifyTrack(fact.sectors);
  return fact;
}

namespace {

// Appends the track's records at the file's current position.
bool AppendTrack(FileIO& file, const std::vector<ReceivedSector>& sectors) {
  const std::vector<uint8_t> records = PackTrackRecords(sectors);
  return records.empty() || WriteAll(file, records.data(), static_cast<int>(records.size()));
}

}  // namespace

bool RequestMediaForReading(PeerLink& link, int drive, ReadingCounts* counts) {
  // Media request, repeated while the drive is empty and the user wants to go on.
  int& mediaCode = link.mediaCode;
  NoDiskPrompt prompt(drive);
  ReadingCounts unused;
  ReadingCounts& count = counts ? *counts : unused;
  count.noDiskReplies = 0;
  count.mediaDeclined = false;
  for (;;) {
    const uint8_t request[3] = {CMD_MEDIA, static_cast<uint8_t>(drive),
                                static_cast<uint8_t>((mediaCode >= 0 && mediaCode <= 3) ? mediaCode : kMediaAny)};
    if (link.SendPacket(request, 3, true, false) != 0) return false;
    uint8_t found = 0;
    if (link.ReceivePacket(&found, 1, false) != 0) return false;
    mediaCode = found;
    if (verboseOn) LogPrint("media = %d\n", mediaCode);
    if (mediaCode <= 3) return true;
    if (mediaCode == kMediaReplyUnknown) {
      LogPrint("ディスクの種類が特定できません.\n");
      return false;
    }
    if (mediaCode != kMediaReplyNoDisk) {
      LogPrint("ディスク操作に関するエラーが生じました.\n");
      return false;
    }
    ++count.noDiskReplies;
    if (prompt.Ask(TrFormat("PC88 のドライブ %d にディスクを入れてキーを押してください.\n", drive + 1)) !=
        Answer::Ok) {
      count.mediaDeclined = true;
      return false;
    }
  }
}

bool StartTrackReading(PeerLink& link, int first) {
  const uint8_t start[2] = {CMD_READ_START, static_cast<uint8_t>(first)};
  if (link.SendPacket(start, 2, true, false) != 0) return false;
  uint8_t startReply = 0;
  return link.ReceivePacket(&startReply, 1, false) == 0;
}

bool ReceiveDiskImage(PeerLink& link, int drive, int type, FileIO& file) {
  return ReceiveDisk(link, drive, type, file, ReceptionOptions{});
}

namespace {

// What a reception keeps beside the image so that a later one can continue it. A
// journal that cannot be written does not stop the reading: it is said once.
class JournalKeeper {
 public:
  JournalKeeper(const std::string& path, ResumeJournal start) : path_(path), journal_(std::move(start)) {}
  void TrackDone(uint32_t entry, uint8_t reads, int64_t end, uint32_t crc) {
    journal_.trackTable.push_back(entry);
    journal_.trackReads.push_back(reads);
    journal_.tracksDone = static_cast<int>(journal_.trackTable.size());
    journal_.end = end;
    journal_.crc = crc;
    Save();
  }
  void Save() {
    if (path_.empty() || failed_) return;
    if (!WriteJournal(path_, journal_)) {
      failed_ = true;
      LogPrint("続きの記録 %s を書けません. このディスクは中断すると続きから読み込めません.\n", path_.c_str());
    }
  }
  void Done() {
    if (!path_.empty()) RemoveJournal(path_);
  }

 private:
  std::string path_;
  ResumeJournal journal_;
  bool failed_ = false;
};

uint32_t CrcOfTrack(uint32_t crc, const std::vector<ReceivedSector>& sectors) {
  const std::vector<uint8_t> records = PackTrackRecords(sectors);
  return records.empty() ? crc : Crc32Update(crc, records.data(), records.size());
}

}  // namespace

bool ReceiveDisk(PeerLink& link, int drive, int type, FileIO& file, const ReceptionOptions& options) {
  const ResumeJournal* resume = options.resume;
  ReadingCounts unused;
  ReadingCounts& counts = options.counts ? *options.counts : unused;
  int& mediaCode = link.mediaCode;
  mediaCode = resume ? resume->mediaCode : type;
  if (link.clientInfo.hdDrives == 0) {
    if (mediaCode == kMedia2DD || mediaCode == kMedia2HD) {
      LogPrint("この 88 は 2D 専用機です.\n");
      return false;
    }
    mediaCode = kMedia2D;
  }

  // The start of the read gets past a failing line as each track does.
  LineRecovery recovery(link, drive, options.lineRetries, false, options.reconnectPauseMillis);
  if (!RequestMediaForReading(link, drive, &counts) &&
      (counts.mediaDeclined ||
       !recovery.Recover(kBeforeMedia, [&](bool) { return RequestMediaForReading(link, drive, &counts); }))) {
    LogStoppedAfterTrack(-1, false);
    recovery.LogTally();
    return false;
  }
  recovery.TrackDone();
  if (resume && mediaCode != resume->mediaCode) {
    LogPrint("ドライブ %d のディスク (%s) は続きを読むディスク (%s) と種類が違います. 何も書き込みません.\n", drive + 1,
             MediaName(mediaCode), MediaName(resume->mediaCode));
    return false;
  }
  LogPrint("ディスクの種類は %s です.\n", MediaName(mediaCode));

  // Provisional header: the marker keeps the disk out of every walk until the last
  // track has arrived and the real size replaces it.
  DiskHeader header;
  std::copy(std::begin(kProvisionalName), std::end(kProvisionalName), header.name.begin());
  header.mediaType = MediaByteForCode(mediaCode);
  header.diskSize = kUnfinishedDiskMarker;
  uint8_t headerBytes[kDiskHeaderSize];
  header.Pack(headerBytes);

  const int tracks = TrackCountOfMedia(mediaCode);
  counts.trackReads.assign(static_cast<size_t>(tracks), 0);
  ResumeJournal progress;
  progress.diskOffset = file.baseOffset;
  progress.drive = drive;
  progress.mediaCode = mediaCode;
  progress.readRetries = options.readRetries;
  progress.hasLabel = true;
  progress.diskName = CutSjis(options.diskName, kDiskNameBytes);
  progress.protect = options.protect;
  int first = 0;
  uint32_t crc = 0;
  if (resume) {
    // The tracks on file stay as they are; what lies behind the last complete one
    // (a track cut short by the stop) is written over.
    first = resume->tracksDone;
    for (int t = 0; t < first; ++t) {
      const auto k = static_cast<size_t>(t);
      header.trackTable[k] = resume->trackTable[k];
      counts.trackReads[k] = resume->trackReads[k];
    }
    progress = *resume;
    crc = resume->crc;
    errno = 0;
    if (!file.Seek(resume->end, 0)) {
      LogWriteFailure(errno);
      return false;
    }
    LogPrint("トラック %d から続きを読み込みます.\n", first);
  } else {
    if (!WriteHeader(file, headerBytes)) return false;
    crc = Crc32Update(0, headerBytes, kDiskHeaderSize);
    progress.end = kDiskHeaderSize;
    progress.crc = crc;
  }
  JournalKeeper journal(options.journalPath, progress);
  journal.Save();

  if (!StartTrackReading(link, first) &&
      !recovery.Recover(first, [&](bool) { return StartTrackReading(link, first); })) {
    LogStoppedAfterTrack(first - 1, false);
    recovery.LogTally();
    return false;
  }
  recovery.TrackDone();

  ReportDiskStarted(tracks, false);
  std::vector<uint8_t> reply(kTrackReplySize);
  std::vector<ReceivedSector> sectors;
  RereadTally tally;
  for (int t = first; t < tracks; ++t) {
    const auto k = static_cast<size_t>(t);
    const bool more = t < tracks - 1;
    header.trackTable[k] = static_cast<uint32_t>(file.Tell());
    ReportTrackStarted(t);
    TrackResult r = TrackResult::Failed;
    int reads = 1;
    for (;;) {
      RereadTally trackTally;
      r = ReadTrack(link, t, more, reply, sectors);
      bool ok = r != TrackResult::Failed;
      if (ok && r == TrackResult::Read && options.readRetries > 0)
        ok = RereadTrack(link, t, more, options.readRetries, reply, sectors, trackTally, reads);
      if (ok) {
        tally.rereads += trackTally.rereads;
        tally.recovered += trackTally.recovered;
        break;
      }
      // The whole track is read again: the reads of it so far are dropped.
      reads = 1;
      if (!recovery.Recover(t, [&](bool) { return StartTrackReading(link, t); })) {
        LogStoppedAfterTrack(t - 1, true);
        recovery.LogTally();
        return false;
      }
    }
    recovery.TrackDone();
    counts.trackReads[k] = static_cast<uint8_t>(reads);
    tally.stillBad += CountBadSectors(sectors);
    if (!AppendTrack(file, sectors)) return false;
    if (r == TrackResult::Unformatted) header.trackTable[k] = 0;
    crc = CrcOfTrack(crc, sectors);
    journal.TrackDone(header.trackTable[k], static_cast<uint8_t>(reads), file.Tell(), crc);
    ReportTrackFinished(FactOfReceivedTrack(t, sectors));
  }

  const int64_t size = file.Tell();
  header.diskSize = static_cast<uint32_t>(size);
  header.Pack(headerBytes);
  if (!WriteHeader(file, headerBytes)) return false;
  // Whatever lay behind the new disk belonged to an unfinished one that it replaced;
  // left there, a later walk would read it as the next disk.
  errno = 0;
  if (!file.Seek(size, 0) || !file.Truncate()) {
    LogWriteFailure(errno);
    return false;
  }
  journal.Done();

  if (options.readRetries > 0) LogRereadTally(tally);
  recovery.LogTally();
  const uint8_t end[1] = {CMD_END};
  link.SendPacket(end, 1, true, false);
  return true;
}

}  // namespace rz
