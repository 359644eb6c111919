// The whole-file check and the mend. Both walk the file the same way: a disk ends
// where its size field says when a disk (or the end of the file) follows there;
// otherwise the size field is wrong and the disk ends where its tracks end.
#include "image/d88_check_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "image/d88.h"
#include "image/d88_check.h"
#include "image/file_io.h"
#include "image/same_file.h"

namespace rz {

namespace {

constexpr uint32_t kNoTrack = 0xFFFFFFFF;

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%Xh", v);
  return text;
}

int TrackCountOf(uint8_t mediaByte) {
  return (mediaByte == kMediaByte2DD || mediaByte == kMediaByte2HD) ? kTracks2DD : kTracks2D;
}

bool SizeLooksLikeDisk(uint32_t size) {
  return size == kUnfinishedDiskMarker || (size >= static_cast<uint32_t>(kDiskHeaderSize) && size <= kLargestDiskSize);
}

// A disk can start at `pos`: the end of the file, or a header whose size field is
// one a disk can have.
bool DiskCanStartAt(const uint8_t* data, int64_t length, int64_t pos) {
  if (pos == length) return true;
  if (pos > length || length - pos < kDiskHeaderSize) return false;
  return SizeLooksLikeDisk(GetLe32(data + pos + kDiskSizeOffset));
}

enum class EntryKind { Track, AllOnes, PastEnd, InHeader, BeyondMedia };

struct TrackPlan {
  int t = 0;
  uint32_t entry = 0;
  EntryKind kind = EntryKind::Track;
  int announced = 0;      // the first record's count
  int records = 0;        // the records the track holds; 0: none can be told
  bool countWrong = false;
  uint32_t end = 0;       // where its records end (disk-relative)
};

struct DiskPlan {
  uint32_t sizeField = 0;
  uint32_t bound = 0;       // the disk's bytes as far as they can be used
  bool sizeFits = false;    // a disk or the end of the file follows where the size field says
  int trackCount = 0;
  uint8_t media = 0;
  uint32_t tracksEnd = 0;   // the end of the last track's records; 688 when there is none
  std::vector<TrackPlan> tracks;  // every nonzero entry, by track
  std::vector<std::pair<int, int>> shared;  // tracks whose entries are the same
};

// Counts the records of a track whose records start at `entry` and that must end
// by `regionEnd`: the records that fill the room up to the next track exactly, or
// else the count the first record announces when that many fit.
void MeasureTrack(const uint8_t* disk, uint32_t regionEnd, TrackPlan& track) {
  uint64_t pos = track.entry;
  if (pos + kSectorHeaderSize > regionEnd) return;
  track.announced = SectorHeader::Unpack(disk + pos).sectorCount;
  int fit = 0;
  std::vector<uint64_t> ends;
  while (pos + kSectorHeaderSize <= regionEnd) {
    const uint64_t next = pos + kSectorHeaderSize + SectorHeader::Unpack(disk + pos).dataSize;
    if (next > regionEnd) break;
    pos = next;
    ends.push_back(pos);
    ++fit;
  }
  int records = 0;
  if (pos == regionEnd && fit > 0) records = fit;
  else if (track.announced >= 1 && track.announced <= fit) records = track.announced;
  if (records == 0 || records > 255) return;
  track.records = records;
  track.end = static_cast<uint32_t>(ends[static_cast<size_t>(records - 1)]);
  uint64_t at = track.entry;
  for (int i = 0; i < records; ++i) {
    const SectorHeader h = SectorHeader::Unpack(disk + at);
    if (h.sectorCount != records) track.countWrong = true;
    at += kSectorHeaderSize + h.dataSize;
  }
}

DiskPlan PlanDisk(const uint8_t* disk, int64_t available, const uint8_t* file, int64_t fileLength, int64_t offset) {
  DiskPlan plan;
  plan.sizeField = GetLe32(disk + kDiskSizeOffset);
  plan.media = disk[kDiskMediaOffset];
  plan.trackCount = TrackCountOf(plan.media);
  plan.sizeFits = plan.sizeField <= available && DiskCanStartAt(file, fileLength, offset + plan.sizeField);
  plan.bound = plan.sizeFits ? plan.sizeField
                             : static_cast<uint32_t>(std::min<int64_t>(available, kLargestDiskSize));

  uint8_t header[kDiskHeaderSize];
  std::memcpy(header, disk, kDiskHeaderSize);
  NormalizeHeader(header);
  uint32_t headerLength = kDiskHeaderSize;
  for (int t = 0; t < kTracks2D; ++t) {
    const uint32_t e = GetLe32(header + kTrackTableOffset + 4 * t);
    if (e != 0 && e < headerLength) headerLength = e;
  }
  std::map<uint32_t, int> firstAt;
  for (int t = 0; t < kTrackTableEntries; ++t) {
    TrackPlan track;
    track.t = t;
    track.entry = GetLe32(header + kTrackTableOffset + 4 * t);
    if (track.entry == 0) continue;
    if (t >= plan.trackCount) track.kind = EntryKind::BeyondMedia;
    else if (track.entry == kNoTrack) track.kind = EntryKind::AllOnes;
    else if (track.entry >= plan.bound) track.kind = EntryKind::PastEnd;
    else if (track.entry < kShortestHeader || track.entry < headerLength) track.kind = EntryKind::InHeader;
    // Tracks past the media's own are still part of the disk's bytes: they count
    // for where the disk ends and where the track before them ends.
    const bool measured = track.kind == EntryKind::Track ||
                          (track.kind == EntryKind::BeyondMedia && track.entry < plan.bound &&
                           track.entry >= kShortestHeader && track.entry >= headerLength);
    if (measured) {
      const auto [it, added] = firstAt.emplace(track.entry, t);
      if (!added && track.kind == EntryKind::Track) plan.shared.emplace_back(it->second, t);
    }
    plan.tracks.push_back(track);
  }
  plan.tracksEnd = kDiskHeaderSize;
  for (TrackPlan& track : plan.tracks) {
    if (firstAt.count(track.entry) == 0 || (track.kind != EntryKind::Track && track.kind != EntryKind::BeyondMedia))
      continue;
    const auto next = firstAt.upper_bound(track.entry);
    MeasureTrack(disk, next == firstAt.end() ? plan.bound : next->first, track);
    plan.tracksEnd = std::max(plan.tracksEnd, track.end);
  }
  return plan;
}

enum class ChainStop { EndOfFile, Unfinished, Trailing, NotD88 };

struct ChainDisk {
  int64_t offset = 0;
  DiskPlan plan;
  int64_t next = 0;
};

struct Chain {
  std::vector<ChainDisk> disks;
  ChainStop stop = ChainStop::EndOfFile;
  int64_t stopAt = 0;  // where the chain stopped
};

Chain WalkChain(const uint8_t* data, int64_t length) {
  Chain chain;
  int64_t offset = 0;
  while (offset < length) {
    chain.stopAt = offset;
    const int64_t available = length - offset;
    if (available < kDiskHeaderSize) {
      chain.stop = chain.disks.empty() ? ChainStop::NotD88 : ChainStop::Trailing;
      return chain;
    }
    const uint32_t size = GetLe32(data + offset + kDiskSizeOffset);
    if (size == kUnfinishedDiskMarker) {
      chain.stop = ChainStop::Unfinished;
      return chain;
    }
    if (!SizeLooksLikeDisk(size)) {
      chain.stop = chain.disks.empty() ? ChainStop::NotD88 : ChainStop::Trailing;
      return chain;
    }
    ChainDisk disk;
    disk.offset = offset;
    disk.plan = PlanDisk(data + offset, available, data, length, offset);
    const uint32_t extent = disk.plan.sizeFits ? disk.plan.sizeField : disk.plan.tracksEnd;
    disk.next = offset + std::max<uint32_t>(extent, kDiskHeaderSize);
    chain.disks.push_back(disk);
    offset = std::min(disk.next, length);
  }
  chain.stopAt = offset;
  return chain;
}

std::string Number(int64_t v) { return std::to_string(v); }

}  // namespace

UserText DiskFaultText(const DiskProblem& p) {
  // A fault of one track names the track where the check knows it.
  const bool onTrack = p.track >= 0;
  const std::string t = Number(p.track);
  switch (p.fault) {
    case DiskFault::HeaderCut: return Say("ヘッダが途中で切れています");
    case DiskFault::Unfinished: return Say("未完成のディスクです (受信が終わっていません)");
    case DiskFault::SizeNotPossible: return Say("ディスクの大きさ %s はありえません", Number(p.value));
    case DiskFault::FileEndsInsideDisk: return Say("ファイルがディスクの途中で終わっています");
    case DiskFault::TrackInHeader:
      return onTrack ? Say("トラック %s: トラック表がヘッダの中を指しています", t)
                     : Say("トラック表がヘッダの中を指しています");
    case DiskFault::TrackOutsideDisk:
      if (p.value == kNoTrack)
        return onTrack ? Say("トラック %s: トラック表の位置が FFFFFFFFh です", t) : Say("トラック表の位置が FFFFFFFFh です");
      return onTrack ? Say("トラック %s: トラック表の位置 %s がディスクの外です", t, Hex(p.value))
                     : Say("トラック表の位置 %s がディスクの外です", Hex(p.value));
    case DiskFault::SectorCountNotPossible:
      return onTrack ? Say("トラック %s: セクタ数 %s はありえません", t, Number(p.value))
                     : Say("セクタ数 %s はありえません", Number(p.value));
    case DiskFault::RecordPastDiskEnd:
      return onTrack ? Say("トラック %s: セクタがディスクの終わりを越えています", t)
                     : Say("セクタがディスクの終わりを越えています");
    case DiskFault::RunsIntoNextTrack:
      return onTrack ? Say("トラック %s: セクタが次のトラックに重なっています", t)
                     : Say("セクタが次のトラックに重なっています");
  }
  return onTrack ? Say("トラック %s: 壊れています", t) : Say("壊れています");
}

namespace {

// Data sizes that disagree with the sector's N, for sectors read without an error
// (a sector with an error may well hold another length).
void CheckDataSizes(const uint8_t* disk, const DiskPlan& plan, int number, std::vector<FileFinding>& out) {
  for (const TrackPlan& track : plan.tracks) {
    if (track.kind != EntryKind::Track || track.records == 0) continue;
    uint64_t at = track.entry;
    for (int i = 0; i < track.records; ++i) {
      const SectorHeader h = SectorHeader::Unpack(disk + at);
      at += kSectorHeaderSize + h.dataSize;
      if (h.status != kStatusOk || h.n > 7 || h.dataSize == (128u << h.n)) continue;
      out.push_back({number, Say("トラック %s セクタ R=%s: データ長 %s バイトが N=%s (%s バイト) と合いません",
                                 Number(track.t), Number(h.r), Number(h.dataSize), Number(h.n),
                                 Number(128u << h.n))});
      break;  // one line a track is enough
    }
  }
}

std::string TrackListText(const std::vector<int>& tracks) { return TrackRangesText(tracks); }

}  // namespace

FileCheckReport CheckD88File(FileIO& file) {
  FileCheckReport report;
  file.baseOffset = 0;
  if (!file.Seek(0, 2)) {
    report.findings.push_back({0, Say("読み込めません")});
    return report;
  }
  const int64_t length = file.Tell();
  if (length > kLargestCheckedFile) {
    report.findings.push_back({0, Say("大きすぎるため調べられません (%s バイト)", Number(length))});
    return report;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  size_t done = 0;
  const bool atStart = file.Seek(0, 0);
  while (!atStart || done < bytes.size()) {
    const int got =
        atStart ? file.Read(bytes.data() + done, static_cast<int>(std::min<size_t>(bytes.size() - done, 1 << 20))) : -1;
    if (got <= 0) {
      report.findings.push_back({0, Say("読み込めません")});
      return report;
    }
    done += static_cast<size_t>(got);
  }

  const Chain chain = WalkChain(bytes.data(), length);
  int number = 0;
  for (const ChainDisk& d : chain.disks) {
    ++number;
    const uint8_t* disk = bytes.data() + d.offset;
    file.baseOffset = d.offset;
    const DiskCheck check = CheckDisk(file);
    for (const DiskProblem& p : check.faults) report.findings.push_back({number, DiskFaultText(p)});
    if (!check.countsDisagree.empty())
      report.findings.push_back({number, Say("トラック %s: セクタ数が食い違っています", TrackListText(check.countsDisagree))});
    if (!check.beyondMedia.empty())
      report.findings.push_back({number, Say("2D なのにトラック表がトラック 83 を越えています (トラック %s)",
                                                 TrackListText(check.beyondMedia))});
    for (const auto& [a, b] : d.plan.shared)
      report.findings.push_back({number, Say("トラック %s と トラック %s が同じ位置を指しています", Number(a), Number(b))});
    if (!check.Damaged()) CheckDataSizes(disk, d.plan, number, report.findings);
    if (d.plan.sizeField != d.plan.tracksEnd && d.plan.sizeField <= kLargestDiskSize)
      report.findings.push_back({number, Say("ディスクの大きさ %s がトラックの終わり %s と合いません", Number(d.plan.sizeField),
                                                 Number(d.plan.tracksEnd))});
  }
  file.baseOffset = 0;
  report.disks = number;
  switch (chain.stop) {
    case ChainStop::EndOfFile: break;
    case ChainStop::NotD88: report.findings.push_back({0, Say("D88 ファイルではありません")}); break;
    case ChainStop::Unfinished:
      report.disks = number + 1;
      report.findings.push_back({number + 1, Say("未完成のディスクです (受信が終わっていません)")});
      break;
    case ChainStop::Trailing:
      report.findings.push_back({0, Say("最後のディスクの後ろに %s バイトの余りがあります", Number(length - chain.stopAt))});
      break;
  }
  return report;
}

namespace {

// The disk rebuilt from its plan: the header's first 32 bytes as they were, then
// every track of the media in order, each with the records it holds.
bool RebuildDisk(const uint8_t* disk, const DiskPlan& plan, int number, std::vector<uint8_t>& out,
                 std::vector<FileFinding>& changes, UserText& why) {
  std::vector<uint8_t> rebuilt(kDiskHeaderSize, 0);
  std::memcpy(rebuilt.data(), disk, kTrackTableOffset);
  std::vector<int> dropped, allOnes, pastEnd, recounted;
  for (const TrackPlan& track : plan.tracks) {
    switch (track.kind) {
      case EntryKind::BeyondMedia: dropped.push_back(track.t); continue;
      case EntryKind::AllOnes: allOnes.push_back(track.t); continue;
      case EntryKind::PastEnd: pastEnd.push_back(track.t); continue;
      case EntryKind::InHeader:
        why = Say("ディスク %s のトラック %s はトラック表がヘッダの中を指しています", Number(number), Number(track.t));
        return false;
      case EntryKind::Track: break;
    }
    if (track.records == 0) {
      why = Say("ディスク %s のトラック %s はセクタの並びを読み取れません", Number(number), Number(track.t));
      return false;
    }
    PutLe32(rebuilt.data() + kTrackTableOffset + 4 * track.t, static_cast<uint32_t>(rebuilt.size()));
    uint64_t at = track.entry;
    for (int i = 0; i < track.records; ++i) {
      const size_t start = rebuilt.size();
      const size_t n = kSectorHeaderSize + SectorHeader::Unpack(disk + at).dataSize;
      rebuilt.insert(rebuilt.end(), disk + at, disk + at + n);
      PutLe16(rebuilt.data() + start + 4, static_cast<uint16_t>(track.records));
      at += n;
    }
    if (track.countWrong) recounted.push_back(track.t);
  }
  if (rebuilt.size() > kLargestDiskSize) {
    why = Say("ディスク %s は直すと 4 MiB を越えます", Number(number));
    return false;
  }
  PutLe32(rebuilt.data() + kDiskSizeOffset, static_cast<uint32_t>(rebuilt.size()));
  auto note = [&](UserText text) { changes.push_back({number, std::move(text)}); };
  if (!recounted.empty()) note(Say("トラック %s のセクタ数を実際の数にしました", TrackListText(recounted)));
  if (!allOnes.empty()) note(Say("トラック %s の位置 FFFFFFFFh を未フォーマットにしました", TrackListText(allOnes)));
  if (!pastEnd.empty())
    note(Say("トラック %s のディスクの外を指す位置を未フォーマットにしました", TrackListText(pastEnd)));
  if (!dropped.empty()) note(Say("2D のディスクのトラック表からトラック %s を除きました", TrackListText(dropped)));
  for (const auto& [a, b] : plan.shared)
    note(Say("トラック %s と トラック %s が同じ位置を指していたので、それぞれに複写しました", Number(a), Number(b)));
  if (plan.sizeField != plan.tracksEnd || rebuilt.size() != plan.sizeField)
    note(Say("ディスクの大きさを %s から %s にしました", Number(plan.sizeField), Number(rebuilt.size())));
  out.insert(out.end(), rebuilt.begin(), rebuilt.end());
  return true;
}

bool NeedsMending(const DiskPlan& plan) {
  if (plan.sizeField != plan.tracksEnd || !plan.shared.empty()) return true;
  for (const TrackPlan& track : plan.tracks)
    if (track.kind != EntryKind::Track || track.countWrong) return true;
  return false;
}

}  // namespace

MendResult MendD88Bytes(const std::vector<uint8_t>& file) {
  MendResult result;
  const auto length = static_cast<int64_t>(file.size());
  const Chain chain = WalkChain(file.data(), length);
  if (chain.stop == ChainStop::NotD88) {
    result.why = Say("D88 ファイルではありません");
    return result;
  }
  int number = 0;
  for (const ChainDisk& d : chain.disks) {
    ++number;
    const uint8_t* disk = file.data() + d.offset;
    if (!NeedsMending(d.plan)) {
      result.bytes.insert(result.bytes.end(), disk, disk + d.plan.sizeField);
      continue;
    }
    if (!RebuildDisk(disk, d.plan, number, result.bytes, result.changes, result.why)) return result;
  }
  if (chain.stop == ChainStop::Unfinished) {
    // An unfinished disk is kept as it is: a reception may yet be resumed into it.
    result.bytes.insert(result.bytes.end(), file.begin() + chain.stopAt, file.end());
  } else if (chain.stop == ChainStop::Trailing) {
    result.changes.push_back({0, Say("最後のディスクの後ろの %s バイトを除きました", Number(length - chain.stopAt))});
  }
  result.ok = true;
  return result;
}

bool ReadWholeFile(FileIO& file, std::vector<uint8_t>& bytes) {
  file.baseOffset = 0;
  if (!file.Seek(0, 2)) return false;
  const int64_t length = file.Tell();
  if (length > kLargestCheckedFile || !file.Seek(0, 0)) return false;
  bytes.assign(static_cast<size_t>(length), 0);
  size_t done = 0;
  while (done < bytes.size()) {
    const int got = file.Read(bytes.data() + done, static_cast<int>(std::min<size_t>(bytes.size() - done, 1 << 20)));
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

namespace {

}  // namespace

MendedFileWrite WriteMendedFile(const std::string& in, const std::string& out, bool force, const MendResult& mend,
                                const std::atomic<bool>* stop) {
  MendedFileWrite result;
  if (SameFile(in, out)) {
    result.outcome = MendedFileWrite::Outcome::SameFile;
    return result;
  }
  SafeFileWriter writer(out, force ? SafeFileWriter::Mode::Overwrite : SafeFileWriter::Mode::CreateNew, stop);
  result.write = writer.Open();
  if (result.write.ok()) result.write = writer.Write(mend.bytes.data(), mend.bytes.size());
  if (!result.write.ok()) return result;
  {
    FileIO written(writer.TempPath(), FileIO::ReadOnly);
    result.again = CheckD88File(written);
  }
  if (!result.again.Clean()) {
    writer.Cancel();
    result.outcome = MendedFileWrite::Outcome::StillFaulty;
    return result;
  }
  result.write = writer.Commit();
  if (result.write.ok()) result.outcome = MendedFileWrite::Outcome::Written;
  return result;
}

}  // namespace rz
