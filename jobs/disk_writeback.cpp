// Writing one disk of a D88 file back to a floppy in the PC-8801's drive, track by
// track: each track is formatted anew from its payload and its sectors written.
#include "jobs/disk_writeback.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image/d88.h"
#include "image/file_io.h"
#include "image/sjis.h"
#include "jobs/log_bridge.h"
#include "jobs/stop_note.h"
#include "jobs/track_events.h"
#include "link/peer_link.h"

namespace rz {

namespace {

constexpr uint8_t kMediaWriteFlag = 0x80;
constexpr uint8_t kReplyWriteProtected = 249;
constexpr uint8_t kReplyNoDisk = 254;

int MediaCodeOfHeaderByte(uint8_t b) {
  if (b == kMediaByte2HD) return kMedia2HD;
  if (b == kMediaByte2DD) return kMedia2DD;
  return kMedia2D;
}

std::string DiskNameForLog(const DiskHeader& header) {
  const auto* name = reinterpret_cast<const char*>(header.name.data());
  return SjisToUtf8(std::string(name, strnlen(name, 16)));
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
    f.deleted = s.deleted != 0;
    f.fm = (s.density & 0x40) == 0;
    f.dataSize = static_cast<uint16_t>(s.length);
    fact.sectors.push_back(f);
  }
  fact.state = ClassifyTrack(fact.sectors);
  return fact;
}

void LogInsertPrompt(int drive) {
  LogPrint("PC88 のドライブ %d に新しいディスクを入れてキーを押してください.\n", drive + 1);
}

}  // namespace

int ReadTrackSectors(FileIO& file, uint32_t entry, TrackSector* table, uint8_t* data) {
  if (!file.Seek(entry, 0)) return -1;
  int room = kTrackDataSize;
  uint8_t* cursor = data;
  int count = 0;
  for (;;) {
    uint8_t raw[kSectorHeaderSize];
    if (file.Read(raw, kSectorHeaderSize) != kSectorHeaderSize) return -1;
    const SectorHeader h = SectorHeader::Unpack(raw);
    const int take = std::min<int>(h.dataSize, room);
    if (take > 0 && file.Read(cursor, take) != take) return -1;
    if (h.dataSize > take && !file.Seek(h.dataSize - take, 1)) return -1;

    TrackSector& s = table[count];
    s.c = h.c;
    s.h = h.h;
    s.r = h.r;
    s.n = h.n;
    // Only the density bit is kept, so that a stray density byte cannot change the
    // kind of the payload's records.
    s.density = static_cast<uint8_t>((h.density ^ 0x40) & 0x40);
    s.status = h.status;
    s.deleted = h.deleted;
    s.data = cursor;
    s.length = take;
    cursor += take;
    room -= take;
    ++count;
    // At least one record is read; a track that announces more than the table
    // holds is written with its first 64 sectors.
    if (count >= h.sectorCount || count >= kMaxTrackSectors) return count;
  }
}

bool PeerLink::SendDiskImage(int drive, FileIO& file) {
  uint8_t rawHeader[kDiskHeaderSize] = {};
  if (!file.Seek(0, 0) || file.Read(rawHeader, kDiskHeaderSize) != kDiskHeaderSize) {
    // A disk cut inside its header has no track table to trust.
    LogPrint("ディスクイメージが壊れています.\n");
    return false;
  }
  NormalizeHeader(rawHeader);
  const DiskHeader header = DiskHeader::Unpack(rawHeader);

  mediaCode = MediaCodeOfHeaderByte(header.mediaType);
  LogPrint("[%s] (%s) を書き戻します.\n", DiskNameForLog(header).c_str(), MediaName(mediaCode));

  if (clientInfo.hdDrives == 0 && mediaCode != kMedia2D) {
    LogPrint("この機種では %s のディスクイメージは書き戻しできません．\n", MediaName(mediaCode));
    return false;
  }

  const int tracks = (mediaCode & 1) ? kTracks2DD : kTracks2D;
  std::vector<TrackSector> table(kMaxTrackSectors);
  std::vector<uint8_t> data(kTrackDataSize, 0);
  std::vector<uint8_t> payload(kTrackPayloadSize, 0);

  // A truncated image is refused before the floppy is touched: a track that cannot
  // be read in full would otherwise be formatted and left half written.
  for (int t = 0; t < tracks; ++t) {
    const uint32_t entry = header.trackTable[static_cast<size_t>(t)];
    if (entry != 0 && ReadTrackSectors(file, entry, table.data(), data.data()) < 0) {
      LogPrint("ディスクイメージが壊れています(トラック %d).\n", t);
      return false;
    }
  }

  LogInsertPrompt(drive);
  if (AskUser() == Answer::Cancel) {
    LogStoppedAfterTrack(-1, false);
    return false;
  }

  for (;;) {
    const uint8_t request[3] = {CMD_MEDIA, static_cast<uint8_t>(drive),
                                static_cast<uint8_t>(mediaCode + kMediaWriteFlag)};
    uint8_t reply = 0;
    if (SendPacket(request, 3, true, false) != 0 || ReceivePacket(&reply, 1, false) != 0) {
      LogStoppedAfterTrack(-1, false);
      return false;
    }
    if (verboseOn) LogPrint("media = %d\n", reply);
    if (reply < 4) break;
    if (reply == kReplyWriteProtected) {
      LogPrint("ディスクはライトプロテクトされています.\n");
      return false;
    }
    if (reply != kReplyNoDisk) {
      LogPrint("ディスク操作に関するエラーが生じました.\n");
      return false;
    }
    LogInsertPrompt(drive);
    if (AskUser() == Answer::Cancel) {
      LogStoppedAfterTrack(-1, false);
      return false;
    }
  }

  ReportDiskStarted(tracks, true);
  for (int t = 0; t < tracks; ++t) {
    ReportTrackStarted(t);
    LogPrint("Track %3d:", t);
    const uint32_t entry = header.trackTable[static_cast<size_t>(t)];
    int count = 0;
    if (entry != 0) {
      count = ReadTrackSectors(file, entry, table.data(), data.data());
      if (count < 0) {
        LogPrint("\n");
        LogPrint("ディスクイメージが壊れています(トラック %d).\n", t);
        return false;
      }
      LogPrint(" %2d sectors", count);
    } else {
      LogPrint(" unformatted");
    }
    const int length = BuildTrackPayload(payload.data(), table.data(), count, mediaCode);

    const uint8_t command[4] = {CMD_WRITE_TRACK, static_cast<uint8_t>(t), static_cast<uint8_t>(length & 0xFF),
                                static_cast<uint8_t>(length >> 8)};
    uint8_t reply = 0;
    if (SendPacket(command, 4, true, false) != 0 || SendCompressed(payload.data(), length) != 0 ||
        ReceivePacket(&reply, 1, false) != 0) {
      LogStoppedAfterTrack(t - 1, true);
      return false;
    }
    LogPrint(".\n");
    ReportTrackFinished(FactOfImageTrack(t, table.data(), count));
  }

  const uint8_t end = CMD_END;
  SendPacket(&end, 1, true, false);
  return true;
}

}  // namespace rz
