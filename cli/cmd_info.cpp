// `info`: the track map of a disk already in a D88 file, as `read` prints it after a
// reception.
#include <cstdio>
#include <cstring>

#include "cli/commands.h"
#include "cli/text_width.h"
#include "cli/track_map_text.h"
#include "image/d88.h"
#include "image/d88_tracks.h"
#include "image/file_io.h"
#include "image/sjis.h"

namespace rz::cli {

int CmdInfo(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  if (int status = ParseCommandArgs("info", args, {{"disk", true}}, 1, parsed); status >= 0) return status;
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
  if (!LocateDisk(file, number)) {
    std::fprintf(stderr, "rudazezu2-cli: info: %s has no disk %d (see `list`)\n", name.c_str(), number);
    return kExitFailed;
  }
  DiskTracks disk;
  std::string error;
  if (!ReadDiskTracks(file, disk, error)) {
    std::fprintf(stderr, "rudazezu2-cli: info: disk %d of %s is damaged: %s\n", number, name.c_str(),
                 error.c_str());
    return kExitFailed;
  }
  const auto* raw = reinterpret_cast<const char*>(disk.header.name.data());
  const std::string diskName = EscapeControls(SjisToUtf8(std::string(raw, strnlen(raw, 16))));
  std::printf("disk %d of %s: [%s] %s%s, %u bytes\n", number, name.c_str(), diskName.c_str(),
              MediaTypeText(disk.header.mediaType), disk.header.writeProtect ? ", write-protected" : "",
              disk.header.diskSize);
  std::printf("%s", RenderTrackMap(disk.trackCount, TrackFactsOf(disk)).c_str());
  return kExitDone;
}

}  // namespace rz::cli
