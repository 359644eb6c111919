// SPDX-License-Identifier: MIT
// The N88-DISK BASIC file system of one disk already read into memory: its
// directory, its allocation table and the bytes of its files. Damage (a chain that
// loops or leaves the disk, a sector missing or read with an error) is reported
// with what it cost, never followed outside the disk's tracks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/d88_tracks.h"

namespace rz {

// Where the file system keeps its tables, and how big a cluster is.
struct N88Layout {
  const char* name = "";     // "2D" or "2HD"
  int systemTrack = 0;       // D88 track index (cylinder * 2 + head)
  int directoryFirst = 0;    // sector numbers (R) on the system track
  int directoryLast = 0;
  int idSector = 0;
  int fatFirst = 0;          // the first of three copies
  int fatLast = 0;
  int clusters = 0;          // entries of the allocation table in use
  int sectorsPerCluster = 0;
  int clustersPerTrack = 0;  // 2 on 2D (half a side each), 1 on 2HD
};

const N88Layout& N88Layout2D();
const N88Layout& N88Layout2HD();
// The layout a disk of the media code carries; nullptr for a kind that carries no
// file system (only 2D and 2HD disks carry one).
const N88Layout* N88LayoutOfMedia(int mediaCode);

// Allocation table values.
constexpr uint8_t kN88LastCluster = 0xC0;  // + sectors used in the last cluster
constexpr uint8_t kN88Reserved = 0xFE;
constexpr uint8_t kN88Free = 0xFF;

// The sectors of both layouts hold 256 bytes.
constexpr int kN88SectorSize = 256;

// Directory entry bytes.
constexpr int kN88EntrySize = 16;
constexpr int kN88NameSize = 6;       // the name, padded with spaces
constexpr int kN88ExtensionSize = 3;  // the extension, the same
constexpr uint8_t kN88EntryDeleted = 0x00;
constexpr uint8_t kN88EntryEnd = 0xFF;

// Attribute bits.
constexpr uint8_t kN88AttrMachineCode = 0x01;
constexpr uint8_t kN88AttrWriteProtected = 0x10;
constexpr uint8_t kN88AttrEncrypted = 0x20;
constexpr uint8_t kN88AttrReadAfterWrite = 0x40;
constexpr uint8_t kN88AttrBasic = 0x80;

enum class N88Kind { Ascii, Basic, MachineCode };

// The byte that ends an ASCII file.
constexpr uint8_t kN88AsciiEnd = 0x1A;
// A machine code file starts with its load and end addresses.
constexpr int kN88MachineCodeHeader = 4;

struct N88Entry {
  int slot = 0;              // position in the directory, from 0
  std::string name;          // 6 bytes as stored, trailing spaces cut
  std::string extension;     // 3 bytes as stored, trailing spaces cut
  uint8_t attribute = 0;
  uint8_t startCluster = 0;
  N88Kind kind = N88Kind::Ascii;
  bool writeProtected = false;
  bool encrypted = false;
  bool readAfterWrite = false;
  int clusters = 0;          // clusters of the chain that could be followed
  std::vector<int> chain;    // those clusters, in the chain's order
  int64_t storedBytes = 0;   // bytes of the sectors the chain holds
  int64_t size = -1;         // what the kind tells: ASCII up to 0x1A, machine code
                             // from its addresses; -1 when not known
  std::vector<std::string> damage;  // what is wrong with the chain or its sectors
};

struct N88Directory {
  const N88Layout* layout = nullptr;
  std::vector<N88Entry> files;
  int freeClusters = 0;
  int64_t freeBytes = 0;
  std::vector<std::string> warnings;  // table damage that does not stop the listing
};

struct N88File {
  N88Kind kind = N88Kind::Ascii;
  std::vector<uint8_t> bytes;        // ASCII up to 0x1A, the others as stored
  bool hasAddresses = false;         // machine code: the header's addresses
  uint16_t loadAddress = 0;
  uint16_t endAddress = 0;
  std::vector<std::string> damage;   // what is missing or unreliable, empty when whole
};

// The layout of the disk's file system, or nullptr with `error` set when the disk
// has none (other media, the system track or its tables missing or not plausible).
const N88Layout* FindN88Layout(const DiskTracks& disk, std::string& error);

// Reads the directory and allocation table. False with `error` set (English) when
// the disk has no N88-DISK BASIC file system.
bool ReadN88Directory(const DiskTracks& disk, N88Directory& out, std::string& error);

// The bytes of one listed file. Damage is reported in `out.damage`; missing sectors
// are filled with zero bytes so the rest keeps its place.
N88File ExtractN88File(const DiskTracks& disk, const N88Directory& dir, const N88Entry& entry);

// What a machine-code file holds: its 4-byte address header and the code from the
// load to the end address (what BLOAD reads); the rest of its last cluster is no
// part of it. The bytes as stored when the addresses do not fit in them.
std::vector<uint8_t> MachineCodeBytes(const N88File& file);

// Display texts.
const char* N88KindText(N88Kind kind);  // "ASCII", "BASIC", "machine code"
std::string N88FileName(const N88Entry& entry);  // NAME.EXT as UTF-8
std::string N88AddressText(uint16_t address);    // "&HC000", as N88-BASIC writes it

}  // namespace rz
