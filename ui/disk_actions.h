// SPDX-License-Identifier: MIT
// What the disk list does to the image file it holds open: the toolbox's edits,
// made while the list keeps the file locked so that no job appends meanwhile, and
// the reads of one disk's tracks for its files and sectors. No window here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/d88_toolbox.h"
#include "image/d88_tracks.h"
#include "image/n88_fs_write.h"

namespace rz {

class FileIO;

// The name the file was opened under.
std::string HeldFileName(const FileIO& file);

// Loads the held file, applies `edit` and replaces the file safely; the held file
// is then opened again on the new contents. When that reopening fails the result
// says so (CannotOpen) and the file is closed.
ToolboxError EditHeldFile(FileIO& file, const std::function<ToolboxError(D88Contents&)>& edit);

// Changes the files of disk `disk` through EditHeldFile: a refusal of the file
// system comes back as FileSystemRefused with the writer's result in `result`, the
// file then as it was.
ToolboxError EditHeldN88Disk(FileIO& file, int disk, const std::function<N88WriteResult(std::vector<uint8_t>&)>& change,
                             N88WriteResult& result);

// Appends a blank disk (CreateBlankDisk) to the held file; `number` receives its number.
ToolboxError AppendHeldBlankDisk(FileIO& file, int mediaCode, const std::string& utf8Name, bool fileSystem, int& number);

// Disk `disk` (1-based) of the held file as a new D88 file, or as a raw image.
// `out` may exist only when `replace` is set; it is never the held file itself.
ToolboxError ExtractHeldDisk(FileIO& file, int disk, const std::string& out, bool replace);
// `fill` writes the unformatted tracks of the raw layout with that byte (see ExportRaw).
ToolboxError ExportHeldDisk(FileIO& file, int disk, const std::string& out, bool replace,
                            std::optional<uint8_t> fill = std::nullopt);

// The tracks of disk `disk` (read as far as the chain allows); the base offset is
// 0 again afterwards.
ToolboxError ReadHeldDisk(FileIO& file, int disk, DiskTracks& out);

}  // namespace rz
