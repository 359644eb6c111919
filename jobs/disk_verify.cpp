// SPDX-License-Identifier: MIT
#include "jobs/disk_verify.h"

#include <algorithm>

#include "image/file_io.h"
#include "image/sector_status.h"
#include "log/log_bridge.h"
#include "jobs/stop_note.h"
#include "link/peer_link.h"
#include "log/text_language.h"

namespace rz {

namespace {

const char* MismatchText(SectorMismatch why) {
  switch (why) {
    case SectorMismatch::Missing: return Translate("読み戻せません(IDが見つかりません)");
    case SectorMismatch::ReadError: return Translate("読み戻しでエラーが出ました");
    case SectorMismatch::Size: return Translate("サイズが違います");
    case SectorMismatch::DeletedMark: return Translate("削除マークが違います");
    case SectorMismatch::Data: return Translate("データが違います");
    case SectorMismatch::None: break;
  }
  return "";
}

SectorMismatch Compare(const D88Sector& expected, const ReceivedSector& got) {
  if (StatusIsError(got.status)) return SectorMismatch::ReadError;
  if (got.data.size() != expected.data.size()) return SectorMismatch::Size;
  if ((got.deleted != 0) != HoldsDeletedData(expected.deleted, expected.status)) return SectorMismatch::DeletedMark;
  if (!std::equal(expected.data.begin(), expected.data.end(), got.data.begin(), got.data.end()))
    return SectorMismatch::Data;
  return SectorMismatch::None;
}

}  // namespace

int CompareTrack(const TrackImage& image, const std::vector<ReceivedSector>& readBack,
                 std::vector<SectorDifference>& differences) {
  int compared = 0;
  for (const D88Sector& s : image.sectors) {
    // Sectors stored with an error status were never written as they are.
    if (StatusIsError(s.status)) continue;
    ++compared;
    SectorDifference d;
    d.track = image.track;
    d.expected = FactOfSector(s);
    d.why = SectorMismatch::Missing;
    for (const ReceivedSector& got : readBack) {
      const D88Sector& h = got;
      if (h.c != s.c || h.h != s.h || h.r != s.r || h.n != s.n) continue;
      const SectorMismatch why = Compare(s, got);
      // A sector ID can repeat on a track: any copy that matches will do.
      if (why == SectorMismatch::None || d.why == SectorMismatch::Missing) {
        d.why = why;
        d.readStatus = h.status;
      }
      if (why == SectorMismatch::None) break;
    }
    if (d.why != SectorMismatch::None) differences.push_back(d);
  }
  return compared;
}

bool VerifyWrittenDisk(PeerLink& link, int drive, FileIO& file) {
  DiskTracks disk;
  std::string error;
  if (!ReadDiskTracks(file, disk, error)) {
    LogPrint("ディスクイメージが壊れています.\n");
    if (verboseOn) LogPrint("%s\n", error.c_str());
    return false;
  }
  LogPrint("書き込んだディスクを読み戻して照合します.\n");
  // The write-back ended its conversation with CMD_END: the read-back greets the
  // client anew, as a job of its own would.
  const int connected = link.Reconnect();
  if (connected != kLinkOk) {
    if (StopRequested()) {
      LogStoppedAfterTrack(-1, false);
    } else {
      link.LogConnectFailure(connected);
    }
    LogPrint("照合できませんでした.\n");
    return false;
  }
  link.mediaCode = disk.mediaCode;
  if (!RequestMediaForReading(link, drive) || !StartTrackReading(link)) {
    LogStoppedAfterTrack(-1, false);
    LogPrint("照合できませんでした.\n");
    return false;
  }

  std::vector<uint8_t> reply(kTrackReplySize);
  std::vector<ReceivedSector> sectors;
  std::vector<SectorDifference> differences;
  int compared = 0;
  for (int t = 0; t < disk.trackCount; ++t) {
    if (ReadTrack(link, t, t < disk.trackCount - 1, reply, sectors) == TrackResult::Failed) {
      LogStoppedAfterTrack(t - 1, true);
      LogPrint("照合できませんでした.\n");
      return false;
    }
    const size_t before = differences.size();
    compared += CompareTrack(disk.tracks[static_cast<size_t>(t)], sectors, differences);
    for (size_t i = before; i < differences.size(); ++i) {
      const SectorDifference& d = differences[i];
      LogPrint("Track %3d: C=%02X H=%02X R=%02X N=%02X %s.\n", d.track, d.expected.c, d.expected.h,
               d.expected.r, d.expected.n, MismatchText(d.why));
    }
  }
  const uint8_t end = CMD_END;
  link.SendPacket(&end, 1, true, false);

  if (differences.empty()) {
    LogPrint("照合しました: %d セクタすべて一致しました.\n", compared);
    return true;
  }
  LogPrint("照合しました: %d セクタ中 %d セクタが一致しません.\n", compared, static_cast<int>(differences.size()));
  return false;
}

}  // namespace rz
