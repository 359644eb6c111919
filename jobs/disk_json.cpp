// SPDX-License-Identifier: MIT
// D88 disks as JSON.
#include <cstring>

#include "jobs/disk_json.h"

#include "image/d88.h"
#include "image/media_codes.h"
#include "image/safe_write.h"

namespace rz {

namespace {

const char* StateName(TrackState state) {
  switch (state) {
    case TrackState::Good: return "good";
    case TrackState::SectorErrors: return "errors";
    case TrackState::Deleted: return "deleted";
    case TrackState::Unformatted: return "unformatted";
    default: return "pending";
  }
}

const char* ProtectName(uint8_t byte) {
  switch (ProtectStateOf(byte)) {
    case ProtectState::Off: return "off";
    case ProtectState::On: return "on";
    default: return "unknown";
  }
}

nlohmann::json SectorJson(const SectorFact& s) {
  return {{"c", s.c},
          {"h", s.h},
          {"r", s.r},
          {"n", s.n},
          {"dataSize", s.dataSize},
          {"density", s.fm ? "FM" : "MFM"},
          {"deleted", s.deleted},
          {"status", s.status},
          {"statusName", SectorStatusOf(s.status).reportName}};
}

}  // namespace

nlohmann::json DiskJson(const DiskTracks& disk, int number) {
  nlohmann::json j;
  if (number > 0) j["number"] = number;
  // The name's Shift-JIS bytes as numbers: JSON text must be UTF-8, and a name need
  // not be valid Shift-JIS.
  const std::string name = DiskNameBytes(disk.header.name.data());
  j["nameBytes"] = std::vector<uint8_t>(name.begin(), name.end());
  j["writeProtect"] = ProtectName(disk.header.writeProtect);
  j["writeProtectByte"] = disk.header.writeProtect;
  j["mediaByte"] = disk.header.mediaType;
  j["media"] = MediaName(disk.mediaCode);
  j["size"] = disk.header.diskSize;
  j["trackCount"] = disk.trackCount;
  const std::vector<TrackFact> facts = TrackFactsOf(disk);
  nlohmann::json tracks = nlohmann::json::array();
  for (const TrackFact& f : facts) {
    nlohmann::json sectors = nlohmann::json::array();
    for (const SectorFact& s : f.sectors) sectors.push_back(SectorJson(s));
    tracks.push_back({{"track", f.track}, {"state", StateName(f.state)}, {"sectors", sectors}});
  }
  j["tracks"] = tracks;
  return j;
}

nlohmann::json TransferredDiskJson(const DiskTracks& disk, int number, const std::vector<TrackTransfer>& transfers) {
  nlohmann::json j = DiskJson(disk, number);
  auto& tracks = j["tracks"];
  for (size_t t = 0; t < tracks.size() && t < transfers.size(); ++t) {
    tracks[t]["reads"] = transfers[t].reads;
    tracks[t]["outcome"] = transfers[t].outcome;
  }
  return j;
}

const char* ReceivedOutcome(const TrackImage& track, int reads) {
  if (track.sectors.empty()) return "unformatted";
  for (const D88Sector& s : track.sectors)
    if (StatusIsError(s.status)) return "errors";
  return reads > 1 ? "recovered" : "clean";
}

bool WriteJsonFile(const std::string& path, const nlohmann::json& report, std::string& error) {
  const std::string text = report.dump(2) + "\n";
  SafeFileWriter out(path, SafeFileWriter::Mode::Overwrite);
  SafeWriteResult r = out.Open();
  if (r.ok()) r = out.Write(text.data(), text.size());
  if (r.ok()) r = out.Commit();
  if (r.ok()) return true;
  error = "cannot write the report " + path + (r.error != 0 ? std::string(": ") + std::strerror(r.error) : "");
  return false;
}

}  // namespace rz
