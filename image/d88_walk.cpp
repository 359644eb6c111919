// SPDX-License-Identifier: MIT
// Walking the chain of disks in a D88 file: finding disk N or the append position,
// and listing the disks for the disk list.
#include <algorithm>
#include <cstdint>

#include "image/d88.h"
#include "image/file_io.h"

namespace rz {

namespace {


// The file's length, measured from its true start (the base offset is ignored).
int64_t MeasureLength(FileIO& file) {
  if (!file.Seek(0, 2)) return 0;
  return file.Tell() + file.baseOffset;
}

// A size that no disk can have: none, too large, or too small to hold its header.
bool IsChainBreak(uint32_t size) {
  return size < static_cast<uint32_t>(kDiskHeaderSize) || size > kLargestDiskSize;
}

// A disk whose size reaches past the end of the file was cut short: what follows it
// is not where the next disk would start, and a disk appended behind it would leave
// a gap of whatever lies in the file there.
bool IsCutShort(int64_t offset, uint32_t size, int64_t length) { return offset + size > length; }

// The size field of the disk at `offset`; bytes beyond the end of the file read as 0.
uint32_t ReadSizeField(FileIO& file, int64_t offset) {
  uint8_t bytes[4] = {};
  if (!file.Seek(offset + kDiskSizeOffset, 0)) return 0;
  int got = file.Read(bytes, 4);
  if (got != 4) return 0;
  return GetLe32(bytes);
}

}  // namespace

bool LocateDisk(FileIO& file, int n, ChainEnd* howEnded, int* disksPassed) {
  ChainEnd ended = ChainEnd::EndOfFile;
  const int64_t length = MeasureLength(file);
  file.baseOffset = 0;

  int64_t offset = 0;
  int passed = 0;
  while (n >= 1 && passed < n && offset < length) {
    const uint32_t size = ReadSizeField(file, offset);
    if (size == kUnfinishedDiskMarker) {
      ended = ChainEnd::Unfinished;
      break;
    }
    // Disk N itself may be cut short: it is found, and the check before its
    // write-back names what is missing. A cut disk passed over ends the chain.
    const bool passOver = passed < n - 1;
    if (IsChainBreak(size) || (passOver && IsCutShort(offset, size, length))) {
      // The base stays at 0: a caller that appended anyway would overwrite disk 1,
      // so the caller must look at howEnded before writing.
      if (howEnded) *howEnded = ChainEnd::Damaged;
      file.Seek(0, 0);
      return false;
    }
    if (passOver) offset += size;
    ++passed;
  }

  // The disks passed over: disk N itself when it exists, otherwise the number of
  // disks the new one is appended behind.
  if (disksPassed) *disksPassed = passed;
  file.baseOffset = offset;
  file.Seek(0, 0);
  if (howEnded) *howEnded = ended;
  return n >= 0 && passed == n;
}

DiskList ListDisks(FileIO& file) {
  DiskList list;
  const int64_t length = MeasureLength(file);
  file.baseOffset = 0;

  int64_t offset = 0;
  while (offset < length) {
    uint8_t header[kDiskHeaderSize] = {};
    int got = 0;
    if (file.Seek(offset, 0)) got = std::max(0, file.Read(header, kDiskHeaderSize));
    // A header cut so short that its size field is incomplete is no disk: its size
    // reads as 0, as in the walk that finds a disk.
    const uint32_t size = got >= kDiskSizeOffset + 4 ? GetLe32(header + kDiskSizeOffset) : 0;
    if (size == kUnfinishedDiskMarker) {
      list.end = ChainEnd::Unfinished;
      return list;
    }
    if (IsChainBreak(size) || IsCutShort(offset, size, length)) {
      list.end = ChainEnd::Damaged;
      list.cutShort = !IsChainBreak(size);
      return list;
    }
    DiskListEntry entry;
    entry.number = static_cast<int>(list.disks.size()) + 1;
    entry.offset = offset;
    entry.size = size;
    // Name, protect and media lie in the first 28 bytes, all read when the size
    // field was; the rest of a short header is never shown.
    entry.nameBytes = DiskNameBytes(header);
    entry.writeProtect = header[kDiskProtectOffset];
    entry.mediaType = header[kDiskMediaOffset];
    entry.headerComplete = got == kDiskHeaderSize;
    list.disks.push_back(entry);
    offset += size;
  }
  return list;
}

ProtectState ProtectStateOf(uint8_t protectByte) {
  switch (protectByte >> 4) {
    case 0: return ProtectState::Off;
    case 1: return ProtectState::On;
    default: return ProtectState::Unknown;
  }
}

const char* ProtectText(uint8_t protectByte) {
  switch (ProtectStateOf(protectByte)) {
    case ProtectState::Off: return "";
    case ProtectState::On: return "ON";
    case ProtectState::Unknown: break;
  }
  return "???";
}

}  // namespace rz
