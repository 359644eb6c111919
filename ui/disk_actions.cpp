// SPDX-License-Identifier: MIT
#include <QCoreApplication>

#include "ui/disk_actions.h"

#include <algorithm>
#include <cstring>

#include "image/d88.h"
#include "image/d88_toolbox_files.h"
#include "image/d88_check_file.h"
#include "image/file_io.h"
#include "image/n88_fs_files.h"
#include "image/raw_image.h"

namespace rz {

namespace {

ToolboxError Fault(ToolboxFault fault, const std::string& file, int disk = 0) {
  ToolboxError e;
  e.fault = fault;
  e.file = file;
  e.disk = disk;
  return e;
}

ToolboxError OneDisk(FileIO& file, int disk, D88Contents& contents) {
  if (ToolboxError e = LoadD88(file, contents); !e.ok()) {
    if (e.file.empty()) e.file = HeldFileName(file);
    return e;
  }
  if (disk < 1 || disk > static_cast<int>(contents.disks.size())) {
    ToolboxError e = Fault(ToolboxFault::DiskOutOfRange, HeldFileName(file), disk);
    e.count = static_cast<int>(contents.disks.size());
    return e;
  }
  return {};
}

OutputOptions Options(bool replace) {
  OutputOptions o;
  o.force = replace;
  return o;
}

}  // namespace

std::string HeldFileName(const FileIO& file) { return std::string(file.name, strnlen(file.name, sizeof file.name)); }

ToolboxError EditHeldFile(FileIO& file, const std::function<ToolboxError(D88Contents&)>& edit) {
  const std::string path = HeldFileName(file);
  // The list shares the file with other readers; an edit holds it alone from the
  // read to the replacement, so that nothing appends to it or reads it half-replaced.
  if (!file.HoldAlone()) return Fault(ToolboxFault::CannotOpen, path);
  D88Contents contents;
  ToolboxError e = LoadD88(file, contents);
  if (e.ok()) e = edit(contents);
  if (!e.ok()) {
    file.ShareAgain();
    if (e.file.empty()) e.file = path;
    return e;
  }
  const SafeWriteResult w = WriteFileSafely(path, FileBytesOf(contents), SafeFileWriter::Mode::Replace);
  file.baseOffset = 0;
  if (!w.ok()) {
    file.ShareAgain();
    e = Fault(ToolboxFault::WriteFailed, path);
    e.write = w;
    return e;
  }
  // The held handle still names the replaced file; take the new one.
  if (!file.Open(path, FileIO::ReadOnly)) return Fault(ToolboxFault::CannotOpen, path);
  return {};
}

ToolboxError EditHeldN88Disk(FileIO& file, int disk, const std::function<N88WriteResult(std::vector<uint8_t>&)>& change,
                             N88WriteResult& result) {
  result = N88WriteResult{};
  return EditHeldFile(file, [&](D88Contents& contents) { return ChangeN88Disk(contents, disk, change, result); });
}

ToolboxError AppendHeldBlankDisk(FileIO& file, int mediaCode, const std::string& utf8Name, bool fileSystem, int& number) {
  std::vector<uint8_t> disk;
  if (ToolboxError e = CreateBlankDisk(mediaCode, utf8Name, fileSystem, disk); !e.ok()) {
    if (e.file.empty()) e.file = HeldFileName(file);
    return e;
  }
  return EditHeldFile(file, [&](D88Contents& contents) {
    contents.disks.push_back(disk);
    number = static_cast<int>(contents.disks.size());
    return ToolboxError{};
  });
}

ToolboxError ExtractHeldDisk(FileIO& file, int disk, const std::string& out, bool replace) {
  D88Contents contents, part;
  ToolboxError e = OneDisk(file, disk, contents);
  file.baseOffset = 0;
  if (!e.ok()) return e;
  if (e = ExtractDisk(contents, disk, part); !e.ok()) return e;
  return WriteOutputFile(out, FileBytesOf(part), {HeldFileName(file)}, Options(replace));
}

ToolboxError ExportHeldDisk(FileIO& file, int disk, const std::string& out, bool replace,
                            std::optional<uint8_t> fill) {
  // Refused on the same grounds as every toolbox operation, before the disk is read.
  D88Contents contents;
  ToolboxError e = OneDisk(file, disk, contents);
  file.baseOffset = 0;
  if (!e.ok()) return e;
  DiskTracks tracks;
  if (e = ReadHeldDisk(file, disk, tracks); !e.ok()) return e;
  std::vector<uint8_t> raw;
  if (e = ExportRaw(tracks, raw, fill); !e.ok()) {
    e.disk = disk;
    if (e.file.empty()) e.file = HeldFileName(file);
    return e;
  }
  return WriteOutputFile(out, raw, {HeldFileName(file)}, Options(replace));
}

ToolboxError ReadHeldDisk(FileIO& file, int disk, DiskTracks& out) {
  // Only the chain up to the disk and the disk itself are read: a selection in a
  // long file stays quick.
  ToolboxError e;
  std::string why;
  if (!LocateDisk(file, disk)) {
    e = Fault(ToolboxFault::DamagedDisk, HeldFileName(file), disk);
    e.detail = {Verbatim(QCoreApplication::translate("rz::DiskListDialog", "ディスクの位置が分かりません").toStdString())};
  } else if (!ReadDiskTracks(file, out, why)) {
    e = Fault(ToolboxFault::DamagedDisk, HeldFileName(file), disk);
    e.detail = {Verbatim(why)};
  }
  file.baseOffset = 0;
  return e;
}

}  // namespace rz
