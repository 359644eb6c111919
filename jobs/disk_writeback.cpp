// SPDX-License-Identifier: MIT
// Writing one disk of a D88 file back to a floppy in the PC-8801's drive, track by
// track: each track is formatted anew from its payload and its sectors written.
#include "jobs/disk_writeback.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image/d88.h"
#include "image/d88_check.h"
#include "image/d88_sector.h"
#include "image/file_io.h"
#include "image/media_codes.h"
#include "image/sector_status.h"
#include "image/sjis.h"
#include "image/track_set.h"
#include "jobs/line_recovery.h"
#include "log/log_bridge.h"
#include "jobs/no_disk_prompt.h"
#include "jobs/stop_note.h"
#include "jobs/track_events.h"
#include "link/commands.h"
#include "link/peer_link.h"
#include "log/text_language.h"

namespace rz {

namespace {

std::string DiskNameForLog(const DiskHeader& header) {
  return EscapeControls(SjisToUtf8(DiskNameBytes(header.name.data())));
}

// What the map shows of a track being written: the image's sectors as sent.
TrackFact FactOfImageTrack(int t, const TrackSector* table, int count) {
  TrackFact fact;
  fact.track = t;
  for (int i = 0; i < count; ++i) {
    const TrackSector& s = table[i];
    SectorFact f;
    f.c = s.c;
    f.h = s.h;
    f.r = s.r;
    f.n = s.n;
    f.status = s.status;
    f.deleted = HoldsDeletedData(s.deleted, s.status);
    f.fm = (s.density & kLineDensityMfm) == 0;
    f.dataSize = static_cast<uint16_t>(s.length);
    fact.sectors.push_back(f);
  }
  fact.state = ClassifyTrack(fact.sectors);
  return fact;
}

std::string InsertPrompt(int drive) {
  return TrFormat("PC88 のドライブ %d に新しいディスクを入れてキーを押してください.\n", drive + 1);
}

static_assert(kMostSectorsWritten == kMaxTrackSectors && kMostTrackDataWritten == kTrackDataSize,
              "the disk check must know what a track write holds");

// Why a disk cannot be written back, as a line of the log.
std::string FaultText(const DiskProblem& p) {
  switch (p.fault) {
    case DiskFault::HeaderCut: return Translate("ヘッダが途中で切れています");
    case DiskFault::Unfinished: return Translate("受信が終わっていないディスクです");
    case DiskFault::SizeNotPossible: return TrFormat("ディスクのサイズ %u はありえない値です", p.value);
    case DiskFault::FileEndsInsideDisk: return Translate("ファイルがディスクの途中で終わっています");
    case DiskFault::TrackInHeader: return TrFormat("トラック %d の位置がヘッダの中を指しています", p.track);
    case DiskFault::TrackOutsideDisk: return TrFormat("トラック %d の位置がディスクの外を指しています", p.track);
    case DiskFault::SectorCountNotPossible:
      return TrFormat("トラック %d のセクタ数 %u はありえない値です", p.track, p.value);
    case DiskFault::RecordPastDiskEnd:
      return TrFormat("トラック %d のセクタがディスクの終わりを越えています", p.track);
    case DiskFault::RunsIntoNextTrack:
      return TrFormat("トラック %d のセクタが次のトラックに重なっています", p.track);
  }
  return "";
}

// A damaged disk is refused as a whole, before the floppy is touched: a track
// written from the wrong bytes, or left out, would destroy what the floppy held.
void LogDamage(const DiskCheck& check) {
  constexpr size_t kMostReasons = 5;
  const auto withTrack = std::find_if(check.faults.begin(), check.faults.end(),
                                      [](const DiskProblem& p) { return p.track >= 0; });
  if (withTrack != check.faults.end()) {
    LogPrint("ディスクイメージが壊れています(トラック %d).\n", withTrack->track);
  } else {
    LogPrint("ディスクイメージが壊れています.\n");
  }
  // What concerns the disk as a whole first, then the tracks in order.
  std::vector<DiskProblem> reasons = check.faults;
  std::stable_partition(reasons.begin(), reasons.end(), [](const DiskProblem& p) { return p.track < 0; });
  for (size_t i = 0; i < reasons.size() && i < kMostReasons; ++i) {
    LogPrint("  %s.\n", FaultText(reasons[i]).c_str());
  }
  if (check.faults.size() > kMostReasons) LogPrint("  (ほかに %d 件).\n", static_cast<int>(check.faults.size() - kMostReasons));
}

// Tracks that go to the floppy otherwise than stored are named before anything is sent.
void LogNotAsStored(const DiskCheck& check) {
  // Each line names one track or several, which the English text tells apart.
  const auto& beyond = check.beyondMedia;
  if (!beyond.empty())
    LogPrint("%s", TrFormatCount(beyond.size(), "トラック %s はメディアのトラック数 (%d) を越えるため書き込みません.\n",
                                 TrackSet(beyond).RangesText().c_str(), check.trackCount)
                       .c_str());
  const auto& disagree = check.countsDisagree;
  if (!disagree.empty())
    LogPrint("%s", TrFormatCount(disagree.size(),
                                 "トラック %s はセクタ数が食い違っているため, 先頭のセクタが示す数だけ書き込みます.\n",
                                 TrackSet(disagree).RangesText().c_str())
                       .c_str());
  const auto& many = check.tooManySectors;
  if (!many.empty())
    LogPrint("%s", TrFormatCount(many.size(), "トラック %s はセクタが %d を越えるため, 先頭の %d セクタだけ書き込みます.\n",
                                 TrackSet(many).RangesText().c_str(), kMaxTrackSectors, kMaxTrackSectors)
                       .c_str());
  const auto& cut = check.dataCut;
  if (!cut.empty())
    LogPrint("%s", TrFormatCount(cut.size(), "トラック %s はデータが %d バイトを越えるため, 越えた分は書き込みません.\n",
                                 TrackSet(cut).RangesText().c_str(), kTrackDataSize)
                       .c_str());
}

}  // namespace

namespace {

// The most bytes the records a track write takes can span: 64 records of the
// largest size field.
constexpr uint64_t kMostTrackSpan = uint64_t{kMaxTrackSectors} * (kSectorHeaderSize + 0xFFFF);

// Up to `most` bytes of the file from disk-relative `from`, fewer where the file
// ends; false when nothing can be read there.
bool ReadSpan(FileIO& file, uint64_t from, uint64_t most, std::vector<uint8_t>& out) {
  out.clear();
  if (!file.Seek(static_cast<int64_t>(from), 0)) return false;
  std::vector<uint8_t> chunk(1 << 16);
  while (out.size() < most) {
    const int want = static_cast<int>(std::min<uint64_t>(chunk.size(), most - out.size()));
    const int got = file.Read(chunk.data(), want);
    if (got <= 0) break;
    out.insert(out.end(), chunk.begin(), chunk.begin() + got);
  }
  return true;
}

// The disk's bytes as far as a write-back reads them: up to its size field when
// that is one a disk can have, else as far as its tracks can reach.
bool ReadDiskForWriting(FileIO& file, uint32_t size, std::vector<uint8_t>& out) {
  const bool possible = size >= static_cast<uint32_t>(kDiskHeaderSize) && size <= kLargestDiskSize;
  return ReadSpan(file, 0, possible ? size : kLargestDiskSize + kMostTrackSpan, out);
}

}  // namespace

int TrackSectorsOf(const uint8_t* disk, size_t length, uint32_t entry, TrackSector* table, uint8_t* data,
                   uint32_t* recordsEnd) {
  const auto end = static_cast<uint32_t>(std::min<size_t>(length, UINT32_MAX));
  if (uint64_t{entry} + kSectorHeaderSize > end) return -1;
  // A first record of zero bytes holds no sector: the track is unformatted.
  if (AnnouncesNoSector(disk + entry)) {
    if (recordsEnd) *recordsEnd = entry;
    return 0;
  }
  // The first record's count is the track's, as the disk check takes it: records
  // that disagree with it cannot lead the reading past what was checked. At least
  // one record is read; a track that announces more than the table holds is
  // written with its first 64 sectors.
  const int announced = SectorHeader::Unpack(disk + entry).sectorCount;
  const int count = std::clamp(announced, 1, kMaxTrackSectors);
  const TrackRecords walked = WalkRecords(disk, end, entry, count, end, false);
  if (walked.walk != TrackWalk::Records) return -1;
  int room = kTrackDataSize;
  uint8_t* cursor = data;
  for (int i = 0; i < count; ++i) {
    const RecordPlace& record = walked.records[static_cast<size_t>(i)];
    const SectorHeader& h = record.header;
    const int take = std::min<int>(h.dataSize, room);
    std::copy(disk + record.at + kSectorHeaderSize, disk + record.at + kSectorHeaderSize + take, cursor);
    TrackSector& s = table[i];
    s.c = h.c;
    s.h = h.h;
    s.r = h.r;
    s.n = h.n;
    // Only the density bit is kept: the records' first bytes OR this flag in, and any
    // other bit of a stray density byte would change their kind (the low two bits)
    // or mark a sector deleted (0x80).
    s.density = static_cast<uint8_t>(FlipDensityBit(h.density) & kLineDensityMfm);
    s.status = h.status;
    s.deleted = h.deleted;
    s.data = cursor;
    s.length = take;
    cursor += take;
    room -= take;
  }
  if (recordsEnd) *recordsEnd = walked.recordsEnd;
  return count;
}

int ReadTrackSectors(FileIO& file, uint32_t entry, TrackSector* table, uint8_t* data) {
  std::vector<uint8_t> span;
  if (!ReadSpan(file, entry, kMostTrackSpan, span)) return -1;
  uint32_t after = 0;
  const int count = TrackSectorsOf(span.data(), span.size(), 0, table, data, &after);
  if (count >= 0 && !file.Seek(static_cast<int64_t>(entry) + after, 0)) return -1;
  return count;
}

namespace {

// FindUnfitTracks on the disk's bytes as ReadDiskForWriting read them.
bool UnfitTracksOf(const DiskHeader& header, const std::vector<uint8_t>& disk, std::vector<int>& unfit,
                   int& badTrack) {
  unfit.clear();
  const int mediaCode = MediaCodeOfMediaByte(header.mediaType);
  const int tracks = TrackCountOfMedia(mediaCode);
  std::vector<TrackSector> table(kMaxTrackSectors);
  std::vector<uint8_t> data(kTrackDataSize, 0);
  for (int t = 0; t < tracks; ++t) {
    const uint32_t entry = header.trackTable[static_cast<size_t>(t)];
    if (entry == 0) continue;
    const int count = TrackSectorsOf(disk.data(), disk.size(), entry, table.data(), data.data());
    if (count < 0) {
      badTrack = t;
      return false;
    }
    if (!TrackFits(table.data(), count, mediaCode)) unfit.push_back(t);
  }
  return true;
}

}  // namespace

bool FindUnfitTracks(FileIO& file, std::vector<int>& unfit, int& badTrack) {
  unfit.clear();
  uint8_t rawHeader[kDiskHeaderSize] = {};
  if (!file.Seek(0, 0) || file.Read(rawHeader, kDiskHeaderSize) != kDiskHeaderSize) return false;
  NormalizeHeader(rawHeader);
  const DiskHeader header = DiskHeader::Unpack(rawHeader);
  std::vector<uint8_t> disk;
  if (!ReadDiskForWriting(file, header.diskSize, disk)) return false;
  return UnfitTracksOf(header, disk, unfit, badTrack);
}

bool SendDiskImage(PeerLink& link, int drive, FileIO& file) { return SendDisk(link, drive, file, WritebackOptions{}); }

namespace {

// The last line of a write-back that ended after some tracks were written: where to
// go on from.
void LogResumableFrom(int track, const WritebackOptions& options) {
  LogPrint("書き戻しはトラック %d から再開できます.\n", track);
  if (options.resumableFrom != nullptr) *options.resumableFrom = track;
}

// One track write: the command, its payload, the client's reply. `quick`: only the
// command's acknowledgement is waited for briefly, the track's writing takes its time.
bool WriteTrackOnLine(PeerLink& link, int t, const uint8_t* payload, int length, bool quick) {
  const uint8_t command[4] = {CMD_WRITE_TRACK, static_cast<uint8_t>(t), static_cast<uint8_t>(length & 0xFF),
                              static_cast<uint8_t>(length >> 8)};
  if (link.SendPacket(command, 4, true, false) != 0) return false;
  if (quick) link.port.SetReadTimeout(kConnectedReadConstant);
  uint8_t reply = 0;
  return link.SendCompressed(payload, length) == 0 && link.ReceivePacket(&reply, 1, false) == 0;
}

}  // namespace

bool SendDisk(PeerLink& link, int drive, FileIO& file, const WritebackOptions& options) {
  const ClientInfo& clientInfo = link.clientInfo;
  int& mediaCode = link.mediaCode;
  uint8_t rawHeader[kDiskHeaderSize] = {};
  if (!file.Seek(0, 0) || file.Read(rawHeader, kDiskHeaderSize) != kDiskHeaderSize) {
    // A disk cut inside its header has no track table to trust.
    LogPrint("ディスクイメージが壊れています.\n");
    return false;
  }
  NormalizeHeader(rawHeader);
  const DiskHeader header = DiskHeader::Unpack(rawHeader);

  mediaCode = MediaCodeOfMediaByte(header.mediaType);
  LogPrint("[%s] (%s) を書き戻します.\n", DiskNameForLog(header).c_str(), MediaName(mediaCode));

  if (clientInfo.hdDrives == 0 && mediaCode != kMedia2D) {
    LogPrint("この機種では %s のディスクイメージは書き戻しできません．\n", MediaName(mediaCode));
    return false;
  }

  const int tracks = TrackCountOfMedia(mediaCode);
  std::vector<TrackSector> table(kMaxTrackSectors);
  std::vector<uint8_t> data(kTrackDataSize, 0);
  std::vector<uint8_t> payload(kTrackPayloadSize, 0);

  const DiskCheck check = CheckDisk(file);
  if (check.Damaged()) {
    LogDamage(check);
    return false;
  }
  LogNotAsStored(check);

  // A track whose sectors do not fit the floppy's track is still written, as the
  // rest of the disk may be wanted, but with the smallest gap (a negative one would
  // wrap round to a huge gap) and named before anything is sent: its last sectors
  // run past the index and may not read back.
  // The disk is read once: every track is taken from these bytes.
  std::vector<uint8_t> disk;
  if (!ReadDiskForWriting(file, header.diskSize, disk)) {
    LogPrint("ディスクイメージが壊れています.\n");
    return false;
  }
  std::vector<int> unfit;
  int badTrack = -1;
  if (!UnfitTracksOf(header, disk, unfit, badTrack)) {
    LogPrint("ディスクイメージが壊れています(トラック %d).\n", badTrack);
    return false;
  }
  if (!unfit.empty()) {
    LogPrint("%s", TrFormatCount(unfit.size(),
                                 "トラック %s はセクタが 1 トラックに入りきらないため, Gap3 を %d にして書き込みます. "
                                 "後ろのセクタは読めないことがあります.\n",
                                 TrackSet(unfit).RangesText().c_str(), kSmallestGap3)
                       .c_str());
  }

  LogPrint("%s", InsertPrompt(drive).c_str());
  if (AskUser() == Answer::Cancel) {
    LogStoppedAfterTrack(-1, false);
    return false;
  }

  NoDiskPrompt noDisk(drive);
  bool driveWasEmpty = false;
  for (;;) {
    const uint8_t request[3] = {CMD_MEDIA, static_cast<uint8_t>(drive),
                                static_cast<uint8_t>(mediaCode + kMediaWriteFlag)};
    uint8_t reply = 0;
    if (link.SendPacket(request, 3, true, false) != 0 || link.ReceivePacket(&reply, 1, false) != 0) {
      LogStoppedAfterTrack(-1, false);
      return false;
    }
    if (verboseOn) LogPrint("media = %d\n", reply);
    if (reply < 4 && options.newFloppyOnly && !driveWasEmpty) {
      LogPrint("PC88 のドライブ %d のディスクが入れ替えられていないため書き戻しを終了します (自動の応答ではディスクを入れ替えられません).\n",
               drive + 1);
      if (options.floppyNotChanged) *options.floppyNotChanged = true;
      return false;
    }
    if (reply < 4) break;
    if (reply == kMediaReplyWriteProtected) {
      LogPrint("ディスクはライトプロテクトされています.\n");
      return false;
    }
    if (reply != kMediaReplyNoDisk) {
      LogPrint("ディスク操作に関するエラーが生じました.\n");
      return false;
    }
    driveWasEmpty = true;
    if (noDisk.Ask(InsertPrompt(drive)) == Answer::Cancel) {
      LogStoppedAfterTrack(-1, false);
      return false;
    }
  }

  ReportDiskStarted(tracks, true);
  LineRecovery recovery(link, drive, options.lineRetries, true, options.reconnectPauseMillis);
  if (options.fromTrack > 0) LogPrint("トラック %d から書き戻します.\n", options.fromTrack);
  for (int t = options.fromTrack; t < tracks; ++t) {
    ReportTrackStarted(t);
    LogPrint("Track %3d:", t);
    const uint32_t entry = header.trackTable[static_cast<size_t>(t)];
    int count = 0;
    if (entry != 0) {
      count = TrackSectorsOf(disk.data(), disk.size(), entry, table.data(), data.data());
      if (count < 0) {
        LogPrint("\n");
        LogPrint("ディスクイメージが壊れています(トラック %d).\n", t);
        if (t > options.fromTrack) LogResumableFrom(t, options);
        return false;
      }
    }
    if (count > 0) {
      LogPrint(" %2d sectors", count);
    } else {
      LogPrint(" unformatted");
    }
    const int length = BuildTrackPayload(payload.data(), table.data(), count, mediaCode);

    if (!WriteTrackOnLine(link, t, payload.data(), length, false)) {
      // The same track again, on the same connection or after a new handshake.
      const auto again = [&](bool quick) { return WriteTrackOnLine(link, t, payload.data(), length, quick); };
      if (!recovery.Recover(t, again)) {
        // The stop line, when there is one, stays the last: it is what the user did.
        EndOpenLine();
        recovery.LogTally();
        LogResumableFrom(t, options);
        LogStoppedAfterTrack(t - 1, false);
        return false;
      }
    } else {
      LogPrint(".\n");
    }
    recovery.TrackDone();
    ReportTrackFinished(FactOfImageTrack(t, table.data(), count));
  }
  recovery.LogTally();

  const uint8_t end = CMD_END;
  link.SendPacket(&end, 1, true, false);
  return true;
}

}  // namespace rz
