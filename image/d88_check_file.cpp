// SPDX-License-Identifier: MIT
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
#include "image/d88_sector.h"
#include "image/file_io.h"
#include "image/media_codes.h"
#include "image/same_file.h"
#include "image/sector_status.h"
#include "image/track_set.h"

namespace rz {

namespace {

constexpr uint32_t kNoTrack = 0xFFFFFFFF;

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%Xh", v);
  return text;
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

enum class EntryKind { Track, AllOnes, PastEnd, InHeader, BeyondMedia, Shared, Zero };

struct TrackPlan {
  int t = 0;
  uint32_t entry = 0;     // as the table holds it
  EntryKind kind = EntryKind::Track;
  int announced = 0;      // the first record's count
  int records = 0;        // the records the track holds; 0: none can be told, or none (`empty`)
  bool empty = false;     // its first record is zero bytes: an unformatted track
  bool countWrong = false;
  bool restored = false;  // a lost entry whose records were found in place
  uint32_t start = 0;     // where its records start (disk-relative)
  uint32_t end = 0;       // where its records end
};

struct DiskPlan {
  uint32_t sizeField = 0;
  uint32_t bound = 0;       // the disk's bytes as far as they can be used
  bool sizeFits = false;    // the size field is where the disk ends
  int trackCount = 0;
  uint8_t media = 0;
  uint32_t tracksEnd = 0;   // the end of the last track's records (or of its zero slack, up to a size field that fits); 688 when there is none
  std::vector<TrackPlan> tracks;  // every nonzero entry and every restored track, by track
  std::vector<std::pair<int, int>> shared;  // tracks whose entries are the same
  // Whole records behind a track's own that belong to no track: (track, how many).
  std::vector<std::pair<int, int>> strays;
};

// The track a sector's ID names (track t is cylinder t / 2, head t mod 2).
int NamedTrack(const SectorHeader& h) { return h.c * 2 + h.h; }

// A lost entry: a track of the media that the table does not lead to its records.
bool IsLost(EntryKind kind) {
  return kind == EntryKind::Zero || kind == EntryKind::AllOnes || kind == EntryKind::PastEnd ||
         kind == EntryKind::InHeader || kind == EntryKind::Shared;
}

// Reads the records of one stretch of the disk, from `start` to `end` (where the
// next track starts, `nextTrack`, or the disk ends): those of the track whose entry
// leads here (`owner`, null for the stretch behind the header), then those of lost
// tracks that lie in place behind them. A sector is only ever given to the track it
// was read for: the owner keeps the records its count announces and takes more only
// when they carry its own C/H and the records fill the stretch exactly; a lost track
// takes the records that carry its C/H, when it lies between the owner and the next
// track.
void MeasureStretch(const uint8_t* disk, uint32_t start, uint32_t end, int nextTrack, TrackPlan* owner,
                    std::map<int, TrackPlan*>& lost, DiskPlan& plan) {
  const std::vector<RecordPlace> records = RecordsBetween(disk, start, end);
  const size_t fit = records.size();
  // Records followed by zeros up to the next track fill the stretch as well: the
  // zeros are slack.
  const bool exact = RecordsFillRoom(disk, records, end, end);
  size_t own = 0;
  int last = -1;
  if (owner != nullptr) {
    last = owner->t;
    if (static_cast<uint64_t>(start) + kSectorHeaderSize <= end && AnnouncesNoSector(disk + start)) {
      owner->empty = true;  // what lies in its room is slack
      owner->start = owner->end = start;
      return;
    }
    if (static_cast<uint64_t>(start) + kSectorHeaderSize <= end)
      owner->announced = SectorHeader::Unpack(disk + start).sectorCount;
    const size_t announced = static_cast<size_t>(owner->announced);
    if (exact) own = std::max<size_t>(1, std::min(announced, fit));
    else if (announced >= 1 && announced <= fit) own = announced;
    else return;  // the track's records cannot be told
    while (exact && own < fit && NamedTrack(records[own].header) == owner->t) ++own;
    if (own > kMostSectorsPerTrack) return;
    owner->records = static_cast<int>(own);
    owner->start = start;
    owner->end = records[own - 1].end;
    for (size_t i = 0; i < own; ++i) owner->countWrong = owner->countWrong || records[i].header.sectorCount != own;
    plan.tracksEnd = std::max(plan.tracksEnd, owner->end);
  }
  size_t i = own;
  while (i < fit) {
    const int u = NamedTrack(records[i].header);
    const auto found = lost.find(u);
    if (found == lost.end() || u <= last || (nextTrack >= 0 && u >= nextTrack)) break;
    size_t j = i;
    while (j < fit && j - i < kMostSectorsPerTrack && NamedTrack(records[j].header) == u) ++j;
    TrackPlan& track = *found->second;
    track.restored = true;
    track.records = static_cast<int>(j - i);
    track.start = records[i].at;
    track.end = records[j - 1].end;
    for (size_t k = i; k < j; ++k) track.countWrong = track.countWrong || records[k].header.sectorCount != j - i;
    plan.tracksEnd = std::max(plan.tracksEnd, track.end);
    lost.erase(found);
    last = u;
    i = j;
  }
  // Records that fill a track's stretch exactly but go to no track: the mend refuses.
  // (What lies between the header and the first track is no track's to begin with.)
  if (owner != nullptr && exact && i < fit) plan.strays.emplace_back(owner->t, static_cast<int>(fit - i));
}

DiskPlan PlanDiskWithin(const uint8_t* disk, uint32_t bound) {
  DiskPlan plan;
  plan.sizeField = GetLe32(disk + kDiskSizeOffset);
  plan.media = disk[kDiskMediaOffset];
  plan.trackCount = TrackCountOfMediaByte(plan.media);
  plan.bound = bound;

  uint8_t header[kDiskHeaderSize];
  std::memcpy(header, disk, kDiskHeaderSize);
  // An entry inside the table itself would make the clean-up of a short header
  // erase the whole table: it is a lost entry, not where the header ends.
  std::vector<int> inTable;
  for (int t = 0; t < kTrackTableEntries; ++t) {
    const uint32_t e = GetLe32(header + kTrackTableOffset + 4 * t);
    if (e != 0 && e < kShortestHeader) {
      inTable.push_back(t);
      PutLe32(header + kTrackTableOffset + 4 * t, 0);
    }
  }
  NormalizeHeader(header);
  uint32_t headerLength = kDiskHeaderSize;
  for (int t = 0; t < kTracks2D; ++t) {
    const uint32_t e = GetLe32(header + kTrackTableOffset + 4 * t);
    if (e != 0 && e < headerLength) headerLength = e;
  }
  std::map<uint32_t, size_t> firstAt;  // a start and the track that owns it
  for (int t = 0; t < kTrackTableEntries; ++t) {
    TrackPlan track;
    track.t = t;
    track.entry = GetLe32(header + kTrackTableOffset + 4 * t);
    if (std::find(inTable.begin(), inTable.end(), t) != inTable.end()) {
      track.entry = GetLe32(disk + kTrackTableOffset + 4 * t);
      track.kind = t >= plan.trackCount ? EntryKind::BeyondMedia : EntryKind::InHeader;
      plan.tracks.push_back(track);
      continue;
    }
    if (track.entry == 0) {
      if (t < plan.trackCount) {
        track.kind = EntryKind::Zero;
        plan.tracks.push_back(track);
      }
      continue;
    }
    if (t >= plan.trackCount) track.kind = EntryKind::BeyondMedia;
    else if (track.entry == kNoTrack) track.kind = EntryKind::AllOnes;
    else if (track.entry >= plan.bound) track.kind = EntryKind::PastEnd;
    else if (track.entry < kShortestHeader || track.entry < headerLength) track.kind = EntryKind::InHeader;
    // Tracks past the media's own are still part of the disk's bytes: they count
    // for where the disk ends and where the track before them ends.
    const bool measured = track.kind == EntryKind::Track ||
                          (track.kind == EntryKind::BeyondMedia && track.entry < plan.bound &&
                           track.entry >= kShortestHeader && track.entry >= headerLength);
    plan.tracks.push_back(track);
    if (!measured) continue;
    const auto [it, added] = firstAt.emplace(track.entry, plan.tracks.size() - 1);
    if (added || track.kind != EntryKind::Track) continue;
    // Two tracks in one place: the records there belong to the one whose C/H they
    // carry (the first of them when they carry neither's); the other one is lost.
    TrackPlan& first = plan.tracks[it->second];
    plan.shared.emplace_back(first.t, t);
    const bool theirs = static_cast<uint64_t>(track.entry) + kSectorHeaderSize <= plan.bound &&
                        NamedTrack(SectorHeader::Unpack(disk + track.entry)) == t;
    if (theirs && first.kind == EntryKind::Track && NamedTrack(SectorHeader::Unpack(disk + track.entry)) != first.t) {
      first.kind = EntryKind::Shared;
      it->second = plan.tracks.size() - 1;
    } else {
      plan.tracks.back().kind = EntryKind::Shared;
    }
  }
  std::map<int, TrackPlan*> lost;
  for (TrackPlan& track : plan.tracks)
    if (IsLost(track.kind)) lost.emplace(track.t, &track);

  plan.tracksEnd = kDiskHeaderSize;
  // The stretch behind the header, where a lost first track would lie, and then the
  // stretch of every start in the disk's order.
  const uint32_t firstStart = firstAt.empty() ? plan.bound : firstAt.begin()->first;
  if (firstStart > headerLength)
    MeasureStretch(disk, headerLength, firstStart, firstAt.empty() ? -1 : plan.tracks[firstAt.begin()->second].t,
                   nullptr, lost, plan);
  for (auto it = firstAt.begin(); it != firstAt.end(); ++it) {
    const auto next = std::next(it);
    MeasureStretch(disk, it->first, next == firstAt.end() ? plan.bound : next->first,
                   next == firstAt.end() ? -1 : plan.tracks[next->second].t, &plan.tracks[it->second], lost, plan);
  }
  return plan;
}

// A track entry that points into the file behind where the size field ends the disk.
bool EntryBehindSize(const uint8_t* disk, uint32_t size, int64_t available) {
  for (int t = 0; t < kTrackTableEntries; ++t) {
    const uint32_t e = GetLe32(disk + kTrackTableOffset + 4 * t);
    if (e != kNoTrack && e >= size && e < available) return true;
  }
  return false;
}

// The size field is where the disk ends when a disk or the end of the file follows
// there, or when the tracks end there (their zero slack counted) and no track lies
// behind it (what follows is then bytes left over, zeros as much as anything else).
DiskPlan PlanDisk(const uint8_t* disk, int64_t available, const uint8_t* file, int64_t fileLength, int64_t offset) {
  const uint32_t size = GetLe32(disk + kDiskSizeOffset);
  if (size <= available) {
    DiskPlan plan = PlanDiskWithin(disk, size);
    // Zero bytes from the last track's records up to the size field: the slack of a
    // writer that gives every track a room of its own, the last one's running to
    // the disk's end.
    const bool slackToSize = OnlyZeros(disk, plan.tracksEnd, size);
    if (DiskCanStartAt(file, fileLength, offset + size) || (slackToSize && !EntryBehindSize(disk, size, available))) {
      plan.sizeFits = true;
      // The last track's room ends at the disk's end.
      if (slackToSize) plan.tracksEnd = size;
      return plan;
    }
  }
  return PlanDiskWithin(disk, static_cast<uint32_t>(std::min<int64_t>(available, kLargestDiskSize)));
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
    if ((track.kind != EntryKind::Track && !track.restored) || track.records == 0) continue;
    uint64_t at = track.start;
    for (int i = 0; i < track.records; ++i) {
      const SectorHeader h = SectorHeader::Unpack(disk + at);
      at += kSectorHeaderSize + h.dataSize;
      // Size codes above 7 are left alone: no floppy of the PC-8801 holds one.
      if (StatusIsError(h.status) || h.n > 7 || h.dataSize == SectorSizeOfN(h.n)) continue;
      out.push_back({number, Say("トラック %s セクタ R=%s: データ長 %s バイトが N=%s (%s バイト) と合いません",
                                 Number(track.t), Number(h.r), Number(h.dataSize), Number(h.n),
                                 Number(SectorSizeOfN(h.n)))});
      break;  // one line a track is enough
    }
  }
}

std::string RangesOf(const std::vector<int>& tracks) { return TrackSet(tracks).RangesText(); }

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
      report.findings.push_back({number, Say("トラック %s: セクタ数が食い違っています", RangesOf(check.countsDisagree))});
    if (!check.beyondMedia.empty())
      report.findings.push_back({number, Say("2D なのにトラック表がトラック 83 を越えています (トラック %s)",
                                                 RangesOf(check.beyondMedia))});
    for (const TrackPlan& track : d.plan.tracks) {
      if (track.kind == EntryKind::Zero && track.restored)
        report.findings.push_back({number, Say("トラック %s: トラック表では未フォーマットですが、そのセクタが前のトラックの後ろにあります",
                                               Number(track.t))});
    }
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
  std::vector<int> dropped, allOnes, pastEnd, recounted, restored;
  std::vector<int> sharedLost;
  // Sectors that belong to no track are not dropped: which track they were read for
  // cannot be told.
  if (!plan.strays.empty()) {
    const auto [t, count] = plan.strays.front();
    why = Say("ディスク %s のトラック %s の後ろに、どのトラックのものか分からないセクタが %s 個あります", Number(number),
              Number(t), Number(count));
    return false;
  }
  for (const TrackPlan& track : plan.tracks) {
    if (!track.restored) {
      switch (track.kind) {
        case EntryKind::BeyondMedia: dropped.push_back(track.t); continue;
        case EntryKind::AllOnes: allOnes.push_back(track.t); continue;
        case EntryKind::PastEnd: pastEnd.push_back(track.t); continue;
        case EntryKind::Shared: sharedLost.push_back(track.t); continue;
        case EntryKind::Zero: continue;
        case EntryKind::InHeader:
          why = Say("ディスク %s のトラック %s はトラック表がヘッダの中を指しています", Number(number), Number(track.t));
          return false;
        case EntryKind::Track: break;
      }
    }
    if (track.empty) continue;  // unformatted: its entry becomes 0
    if (track.records == 0) {
      why = Say("ディスク %s のトラック %s はセクタの並びを読み取れません", Number(number), Number(track.t));
      return false;
    }
    PutLe32(rebuilt.data() + kTrackTableOffset + 4 * track.t, static_cast<uint32_t>(rebuilt.size()));
    uint64_t at = track.start;
    for (int i = 0; i < track.records; ++i) {
      const size_t start = rebuilt.size();
      const size_t n = kSectorHeaderSize + SectorHeader::Unpack(disk + at).dataSize;
      rebuilt.insert(rebuilt.end(), disk + at, disk + at + n);
      PutLe16(rebuilt.data() + start + 4, static_cast<uint16_t>(track.records));
      at += n;
    }
    if (track.restored) restored.push_back(track.t);
    else if (track.countWrong) recounted.push_back(track.t);
  }
  if (rebuilt.size() > kLargestDiskSize) {
    why = Say("ディスク %s は直すと 4 MiB を越えます", Number(number));
    return false;
  }
  PutLe32(rebuilt.data() + kDiskSizeOffset, static_cast<uint32_t>(rebuilt.size()));
  auto note = [&](UserText text) { changes.push_back({number, std::move(text)}); };
  if (!recounted.empty()) note(Say("トラック %s のセクタ数を実際の数にしました", RangesOf(recounted)));
  if (!restored.empty())
    note(Say("トラック %s の位置を、前のトラックの後ろにあったそのトラックのセクタに戻しました", RangesOf(restored)));
  if (!allOnes.empty()) note(Say("トラック %s の位置 FFFFFFFFh を未フォーマットにしました", RangesOf(allOnes)));
  if (!pastEnd.empty())
    note(Say("トラック %s のディスクの外を指す位置を未フォーマットにしました", RangesOf(pastEnd)));
  if (!dropped.empty()) note(Say("2D のディスクのトラック表からトラック %s を除きました", RangesOf(dropped)));
  for (const auto& [a, b] : plan.shared) {
    const int lost = std::find(sharedLost.begin(), sharedLost.end(), a) != sharedLost.end() ? a : b;
    if (std::find(sharedLost.begin(), sharedLost.end(), lost) == sharedLost.end()) continue;  // restored
    note(Say("トラック %s と トラック %s が同じ位置を指していたので、そこのセクタは トラック %s に残し、トラック %s "
             "は未フォーマットにしました",
             Number(a), Number(b), Number(lost == a ? b : a), Number(lost)));
  }
  if (plan.sizeField != plan.tracksEnd || rebuilt.size() != plan.sizeField)
    note(Say("ディスクの大きさを %s から %s にしました", Number(plan.sizeField), Number(rebuilt.size())));
  out.insert(out.end(), rebuilt.begin(), rebuilt.end());
  return true;
}

bool NeedsMending(const DiskPlan& plan) {
  if (plan.sizeField != plan.tracksEnd || !plan.shared.empty() || !plan.strays.empty()) return true;
  for (const TrackPlan& track : plan.tracks)
    if ((track.kind != EntryKind::Track && track.kind != EntryKind::Zero) || track.restored || track.countWrong)
      return true;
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
    result.diskOffsets.push_back(d.offset);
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
