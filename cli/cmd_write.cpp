// `write`: one disk of a D88 file goes back to the floppy in a drive.
#include "cli/commands.h"
#include "cli/job_launch.h"
#include "cli/track_map_observer.h"
#include "jobs/disk_batch.h"

namespace rz::cli {

int CmdWrite(const std::vector<std::string>& args) {
  auto specs = LinkOptionSpecs();
  specs.insert(specs.end(), {{"disk", true}, {"drive", true}, {"verify", false}, {"map", false}, {"no-map", false},
                               {"report", true}});
  specs.push_back({"disks", true});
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

  const JobResult result = RunDiskJobWithMap(link, parsed, settings);
  ReportJobFailure("write", result,
                   "device " + DeviceLabel(link) + ", file " + settings.imageFile + ", disk " +
                       settings.diskField);
  return ExitStatusOf(result);
}

}  // namespace rz::cli
