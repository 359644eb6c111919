// SPDX-License-Identifier: MIT
// `write`: one disk of a D88 file goes back to the floppy in a drive.
#include "cli/commands.h"
#include "cli/job_launch.h"
#include "cli/track_map_observer.h"
#include "image/track_set.h"
#include "jobs/disk_batch.h"
#include "jobs/track_list.h"

namespace rz::cli {

int CmdWrite(const std::vector<std::string>& args) {
  auto specs = LinkOptionSpecs();
  specs.insert(specs.end(), {{"disk", true}, {"drive", true}, {"verify", false}, {"map", false}, {"no-map", false},
                               {"report", true}});
  specs.push_back({"disks", true});
  specs.insert(specs.end(), {{"line-retries", true}, {"from-track", true}});
  ParsedArgs parsed;
  if (int status = ParseCommandArgs("write", args, specs, 1, parsed); status >= 0) return status;

  LinkOptions link;
  std::string error;
  if (!ReadLinkOptions(parsed, link, error)) return UsageError("write", error);
  JobSettings settings = SettingsForLine(link, kModeSendDisk);
  if (!ReadDrive(parsed, settings.drive, error)) return UsageError("write", error);
  if (parsed.Has("disk") && parsed.Has("disks")) return UsageError("write", "give --disk N or --disks A-B, not both");
  if (!parsed.Has("disk") && !parsed.Has("disks")) return UsageError("write", "--disk N is needed (see `list`)");
  if (parsed.Has("disks")) {
    int first = 0, last = 0;
    const std::string& range = parsed.Value("disks");
    if (!ParseDiskRange(range, first, last))
      return UsageError("write", "--disks takes a range of disk numbers from 1, as 1-3 (lower first): " + range);
    settings.diskField = std::to_string(first) + "-" + std::to_string(last);
  } else {
    int disk = 0;
    if (!ParseInt(parsed.Value("disk"), disk) || disk < 1)
      return UsageError("write", "--disk takes a disk number from 1: " + parsed.Value("disk"));
    settings.diskField = std::to_string(disk);
  }
  if (parsed.positional[0].empty()) return UsageError("write", "the file name is empty");
  settings.imageFile = WithDiskExtension(parsed.positional[0]);
  settings.verify = parsed.Has("verify");
  if (parsed.Has("report") && parsed.Value("report").empty())
    return UsageError("write", "the report file name is empty");
  settings.reportFile = parsed.Value("report");

  if (parsed.Has("line-retries")) {
    const std::string& v = parsed.Value("line-retries");
    if (v.size() != 1 || v[0] < '0' || v[0] > '9')
      return UsageError("write", "--line-retries takes a number from 0 to 9: " + v);
    settings.lineRetries = v[0] - '0';
  }
  if (parsed.Has("from-track")) {
    // A set is written whole; a track to go on from belongs to one disk.
    if (parsed.Has("disks")) return UsageError("write", "--from-track goes with --disk N, not with --disks");
    const int limit = TracksOfStoredDisk(settings.imageFile, DiskNumberOf(settings));
    if (!TrackSet::ParseTrack(parsed.Value("from-track"), limit, settings.fromTrack))
      return UsageError("write", "--from-track takes a track from 0 to " + std::to_string(limit - 1) +
                                     " of the disk's media: " + parsed.Value("from-track"));
  }

  if (int status = CheckReportOption("write", settings); status >= 0) return status;

  const JobResult result = RunDiskJobWithMap(link, parsed, settings);
  ReportJobFailure("write", result,
                   "device " + DeviceLabel(link) + ", file " + settings.imageFile + ", disk " +
                       settings.diskField);
  return ExitStatusOf(result);
}

}  // namespace rz::cli
