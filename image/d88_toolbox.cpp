// SPDX-License-Identifier: MIT
// The toolbox's operations on disks held in memory; files are read whole (a disk
// is at most 4 MiB) so that each operation sees the complete input before it acts.
#include "image/d88_toolbox.h"

#include <algorithm>
#include <cstdio>

#include "image/d88_check.h"
#include "image/d88_check_file.h"
#include "image/d88_file_name.h"
#include "image/file_io.h"
#include "image/sjis.h"

namespace rz {

namespace {

constexpr size_t kNameBytes = 16;
constexpr size_t kProtectOffset = 26;

ToolboxError Fault(ToolboxFault fault, int disk = 0, int count = 0) {
  ToolboxError e;
  e.fault = fault;
  e.disk = disk;
  e.count = count;
  return e;
}

ToolboxError CheckDiskNumber(const D88Contents& contents, int disk);

ToolboxError CheckUsableDisk(const D88Contents& contents, int disk) {
  if (ToolboxError e = CheckDiskNumber(contents, disk); !e.ok()) return e;
  return DamageOf(contents, disk);
}

ToolboxError CheckDiskNumber(const D88Contents& contents, int disk) {
  const int count = static_cast<int>(contents.disks.size());
  if (disk < 1 || disk > count) return Fault(ToolboxFault::DiskOutOfRange, disk, count);
  if (contents.disks[static_cast<size_t>(disk - 1)].size() < static_cast<size_t>(kDiskHeaderSize)) {
    ToolboxError e = Fault(ToolboxFault::DamagedDisk, disk, count);
    e.detail = {Say("ヘッダが欠けている")};
    return e;
  }
  return {};
}

bool ReadFully(FileIO& file, uint8_t* buffer, size_t n) {
  size_t done = 0;
  while (done < n) {
    const int got = file.Read(buffer + done, static_cast<int>(n - done));
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

ToolboxError DamageOf(const D88Contents& contents, int disk) {
  for (const DamagedDisk& d : contents.damaged) {
    if (disk != 0 && d.disk != disk) continue;
    ToolboxError e = Fault(ToolboxFault::DamagedDisk, d.disk, static_cast<int>(contents.disks.size()));
    e.detail = {d.detail};
    return e;
  }
  return {};
}

ToolboxError CheckChainBeforeToolbox(const DiskList& list, int64_t fileLength) {
  if (list.end == ChainEnd::Damaged) {
    if (list.disks.empty()) return Fault(ToolboxFault::NotD88);
    return Fault(ToolboxFault::DamagedChain, list.disks.back().number, static_cast<int>(list.disks.size()));
  }
  for (const DiskListEntry& d : list.disks) {
    if (static_cast<int64_t>(d.offset) + d.size > fileLength) return Fault(ToolboxFault::TruncatedDisk, d.number);
    // A disk cannot be smaller than its own header; the edits write into it.
    if (d.size < static_cast<uint32_t>(kDiskHeaderSize)) {
      ToolboxError e = Fault(ToolboxFault::DamagedDisk, d.number);
      e.detail = {Say("ディスクの大きさ %s バイトはヘッダより小さい", std::to_string(d.size))};
      return e;
    }
  }
  return {};
}

ToolboxError CheckChainOf(FileIO& file, DiskList& list) {
  file.baseOffset = 0;
  if (!file.Seek(0, 2)) return Fault(ToolboxFault::CannotRead);
  const int64_t length = file.Tell();
  list = ListDisks(file);
  if (list.end == ChainEnd::Damaged) {
    // The walk stops before a disk that is cut short or smaller than its header:
    // name that disk rather than the good one before it (or the file as no D88).
    const int64_t next = list.disks.empty() ? 0 : list.disks.back().offset + list.disks.back().size;
    const int number = static_cast<int>(list.disks.size()) + 1;
    uint8_t sizeField[4];
    if (file.Seek(next + kDiskSizeOffset, 0) && ReadFully(file, sizeField, sizeof sizeField)) {
      const uint32_t size = GetLe32(sizeField);
      if (size != 0 && size < static_cast<uint32_t>(kDiskHeaderSize)) {
        ToolboxError e = Fault(ToolboxFault::DamagedDisk, number);
        e.detail = {Say("ディスクの大きさ %s バイトはヘッダより小さい", std::to_string(size))};
        return e;
      }
      if (size <= kLargestDiskSize && next + size > length) return Fault(ToolboxFault::TruncatedDisk, number);
    }
  }
  return CheckChainBeforeToolbox(list, length);
}

ToolboxError LoadD88(FileIO& file, D88Contents& out) {
  out = D88Contents{};
  if (!file.IsOpen()) return Fault(ToolboxFault::CannotOpen);
  file.baseOffset = 0;
  if (!file.Seek(0, 2)) return Fault(ToolboxFault::CannotRead);
  const int64_t length = file.Tell();
  DiskList list;
  if (ToolboxError e = CheckChainOf(file, list); !e.ok()) return e;
  // A disk that a write-back or `info` would refuse as damaged is noted: nothing is
  // made of it but its removal.
  for (const DiskListEntry& d : list.disks) {
    file.baseOffset = d.offset;
    const DiskCheck check = CheckDisk(file);
    file.baseOffset = 0;
    if (check.Damaged()) out.damaged.push_back({d.number, DiskFaultText(check.faults.front())});
  }

  int64_t end = 0;
  for (const DiskListEntry& d : list.disks) {
    std::vector<uint8_t> bytes(d.size);
    if (!file.Seek(d.offset, 0) || !ReadFully(file, bytes.data(), bytes.size())) {
      return Fault(ToolboxFault::CannotRead, d.number);
    }
    out.disks.push_back(std::move(bytes));
    end = static_cast<int64_t>(d.offset) + d.size;
  }
  if (list.end == ChainEnd::Unfinished && end < length) {
    out.tail.resize(static_cast<size_t>(length - end));
    if (!file.Seek(end, 0) || !ReadFully(file, out.tail.data(), out.tail.size())) {
      return Fault(ToolboxFault::CannotRead);
    }
  }
  return {};
}

std::vector<uint8_t> FileBytesOf(const D88Contents& contents) {
  std::vector<uint8_t> bytes;
  for (const auto& d : contents.disks) bytes.insert(bytes.end(), d.begin(), d.end());
  bytes.insert(bytes.end(), contents.tail.begin(), contents.tail.end());
  return bytes;
}

ToolboxError ExtractDisk(const D88Contents& in, int disk, D88Contents& out) {
  if (ToolboxError e = CheckUsableDisk(in, disk); !e.ok()) return e;
  out = D88Contents{};
  out.disks.push_back(in.disks[static_cast<size_t>(disk - 1)]);
  return {};
}

std::vector<D88Contents> SplitDisks(const D88Contents& in) {
  std::vector<D88Contents> parts;
  for (const auto& d : in.disks) {
    D88Contents part;
    part.disks.push_back(d);
    parts.push_back(std::move(part));
  }
  return parts;
}

std::string SplitPartName(const std::string& path, int number) {
  // The extension is the last dot's part of the file's own name, not a dot that
  // starts the name (".hidden") or sits in a folder's name.
  const size_t nameStart = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
  const size_t dot = path.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > nameStart;
  const std::string stem = hasExtension ? path.substr(0, dot) : path;
  const std::string extension = hasExtension ? path.substr(dot) : std::string(kD88Extension);
  char digits[16];
  std::snprintf(digits, sizeof digits, "-%02d", number);
  return stem + digits + extension;
}

D88Contents MergeDisks(const std::vector<D88Contents>& inputs) {
  D88Contents merged;
  for (const D88Contents& in : inputs) merged.disks.insert(merged.disks.end(), in.disks.begin(), in.disks.end());
  return merged;
}

bool EncodeDiskName(const std::string& utf8Name, std::string& sjis) {
  // The converter stands '?' for what it cannot convert: more '?' out than in
  // means a character (or a broken UTF-8 sequence) had no Shift-JIS form.
  const std::string converted = Utf8ToSjis(utf8Name);
  if (std::count(converted.begin(), converted.end(), '?') != std::count(utf8Name.begin(), utf8Name.end(), '?')) {
    return false;
  }
  sjis = CutSjis(converted, kNameBytes);
  return true;
}

ToolboxError RenameDisk(D88Contents& contents, int disk, const std::string& utf8Name) {
  if (ToolboxError e = CheckUsableDisk(contents, disk); !e.ok()) return e;
  std::string sjis;
  if (!EncodeDiskName(utf8Name, sjis)) return Fault(ToolboxFault::NameNotEncodable, disk);
  std::vector<uint8_t>& bytes = contents.disks[static_cast<size_t>(disk - 1)];
  // Byte 16 ends a 16-byte name and is left as it is, as after a reception.
  std::fill(bytes.begin(), bytes.begin() + kNameBytes, uint8_t{0});
  std::copy(sjis.begin(), sjis.end(), bytes.begin());
  return {};
}

ToolboxError SetWriteProtect(D88Contents& contents, int disk, bool protect) {
  if (ToolboxError e = CheckUsableDisk(contents, disk); !e.ok()) return e;
  contents.disks[static_cast<size_t>(disk - 1)][kProtectOffset] = protect ? kProtectOn : 0x00;
  return {};
}

ToolboxError DeleteDisk(D88Contents& contents, int disk) {
  if (ToolboxError e = CheckDiskNumber(contents, disk); !e.ok()) return e;
  contents.disks.erase(contents.disks.begin() + (disk - 1));
  // The damaged disks after it move up by one; the deleted one is gone.
  std::vector<DamagedDisk> left;
  for (DamagedDisk d : contents.damaged) {
    if (d.disk == disk) continue;
    if (d.disk > disk) --d.disk;
    left.push_back(d);
  }
  contents.damaged = left;
  return {};
}

}  // namespace rz
