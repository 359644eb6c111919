// SPDX-License-Identifier: MIT
// `read`: the floppy in a drive becomes a new disk at the end of a D88 file.
#include <algorithm>
#include <cstdio>

#include "cli/commands.h"
#include "cli/job_launch.h"
#include "cli/track_map_observer.h"
#include "image/sjis.h"
#include "image/track_set.h"
#include "jobs/disk_batch.h"
#include "jobs/job_files.h"
#include "jobs/track_list.h"

namespace rz::cli {

namespace {

// --batch and --split; -1 when they are fine, else the usage error's status.
int ReadBatchOptions(const ParsedArgs& parsed, JobSettings& settings) {
  settings.batch = parsed.Has("batch");
  settings.split = parsed.Has("split");
  if (settings.split && !settings.batch) return UsageError("read", "--split goes with --batch");
  if (settings.batch && settings.repairDisk > 0) return UsageError("read", "--batch and --repair do not go together");
  if (settings.split && PathExists(SplitFileName(settings.imageFile, 1)))
    return UsageError("read", SplitFileName(settings.imageFile, 1) + " exists; --split never overwrites a file");
  return -1;
}

}  // namespace

int CmdRead(const std::vector<std::string>& args) {
  auto specs = LinkOptionSpecs();
  specs.insert(specs.end(), {{"name", true}, {"protect", false}, {"drive", true}, {"media", true}, {"map", false}, {"no-map", false},
                               {"retries", true}, {"report", true},
                               {"repair", true}, {"tracks", true}});
  specs.insert(specs.end(), {{"batch", false}, {"split", false}});
  specs.insert(specs.end(), {{"line-retries", true}, {"resume", false}});
  ParsedArgs parsed;
  if (int status = ParseCommandArgs("read", args, specs, 1, parsed); status >= 0) return status;

  LinkOptions link;
  std::string error;
  if (!ReadLinkOptions(parsed, link, error)) return UsageError("read", error);
  JobSettings settings = SettingsForLine(link, kModeReceiveDisk);
  if (!ReadDrive(parsed, settings.drive, error)) return UsageError("read", error);
  if (parsed.Has("media") && !MediaIndexOf(parsed.Value("media"), settings.mediaIndex))
    return UsageError("read", "--media takes auto, 2d, 2dd or 2hd: " + parsed.Value("media"));
  if (parsed.Has("retries")) {
    const std::string& v = parsed.Value("retries");
    if (v.size() != 1 || v[0] < '0' || v[0] > '9')
      return UsageError("read", "--retries takes a number from 0 to 9: " + v);
    settings.readRetries = v[0] - '0';
  }
  if (parsed.Has("report") && parsed.Value("report").empty())
    return UsageError("read", "the report file name is empty");
  settings.reportFile = parsed.Value("report");
  if (parsed.positional[0].empty()) return UsageError("read", "the file name is empty");
  settings.imageFile = WithDiskExtension(parsed.positional[0]);
  if (parsed.Has("tracks") && !parsed.Has("repair")) return UsageError("read", "--tracks goes with --repair N");
  if (parsed.Has("repair")) {
    if (!ParseInt(parsed.Value("repair"), settings.repairDisk) || settings.repairDisk < 1)
      return UsageError("read", "--repair takes a disk number from 1: " + parsed.Value("repair"));
    if (parsed.Has("tracks")) {
      const int limit = TracksOfStoredDisk(settings.imageFile, settings.repairDisk);
      std::string bad;
      TrackSet tracks;
      const bool ok = TrackSet::Parse(parsed.Value("tracks"), limit, tracks, bad);
      settings.repairTracks = tracks.tracks();
      if (!ok) {
        // An empty item has nothing to show: the list itself says where it is.
        const std::string what = !bad.empty() ? bad
                                 : parsed.Value("tracks").empty()
                                     ? std::string("the list is empty")
                                     : "'" + parsed.Value("tracks") + "' has an empty item (a comma at an end or two "
                                                                      "commas together)";
        return UsageError("read", "--tracks takes tracks 0-" + std::to_string(limit - 1) +
                                      " of the disk's media, as 0-3,37: " + what);
      }
    }
  }
  if (parsed.Has("line-retries")) {
    const std::string& v = parsed.Value("line-retries");
    if (v.size() != 1 || v[0] < '0' || v[0] > '9')
      return UsageError("read", "--line-retries takes a number from 0 to 9: " + v);
    settings.lineRetries = v[0] - '0';
  }
  settings.resume = parsed.Has("resume");
  if (settings.resume && parsed.Has("repair")) return UsageError("read", "--resume does not go with --repair");
  settings.diskField = parsed.Value("name");
  settings.protect = parsed.Has("protect");
  if (int status = ReadBatchOptions(parsed, settings); status >= 0) return status;
  if (settings.resume && settings.batch) return UsageError("read", "--resume does not go with --batch");
  if (int status = CheckReportOption("read", settings); status >= 0) return status;
  if (Utf8ToSjis(settings.diskField).size() > 16)
    std::fprintf(stderr, "rudazezu2-cli: read: the disk name is longer than 16 bytes and will be cut\n");
  // Characters Shift-JIS has no code for are stored as "?": they do not come back.
  if (SjisToUtf8(Utf8ToSjis(settings.diskField)) != settings.diskField)
    std::fprintf(stderr,
                 "rudazezu2-cli: read: the disk name has characters that Shift-JIS cannot hold; "
                 "they will be stored as \"?\"\n");

  const JobResult result = RunDiskJobWithMap(link, parsed, settings);
  ReportJobFailure("read", result, "device " + DeviceLabel(link) + ", file " + settings.imageFile);
  return ExitStatusOf(result);
}

}  // namespace rz::cli
