// SPDX-License-Identifier: MIT
// Re-reading the bad tracks of a stored disk and rewriting the file around it.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "jobs/disk_repair.h"

#include "image/d88.h"
#include "image/d88_check.h"
#include "image/d88_sector.h"
#include "image/file_io.h"
#include "image/media_codes.h"
#include "image/safe_write.h"
#include "jobs/disk_reception.h"
#include "jobs/job_files.h"
#include "log/log_bridge.h"
#include "jobs/stop_note.h"
#include "jobs/track_events.h"
#include "jobs/track_merge.h"
#include "jobs/track_rereads.h"
#include "link/commands.h"
#include "link/peer_link.h"

namespace rz {

namespace {

// The records of one track as sectors: every whole record of its bytes (the
// records the count announces and any the count leaves out), up to a zero record
// or bytes that end no record.
std::vector<ReceivedSector> ParseTrack(const std::vector<uint8_t>& bytes) {
  const auto size = static_cast<uint32_t>(bytes.size());
  return SectorsAt(bytes.data(), RecordsBetween(bytes.data(), 0, size));
}

bool ReadAt(FileIO& file, int64_t at, size_t n, std::vector<uint8_t>& out) {
  out.resize(n);
  if (!file.Seek(at, 0)) return false;
  size_t got = 0;
  while (got < n) {
    const int chunk = static_cast<int>(std::min<size_t>(n - got, 1 << 20));
    const int r = file.Read(out.data() + got, chunk);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

// The stored disk cut into its tracks: each track's bytes by its offset.
struct StoredDisk {
  DiskHeader header;
  std::vector<uint8_t> headerBytes;
  std::map<uint32_t, std::vector<uint8_t>> trackBytes;  // by offset within the disk
};

bool SplitDisk(const std::vector<uint8_t>& disk, StoredDisk& out) {
  out.headerBytes.assign(disk.begin(), disk.begin() + kDiskHeaderSize);
  out.header = DiskHeader::Unpack(disk.data());
  std::vector<uint32_t> starts;
  for (uint32_t o : out.header.trackTable)
    if (o != 0) starts.push_back(o);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  if (!starts.empty() && starts.front() != kDiskHeaderSize) return false;  // a header of another length
  for (size_t i = 0; i < starts.size(); ++i) {
    const uint32_t end = i + 1 < starts.size() ? starts[i + 1] : static_cast<uint32_t>(disk.size());
    if (starts[i] > end || end > disk.size()) return false;
    out.trackBytes[starts[i]].assign(disk.begin() + starts[i], disk.begin() + end);
  }
  return true;
}

// The disk again, its tracks in their old order, the changed ones replaced.
std::vector<uint8_t> JoinDisk(const StoredDisk& stored, const std::map<int, std::vector<uint8_t>>& changed) {
  DiskHeader header = stored.header;
  std::vector<uint8_t> body;
  std::map<uint32_t, uint32_t> moved;  // old offset -> new offset
  for (const auto& [old, bytes] : stored.trackBytes) {
    moved[old] = static_cast<uint32_t>(kDiskHeaderSize + body.size());
    const std::vector<uint8_t>* use = &bytes;
    for (size_t t = 0; t < header.trackTable.size(); ++t) {
      auto it = changed.find(static_cast<int>(t));
      if (stored.header.trackTable[t] == old && it != changed.end()) use = &it->second;
    }
    body.insert(body.end(), use->begin(), use->end());
  }
  for (uint32_t& o : header.trackTable)
    if (o != 0) o = moved[o];
  header.diskSize = static_cast<uint32_t>(kDiskHeaderSize + body.size());
  std::vector<uint8_t> out = stored.headerBytes;
  uint8_t packed[kDiskHeaderSize];
  header.Pack(packed);
  // Name, protect flag, media byte and reserved bytes stay as stored; only the size
  // and the track table change.
  std::copy(packed + 0x1C, packed + kDiskHeaderSize, out.begin() + 0x1C);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Copies [from, to) of the file into the writer.
bool CopyRange(FileIO& file, int64_t from, int64_t to, SafeFileWriter& out) {
  std::vector<uint8_t> chunk;
  for (int64_t at = from; at < to;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(to - at, 1 << 20));
    if (!ReadAt(file, at, n, chunk) || !out.Write(chunk.data(), n).ok()) return false;
    at += static_cast<int64_t>(n);
  }
  return true;
}

}  // namespace

bool RepairStoredDisk(PeerLink& link, int drive, const std::string& imageFile, int number,
                      const std::vector<int>& tracks, int retries, std::vector<uint8_t>* trackReads) {
  FileIO file;
  if (!file.Open(imageFile, FileIO::ReadOnly)) {
    LogPrint("ファイルを開けません. %s\n", imageFile.c_str());
    return false;
  }
  const DiskList list = ListDisks(file);
  if (number < 1 || number > static_cast<int>(list.disks.size())) {
    if (list.end == ChainEnd::Damaged || list.cutShort)
      LogPrint("ディスクイメージファイルが壊れているため修復できません.\n");
    else if (list.end == ChainEnd::Unfinished && number == static_cast<int>(list.disks.size()) + 1)
      LogPrint("ディスク %d は受信が終わっていないため修復できません.\n", number);
    else
      LogPrint("指定されたディスクがありません.\n");
    return false;
  }
  const DiskListEntry& entry = list.disks[static_cast<size_t>(number - 1)];
  file.baseOffset = entry.offset;
  if (CheckDisk(file).Damaged()) {
    LogPrint("ディスク %d が壊れているため修復できません.\n", number);
    return false;
  }
  file.baseOffset = 0;
  std::vector<uint8_t> diskBytes;
  StoredDisk stored;
  if (!ReadAt(file, entry.offset, entry.size, diskBytes) || !SplitDisk(diskBytes, stored)) {
    LogPrint("ディスク %d が壊れているため修復できません.\n", number);
    return false;
  }
  const int media = MediaCodeOfMediaByte(stored.header.mediaType);
  const int trackCount = TrackCountOfMedia(media);
  std::vector<uint8_t> readsOf(static_cast<size_t>(trackCount), 0);
  if (trackReads) *trackReads = readsOf;

  // The tracks to read: those asked for, else those with error sectors.
  std::vector<int> wanted = tracks;
  std::map<int, std::vector<ReceivedSector>> sectorsOf;
  for (int t = 0; t < trackCount; ++t) {
    const uint32_t o = stored.header.trackTable[static_cast<size_t>(t)];
    std::vector<ReceivedSector> s = o != 0 ? ParseTrack(stored.trackBytes[o]) : std::vector<ReceivedSector>{};
    if (tracks.empty() && CountBadSectors(s) > 0) wanted.push_back(t);
    sectorsOf[t] = std::move(s);
  }
  if (wanted.empty()) {
    LogPrint("ディスク %d にエラーのあるトラックはありません.\n", number);
    return true;
  }

  link.mediaCode = media;
  if (!RequestMediaForReading(link, drive)) {
    LogStoppedAfterTrack(-1, false);
    return false;
  }
  if (link.mediaCode != media) {
    LogPrint("ドライブのディスクは %s です. ディスク %d (%s) とは種類が違うため修復しません.\n",
             MediaName(link.mediaCode), number, MediaName(media));
    return false;
  }
  ReportDiskStarted(trackCount, false);
  std::vector<uint8_t> reply(kTrackReplySize);
  std::map<int, std::vector<uint8_t>> changed;
  RereadTally tally;
  for (int t : wanted) {
    ReportTrackStarted(t);
    std::vector<ReceivedSector>& sectors = sectorsOf[t];
    const int badBefore = CountBadSectors(sectors);
    std::vector<ReceivedSector> fresh;
    if (!StartTrackReading(link, t)) {
      LogStoppedAfterTrack(-1, true);
      return false;
    }
    const TrackResult r = ReadTrack(link, t, t < trackCount - 1, reply, fresh);
    if (r == TrackResult::Failed) {
      LogStoppedAfterTrack(-1, true);
      return false;
    }
    ++tally.rereads;
    if (sectors.empty()) {
      sectors = fresh;
    } else if (r == TrackResult::Read) {
      TrackMerge merge(sectors);
      merge.Add(fresh);
      sectors = merge.sectors();
    }
    int reads = 1;
    RereadTally more;
    if (retries > 0 && !RereadTrack(link, t, t < trackCount - 1, retries, reply, sectors, more, reads)) {
      LogStoppedAfterTrack(-1, true);
      return false;
    }
    tally.rereads += more.rereads;
    if (t < trackCount) readsOf[static_cast<size_t>(t)] = static_cast<uint8_t>(std::min(reads, 255));
    const int badAfter = CountBadSectors(sectors);
    tally.recovered += std::max(0, badBefore - badAfter);
    tally.stillBad += badAfter;
    changed[t] = PackTrackRecords(sectors);
    ReportTrackFinished(FactOfReceivedTrack(t, sectors));
  }
  const uint8_t end[1] = {CMD_END};
  link.SendPacket(end, 1, true, false);
  LogRereadTally(tally);

  if (StopRequested()) return false;
  const std::vector<uint8_t> repaired = JoinDisk(stored, changed);
  errno = 0;
  if (!file.Seek(0, 2)) {
    LogPrint("ファイルを読めません. %s\n", imageFile.c_str());
    return false;
  }
  const int64_t fileSize = file.Tell();
  SafeFileWriter out(imageFile, SafeFileWriter::Mode::Replace);
  SafeWriteResult w = out.Open();
  const bool copied = w.ok() && CopyRange(file, 0, entry.offset, out) &&
                      out.Write(repaired.data(), repaired.size()).ok() &&
                      CopyRange(file, entry.offset + entry.size, fileSize, out) && !StopRequested();
  if (copied) w = out.Commit();
  if (!copied || !w.ok()) {
    out.Cancel();
    if (StopRequested()) return false;
    LogPrint("ファイルに書き込めません. %s%s\n", imageFile.c_str(),
             w.error != 0 ? (": " + SystemReason(w.error)).c_str() : "");
    return false;
  }
  LogPrint("ディスク %d を修復しました.\n", number);
  if (trackReads) *trackReads = readsOf;
  return true;
}

}  // namespace rz
