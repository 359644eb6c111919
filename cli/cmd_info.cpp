// SPDX-License-Identifier: MIT
// `info`: the track map of a disk already in a D88 file, as `read` prints it after a
// reception.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/commands.h"
#include "cli/text_width.h"
#include "cli/toolbox_cli.h"
#include "cli/track_map_text.h"
#include "image/d88.h"
#include "image/d88_check.h"
#include "image/d88_tracks.h"
#include "image/file_io.h"
#include "image/sjis.h"
#include "image/track_set.h"
#include "jobs/disk_json.h"
#include "jobs/disk_writeback.h"
#include "jobs/track_layout.h"

namespace rz::cli {

namespace {

std::string HexByte(uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", b);
  return text;
}

// "track 9" or "tracks 3, 5".
std::string TracksText(const std::vector<int>& tracks) {
  return (tracks.size() == 1 ? "track " : "tracks ") + TrackSet(tracks).RangesText();
}

// What a write-back would not put on the floppy as stored.
void PrintNotWrittenAsStored(FileIO& file, const DiskCheck& check) {
  if (!check.beyondMedia.empty())
    std::printf("not written back: %s (beyond the %d tracks of the media)\n", TracksText(check.beyondMedia).c_str(),
                check.trackCount);
  if (!check.countsDisagree.empty())
    std::printf("written back short: %s (sector counts disagree; the first record's count is written)\n",
                TracksText(check.countsDisagree).c_str());
  if (!check.tooManySectors.empty())
    std::printf("written back short: %s (more than %d sectors; the first %d are written)\n",
                TracksText(check.tooManySectors).c_str(), kMostSectorsWritten, kMostSectorsWritten);
  if (!check.dataCut.empty())
    std::printf("written back short: %s (more than %d data bytes; the rest is not written)\n",
                TracksText(check.dataCut).c_str(), kMostTrackDataWritten);
  // The tracks whose sectors do not fit the floppy's track, as the write-back finds them.
  std::vector<int> unfit;
  int badTrack = -1;
  if (FindUnfitTracks(file, unfit, badTrack) && !unfit.empty())
    std::printf("written back with Gap3 %d: %s (the sectors do not fit one track; the last ones may not read back)\n",
                kSmallestGap3, TracksText(unfit).c_str());
}

// Every disk of the file (or disk `only`) as JSON on stdout.
int PrintDisksJson(FileIO& file, const std::string& name, int only) {
  nlohmann::json disks = nlohmann::json::array();
  for (int n = only > 0 ? only : 1; only == 0 || n == only; ++n) {
    if (!LocateDisk(file, n)) {
      if (n == only) {
        if (ReportChainDamage("info", file, name) != kExitDone) return kExitFailed;
        std::fprintf(stderr, "rudazezu2-cli: info: %s has no disk %d (see `list`)\n", name.c_str(), n);
        return kExitFailed;
      }
      break;
    }
    const DiskCheck check = CheckDisk(file);
    DiskTracks disk;
    std::string error;
    if (check.Damaged() || !ReadDiskTracks(file, disk, error)) {
      std::fprintf(stderr, "rudazezu2-cli: info: disk %d of %s is damaged: %s\n", n, name.c_str(),
                   check.Damaged() ? DescribeFault(check.faults.front()).c_str() : error.c_str());
      return kExitFailed;
    }
    disks.push_back(DiskJson(disk, n));
  }
  const nlohmann::json out = {{"file", name}, {"disks", disks}};
  // A text this long goes out in pieces that a failing output drops without a trace:
  // the reason is taken at once.
  const std::string text = out.dump(2) + "\n";
  errno = 0;
  const bool wrote = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (!FlushStandardOutput("info", wrote ? 0 : errno)) return kExitFailed;
  return ReportChainDamage("info", file, name);
}

}  // namespace

int CmdInfo(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  if (int status = ParseCommandArgs("info", args, {{"disk", true}, {"json", false}}, 1, parsed); status >= 0) return status;
  int number = 1;
  if (parsed.Has("disk") && (!ParseInt(parsed.Value("disk"), number) || number < 1))
    return UsageError("info", "--disk takes a disk number from 1: " + parsed.Value("disk"));
  if (parsed.positional[0].empty()) return UsageError("info", "the file name is empty");

  const std::string name = WithDiskExtension(parsed.positional[0]);
  FileIO file;
  if (!file.Open(name, FileIO::ReadOnly)) {
    std::fprintf(stderr, "rudazezu2-cli: info: cannot open %s\n", name.c_str());
    return kExitFailed;
  }
  if (parsed.Has("json")) return PrintDisksJson(file, name, parsed.Has("disk") ? number : 0);
  if (!LocateDisk(file, number)) {
    if (ReportChainDamage("info", file, name) != kExitDone) return kExitFailed;
    std::fprintf(stderr, "rudazezu2-cli: info: %s has no disk %d (see `list`)\n", name.c_str(), number);
    return kExitFailed;
  }
  // The same check as before a write-back: what it refuses, `info` calls damaged.
  const DiskCheck check = CheckDisk(file);
  if (check.Damaged()) {
    for (const DiskProblem& p : check.faults) {
      std::fprintf(stderr, "rudazezu2-cli: info: disk %d of %s is damaged: %s\n", number, name.c_str(),
                   DescribeFault(p).c_str());
    }
    return kExitFailed;
  }
  DiskTracks disk;
  std::string error;
  if (!ReadDiskTracks(file, disk, error)) {
    std::fprintf(stderr, "rudazezu2-cli: info: disk %d of %s is damaged: %s\n", number, name.c_str(),
                 error.c_str());
    return kExitFailed;
  }
  const std::string diskName = EscapeControls(SjisToUtf8(DiskNameBytes(disk.header.name.data())));
  std::string protect;
  switch (ProtectStateOf(disk.header.writeProtect)) {
    case ProtectState::Off: break;
    case ProtectState::On: protect = ", write-protected"; break;
    case ProtectState::Unknown: protect = ", write-protect byte " + HexByte(disk.header.writeProtect) + " unknown"; break;
  }
  std::printf("disk %d of %s: [%s] %s%s, %u bytes\n", number, name.c_str(), diskName.c_str(),
              MediaTypeText(disk.header.mediaType), protect.c_str(), disk.header.diskSize);
  std::printf("%s", RenderTrackMap(disk.trackCount, TrackFactsOf(disk)).c_str());
  PrintNotWrittenAsStored(file, check);
  return ReportChainDamage("info", file, name);
}

}  // namespace rz::cli
