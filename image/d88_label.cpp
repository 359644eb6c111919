// SPDX-License-Identifier: MIT
// The name and the write-protect flag of a disk: the name as stored, and patching
// both into a received disk.
#include <cstring>

#include "image/d88.h"
#include "image/file_io.h"
#include "image/sjis.h"

namespace rz {

namespace {
constexpr int kNameBytes = kDiskNameBytes;
}  // namespace

std::string DiskNameBytes(const uint8_t* header) {
  const auto* name = reinterpret_cast<const char*>(header + kDiskNameOffset);
  return std::string(name, strnlen(name, kNameBytes));
}

bool WriteDiskLabel(FileIO& file, const std::string& utf8Name, bool protect) {
  return WriteDiskLabelBytes(file, Utf8ToSjis(utf8Name), protect);
}

bool WriteDiskLabelBytes(FileIO& file, const std::string& sjisName, bool protect) {
  // Cut on a character boundary so that no half of a double-byte character is left
  // for the name's last byte; byte 16 (the name's end) is left as it is.
  const std::string sjis = CutSjis(sjisName, kNameBytes);
  uint8_t name[kNameBytes] = {};
  // The name field is fixed-size and needs no terminator (a 16-byte name fills it).
  std::memcpy(name, sjis.data(), sjis.size());  // NOLINT(bugprone-not-null-terminated-result)
  const uint8_t protectByte = protect ? kProtectOn : 0x00;

  if (!file.Seek(kDiskNameOffset, 0) || file.Write(name, kNameBytes) != kNameBytes) return false;
  if (!file.Seek(kDiskProtectOffset, 0) || file.Write(&protectByte, 1) != 1) return false;
  return true;
}

}  // namespace rz
