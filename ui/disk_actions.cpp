// SPDX-License-Identifier: MIT
#include <QCoreApplication>

#include "ui/disk_actions.h"

#include <algorithm>
#include <cstring>

#include "image/d88.h"
#include "image/d88_toolbox_files.h"
#include "image/file_io.h"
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

ToolboxError ExtractHeldDisk(FileIO& file, int disk, const std::string& out, bool replace) {
  D88Contents contents, part;
  ToolboxError e = OneDisk(file, disk, contents);
  file.baseOffset = 0;
  if (!e.ok()) return e;
  if (e = ExtractDisk(contents, disk, part); !e.ok()) return e;
  return WriteOutputFile(out, FileBytesOf(part), {HeldFileName(file)}, Options(replace));
}

ToolboxError ExportHeldDisk(FileIO& file, int disk, const std::string& out, bool replace) {
  // Refused on the same grounds as every toolbox operation, before the disk is read.
  D88Contents contents;
  ToolboxError e = OneDisk(file, disk, contents);
  file.baseOffset = 0;
  if (!e.ok()) return e;
  DiskTracks tracks;
  if (e = ReadHeldDisk(file, disk, tracks); !e.ok()) return e;
  std::vector<uint8_t> raw;
  if (e = ExportRaw(tracks, raw); !e.ok()) {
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

std::vector<int> TracksWithErrorSectors(const DiskTracks& disk) {
  std::vector<int> out;
  for (const TrackImage& t : disk.tracks) {
    const bool bad = std::any_of(t.sectors.begin(), t.sectors.end(), [](const D88Sector& s) {
      const uint8_t st = s.status;
      return st == kStatusIdCrc || st == kStatusDataCrc || st == kStatusNoAddressMark;
    });
    if (bad) out.push_back(t.track);
  }
  return out;
}

}  // namespace rz
