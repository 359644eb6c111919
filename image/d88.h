// SPDX-License-Identifier: MIT
// The D88 disk image container: several disks one after another, each a 688-byte
// header with a track table followed by 16-byte sector records.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rz {

class FileIO;

constexpr int kDiskHeaderSize = 688;
constexpr int kSectorHeaderSize = 16;
constexpr int kTrackTableEntries = 164;
constexpr int kTracks2D = 84;
constexpr int kTracks2DD = 164;
constexpr uint32_t kUnfinishedDiskMarker = 0xDEADD13C;
constexpr uint32_t kLargestDiskSize = 0x400000;

// Where the disk header's fields lie (the size and table fields little-endian).
constexpr int kDiskNameOffset = 0;
constexpr int kDiskNameSize = 17;
constexpr int kDiskNameBytes = kDiskNameSize - 1;  // a label's name; the 17th byte ends it
constexpr int kDiskProtectOffset = 26;
constexpr int kDiskMediaOffset = 27;
constexpr int kDiskSizeOffset = 28;
constexpr int kTrackTableOffset = 32;  // 4 bytes an entry
// Some files carry a header of 672 bytes (room for 160 table entries); a track that
// starts before that lies inside the track table itself.
constexpr uint32_t kShortestHeader = 672;
// More records than any track can hold: a count beyond it is damage, not a track.
constexpr int kMostSectorsPerTrack = 255;

// Header media byte values.
constexpr uint8_t kMediaByte2D = 0x00;
constexpr uint8_t kMediaByte2DD = 0x10;
constexpr uint8_t kMediaByte2HD = 0x20;
constexpr uint8_t kProtectOn = 0x10;

// Sector status values.
constexpr uint8_t kStatusOk = 0x00;
constexpr uint8_t kStatusIdCrc = 0xA0;
constexpr uint8_t kStatusDataCrc = 0xB0;
constexpr uint8_t kStatusNoAddressMark = 0xF0;
constexpr uint8_t kDeletedMark = 0x10;
constexpr uint8_t kDensityMfm = 0x00;
constexpr uint8_t kDensityFm = 0x40;

struct DiskHeader {
  std::array<uint8_t, kDiskNameSize> name{};  // Shift-JIS, NUL-ended
  uint8_t writeProtect = 0;
  uint8_t mediaType = 0;
  uint32_t diskSize = 0;
  std::array<uint32_t, kTrackTableEntries> trackTable{};

  static DiskHeader Unpack(const uint8_t* bytes);  // 688 bytes
  void Pack(uint8_t* bytes) const;                 // 688 bytes; reserved bytes 0
};

struct SectorHeader {
  uint8_t c = 0, h = 0, r = 0, n = 0;
  uint16_t sectorCount = 0;
  uint8_t density = 0;
  uint8_t deleted = 0;
  uint8_t status = 0;
  uint16_t dataSize = 0;

  static SectorHeader Unpack(const uint8_t* bytes);  // 16 bytes
  void Pack(uint8_t* bytes) const;                   // 16 bytes; reserved bytes 0
};

// Little-endian field access for raw header buffers.
uint32_t GetLe32(const uint8_t* p);
uint16_t GetLe16(const uint8_t* p);
void PutLe32(uint8_t* p, uint32_t v);
void PutLe16(uint8_t* p, uint16_t v);

// How the append walk ended: at the end of the file, at a disk marked unfinished (an
// interrupted reception), or at a damaged size chain; its boolean result alone cannot
// tell these apart.
enum class ChainEnd { EndOfFile, Unfinished, Damaged };

// Sets the file's base offset to the start of disk N (1-based), or to the append
// position when there are fewer than N complete disks. True when disk N exists.
// A size field of 0, below the header's 688 bytes or above 4 MiB, or one of a disk
// before disk N that reaches past the end of the file, is a damaged chain: false,
// base offset 0. Disk N itself may be cut short (CheckDisk tells).
bool LocateDisk(FileIO& file, int n, ChainEnd* howEnded = nullptr, int* disksPassed = nullptr);

// Writes the name (UTF-8, converted to Shift-JIS and cut at 16 bytes) and the
// write-protect byte into the disk at the file's base offset.
bool WriteDiskLabel(FileIO& file, const std::string& utf8Name, bool protect);
// The same with the name given as Shift-JIS bytes.
bool WriteDiskLabelBytes(FileIO& file, const std::string& sjisName, bool protect);

// The disk name's Shift-JIS bytes as stored in the header that starts at `header`:
// up to the first NUL, at most 16 (the 17th byte of the field ends the name whatever
// it holds).
std::string DiskNameBytes(const uint8_t* header);

// Clears the header bytes at and beyond the disk's first track data.
void NormalizeHeader(uint8_t* header);

// One entry of the disk list.
struct DiskListEntry {
  int number = 0;          // 1-based
  int64_t offset = 0;      // file offset of the disk
  uint32_t size = 0;
  std::string nameBytes;   // Shift-JIS bytes as stored, up to the NUL (at most 17)
  uint8_t writeProtect = 0;
  uint8_t mediaType = 0;
  bool headerComplete = true;  // false: the file ended inside this header
};

struct DiskList {
  std::vector<DiskListEntry> disks;
  ChainEnd end = ChainEnd::EndOfFile;
  bool cutShort = false;  // the damage: the file ends inside the disk after the last listed
};

// Walks the disks of an open file from offset 0 (base offset left at 0).
DiskList ListDisks(FileIO& file);

// The write-protect byte by its high nibble: 0 off, 1 on, anything else unknown.
// The disk list and `info` both show it by this rule.
enum class ProtectState { Off, On, Unknown };
ProtectState ProtectStateOf(uint8_t protectByte);

// The disk list's text of the protect byte: "" / "ON" / "???" (its media byte's is
// MediaTypeText, image/media_codes.h).
const char* ProtectText(uint8_t protectByte);

}  // namespace rz
