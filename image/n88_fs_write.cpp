// SPDX-License-Identifier: MIT
// The N88-DISK BASIC file system written. The disk's bytes are read into tracks
// with where each sector's data lies; every change is worked out on copies of
// the tables and only written into the bytes once nothing can refuse it.
#include "image/n88_fs_write.h"

#include <algorithm>
#include <cstdlib>

#include "image/d88.h"
#include "image/d88_tracks.h"
#include "image/media_codes.h"
#include "image/raw_image.h"
#include "image/user_text.h"

namespace rz {

namespace {

N88WriteResult Refused(N88WriteFault fault, std::string detail) {
  N88WriteResult r;
  r.fault = fault;
  r.detail = std::move(detail);
  return r;
}

// A sector the writer may overwrite: there, whole and read without error.
bool Writable(const D88Sector* s) {
  return s != nullptr && s->status == kStatusOk && !s->Deleted() && s->data.size() == kN88SectorSize;
}

std::string Padded(const std::string& field, int size) {
  std::string s = field;
  s.resize(static_cast<size_t>(size), ' ');
  return s;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

std::string Shown(const N88Name& n) { return n.extension.empty() ? n.name : n.name + "." + n.extension; }

// A name the file system can hold as it is: ParseN88Name takes it back unchanged.
bool Holdable(const N88Name& name, std::string& why) {
  N88Name checked;
  return ParseN88Name(Shown(name), checked, why) && checked.name == name.name && checked.extension == name.extension;
}

// The file system of one disk, checked whole, with the places its tables lie.
struct OpenFs {
  DiskTracks disk;
  N88Directory dir;
  const N88Layout* layout = nullptr;
  std::vector<uint8_t> fatSector;             // the first copy, all 256 bytes
  std::vector<D88Sector*> directory;        // the directory sectors in order
  std::vector<D88Sector*> fats;             // the three copies
};

N88WriteResult OpenFileSystem(const std::vector<uint8_t>& bytes, OpenFs& fs) {
  std::string error;
  if (!ParseDiskTracks(bytes, fs.disk, error)) return Refused(N88WriteFault::DiskDamaged, "the disk is damaged: " + error);
  if (ProtectStateOf(fs.disk.header.writeProtect) != ProtectState::Off)
    return Refused(N88WriteFault::DiskProtected, "the disk is write-protected (see `unprotect`)");
  if (!ReadN88Directory(fs.disk, fs.dir, error)) return Refused(N88WriteFault::NoFileSystem, error);
  fs.layout = fs.dir.layout;
  const N88Layout& l = *fs.layout;
  for (int r = l.directoryFirst; r <= l.fatLast; ++r) {
    D88Sector* s = FindSector(fs.disk, l.systemTrack, r);
    if (!Writable(s))
      return Refused(N88WriteFault::FileSystemDamaged, "sector " + std::to_string(r) + " of the system track (track " +
                                                           std::to_string(l.systemTrack) +
                                                           ") is missing, short or read with an error");
    if (r <= l.directoryLast) fs.directory.push_back(s);
    if (r >= l.fatFirst) fs.fats.push_back(s);
  }
  if (!fs.dir.warnings.empty()) return Refused(N88WriteFault::FileSystemDamaged, fs.dir.warnings.front());
  for (const D88Sector* f : fs.fats) {
    if (f->data != fs.fats.front()->data)
      return Refused(N88WriteFault::FileSystemDamaged, "the allocation table copies differ");
  }
  fs.fatSector = fs.fats.front()->data;
  std::vector<int> owner(static_cast<size_t>(l.clusters), -1);
  for (size_t i = 0; i < fs.dir.files.size(); ++i) {
    const N88Entry& e = fs.dir.files[i];
    const std::string name = N88FileName(e);
    if (!e.damage.empty()) return Refused(N88WriteFault::FileSystemDamaged, name + ": " + e.damage.front());
    for (int c : e.chain) {
      int& o = owner[static_cast<size_t>(c)];
      if (o >= 0)
        return Refused(N88WriteFault::FileSystemDamaged,
                       "cluster " + std::to_string(c) + " belongs to two files (" +
                           N88FileName(fs.dir.files[static_cast<size_t>(o)]) + " and " + name + ")");
      o = static_cast<int>(i);
    }
  }
  return {};
}

uint8_t* EntryBytes(OpenFs& fs, int slot) {
  const int perSector = kN88SectorSize / kN88EntrySize;
  return fs.directory[static_cast<size_t>(slot / perSector)]->data.data() + (slot % perSector) * kN88EntrySize;
}

int SlotCount(const OpenFs& fs) {
  return static_cast<int>(fs.directory.size()) * (kN88SectorSize / kN88EntrySize);
}

// The file of the name: one stored exactly so before one that differs in case, so
// that of "abc" and "ABC" on one disk each is the one named.
const N88Entry* Find(const OpenFs& fs, const N88Name& name, size_t* index = nullptr) {
  for (const bool exact : {true, false}) {
    for (size_t i = 0; i < fs.dir.files.size(); ++i) {
      const N88Entry& e = fs.dir.files[i];
      if (exact ? e.name == name.name && e.extension == name.extension : SameN88Name({e.name, e.extension}, name)) {
        if (index) *index = i;
        return &e;
      }
    }
  }
  return nullptr;
}

// Writes the changed tables and sectors into the disk's bytes: each sector's data
// goes back where it was read from.
void Store(std::vector<uint8_t>& bytes, const DiskTracks& disk, const D88Sector& s) {
  std::copy(s.data.begin(), s.data.end(), bytes.begin() + DataOffsetOf(disk, s));
}

void StoreTables(std::vector<uint8_t>& bytes, OpenFs& fs) {
  for (D88Sector* f : fs.fats) {
    f->data = fs.fatSector;
    Store(bytes, fs.disk, *f);
  }
  for (const D88Sector* d : fs.directory) Store(bytes, fs.disk, *d);
}

void WriteEntryName(uint8_t* e, const N88Name& name) {
  const std::string n = Padded(name.name, kN88NameSize);
  const std::string x = Padded(name.extension, kN88ExtensionSize);
  std::copy(n.begin(), n.end(), e);
  std::copy(x.begin(), x.end(), e + kN88NameSize);
}

}  // namespace

ToolboxError CreateBlankDisk(int mediaCode, const std::string& utf8Name, bool fileSystem,
                             std::vector<uint8_t>& disk) {
  const std::vector<RawGeometry> geometries = RawGeometriesOf(mediaCode);
  ToolboxError e;
  if (geometries.empty()) {
    e.fault = ToolboxFault::DamagedDisk;
    e.detail = {Say("メディアの種類 %s は作れません", std::to_string(mediaCode))};
    return e;
  }
  const N88Layout* layout = N88LayoutOfMedia(mediaCode);
  if (fileSystem && layout == nullptr) {
    e.fault = ToolboxFault::DamagedDisk;
    e.detail = {Say("N88-DISK BASIC のファイルシステムは 2D と 2HD のディスクにだけ作れます")};
    return e;
  }
  const RawGeometry& g = geometries.front();
  std::vector<uint8_t> raw(g.ImageBytes(), kN88FormatFill);
  if (fileSystem) {
    // The system track's clusters are reserved in each copy of the table; every
    // other entry stays free, the directory empty and the ID sector as formatted.
    const size_t track = static_cast<size_t>(layout->systemTrack) * g.sectors * g.SectorBytes();
    for (int r = layout->fatFirst; r <= layout->fatLast; ++r) {
      const size_t fat = track + static_cast<size_t>(r - 1) * g.SectorBytes();
      for (int k = 0; k < layout->clustersPerTrack; ++k)
        raw[fat + static_cast<size_t>(layout->systemTrack * layout->clustersPerTrack + k)] = kN88Reserved;
    }
  }
  return ImportRaw(raw, mediaCode, utf8Name, disk);
}

bool ParseN88Name(const std::string& bytes, N88Name& out, std::string& why) {
  const size_t dot = bytes.rfind('.');
  out.name = dot == std::string::npos ? bytes : bytes.substr(0, dot);
  out.extension = dot == std::string::npos ? std::string() : bytes.substr(dot + 1);
  if (out.name.empty()) {
    why = "the name is empty";
    return false;
  }
  if (out.name.size() > kN88NameSize || out.extension.size() > kN88ExtensionSize) {
    why = "a name holds up to 6 characters and an extension up to 3";
    return false;
  }
  for (const std::string* part : {&out.name, &out.extension}) {
    for (const char ch : *part) {
      const uint8_t b = static_cast<uint8_t>(ch);
      // Control codes and 0xFF cannot be typed into a file name; '"' ends one, ':'
      // names a drive, '.' parts the extension, '*' and '?' are wildcards.
      if (b < 0x20 || b == 0x7F || b == 0xFF || ch == '"' || ch == ':' || ch == '.' || ch == '*' || ch == '?') {
        why = "the name has a character a file name cannot hold";
        return false;
      }
    }
    // Padding is spaces: a space at either end would not come back.
    if (!part->empty() && (part->front() == ' ' || part->back() == ' ')) {
      why = "a name cannot start or end with a space";
      return false;
    }
  }
  return true;
}

bool SameN88Name(const N88Name& a, const N88Name& b) {
  return SameText(a.name, b.name) && SameText(a.extension, b.extension);
}

std::vector<uint8_t> N88AsciiStored(const std::vector<uint8_t>& text) {
  std::vector<uint8_t> stored = text;
  stored.push_back(kN88AsciiEnd);
  return stored;
}

bool N88MachineCodeStored(uint16_t load, const std::vector<uint8_t>& code, std::vector<uint8_t>& stored,
                          std::string& why) {
  if (code.empty()) {
    why = "the machine code is empty";
    return false;
  }
  if (code.size() > size_t{0x10000} - load) {
    why = "the code runs past &HFFFF from its load address";
    return false;
  }
  const uint16_t end = static_cast<uint16_t>(load + code.size() - 1);
  stored.assign(kN88MachineCodeHeader, 0);
  PutLe16(stored.data(), load);
  PutLe16(stored.data() + 2, end);
  stored.insert(stored.end(), code.begin(), code.end());
  return true;
}

bool HasN88MachineCodeHeader(const std::vector<uint8_t>& bytes) {
  if (bytes.size() <= kN88MachineCodeHeader) return false;
  const uint16_t load = GetLe16(bytes.data());
  const uint16_t end = GetLe16(bytes.data() + 2);
  return end >= load && size_t{end} - load + 1 <= bytes.size() - kN88MachineCodeHeader;
}

std::vector<int> N88AllocationOrder(const N88Layout& layout) {
  std::vector<int> order;
  const int tracks = layout.clusters / layout.clustersPerTrack;
  for (int d = 1; d < tracks; ++d) {
    for (const int t : {layout.systemTrack + d, layout.systemTrack - d}) {
      if (t < 0 || t >= tracks) continue;
      for (int k = 0; k < layout.clustersPerTrack; ++k) order.push_back(t * layout.clustersPerTrack + k);
    }
  }
  return order;
}

N88WriteResult PutN88File(std::vector<uint8_t>& bytes, const N88PutRequest& request) {
  if (std::string why; !Holdable(request.name, why))
    return Refused(N88WriteFault::BadName, why.empty() ? "the name does not fit the file system" : why);
  if (request.stored.empty()) return Refused(N88WriteFault::BadContent, "the file has no bytes to store");
  if (request.kind == N88Kind::MachineCode && !HasN88MachineCodeHeader(request.stored))
    return Refused(N88WriteFault::BadContent, "machine code must start with load and end addresses that match its length");
  OpenFs fs;
  if (N88WriteResult r = OpenFileSystem(bytes, fs); !r.ok()) return r;
  const N88Layout& l = *fs.layout;
  std::vector<uint8_t>& fat = fs.fatSector;

  N88WriteResult result;
  int slot = -1;
  if (const N88Entry* old = Find(fs, request.name)) {
    if (!request.replace) return Refused(N88WriteFault::NameTaken, N88FileName(*old) + " is already on the disk");
    if (old->writeProtected)
      return Refused(N88WriteFault::FileProtected, N88FileName(*old) + " is write-protected; it is not replaced");
    for (int c : old->chain) fat[static_cast<size_t>(c)] = kN88Free;
    result.freedClusters = static_cast<int>(old->chain.size());
    result.replaced = true;
    slot = old->slot;
  }
  if (slot < 0) {
    for (int s = 0; s < SlotCount(fs) && slot < 0; ++s) {
      const uint8_t first = EntryBytes(fs, s)[0];
      if (first == kN88EntryDeleted || first == kN88EntryEnd) slot = s;
    }
    if (slot < 0) return Refused(N88WriteFault::DirectoryFull, "the directory is full");
  }

  const int clusterBytes = l.sectorsPerCluster * kN88SectorSize;
  const int needed = static_cast<int>((request.stored.size() + clusterBytes - 1) / clusterBytes);
  std::vector<int> clusters;
  for (int c : N88AllocationOrder(l)) {
    if (static_cast<int>(clusters.size()) == needed) break;
    if (fat[static_cast<size_t>(c)] == kN88Free) clusters.push_back(c);
  }
  if (static_cast<int>(clusters.size()) < needed) {
    int free = 0;
    for (int c = 0; c < l.clusters; ++c) free += fat[static_cast<size_t>(c)] == kN88Free;
    return Refused(N88WriteFault::DiskFull, "the disk is full: the file needs " + std::to_string(needed) +
                                                " clusters, " + std::to_string(free) + " are free");
  }

  // The sectors the file takes, each checked before any is written.
  std::vector<D88Sector*> sectors;
  const int sectorCount = static_cast<int>((request.stored.size() + kN88SectorSize - 1) / kN88SectorSize);
  for (int k = 0; k < sectorCount; ++k) {
    const int c = clusters[static_cast<size_t>(k / l.sectorsPerCluster)];
    const int track = c / l.clustersPerTrack;
    const int r = (c % l.clustersPerTrack) * l.sectorsPerCluster + 1 + k % l.sectorsPerCluster;
    D88Sector* s = FindSector(fs.disk, track, r);
    if (!Writable(s))
      return Refused(N88WriteFault::FileSystemDamaged, "free cluster " + std::to_string(c) + ": sector " +
                                                           std::to_string(r) + " of track " + std::to_string(track) +
                                                           " is missing, short or read with an error");
    sectors.push_back(s);
  }
  for (size_t i = 0; i + 1 < clusters.size(); ++i) fat[static_cast<size_t>(clusters[i])] = static_cast<uint8_t>(clusters[i + 1]);
  const int lastSectors = sectorCount - (needed - 1) * l.sectorsPerCluster;
  fat[static_cast<size_t>(clusters.back())] = static_cast<uint8_t>(kN88LastCluster + lastSectors);

  uint8_t* e = EntryBytes(fs, slot);
  const bool wasEnd = e[0] == kN88EntryEnd;
  std::fill(e, e + kN88EntrySize, uint8_t{0});
  WriteEntryName(e, request.name);
  uint8_t attribute = request.kind == N88Kind::Basic ? kN88AttrBasic
                      : request.kind == N88Kind::MachineCode ? kN88AttrMachineCode
                                                             : 0;
  if (request.protect) attribute |= kN88AttrWriteProtected;
  e[9] = attribute;
  e[10] = static_cast<uint8_t>(clusters.front());
  // The entry after the last one ends the directory for its readers.
  if (wasEnd && slot + 1 < SlotCount(fs)) EntryBytes(fs, slot + 1)[0] = kN88EntryEnd;

  for (size_t k = 0; k < sectors.size(); ++k) {
    D88Sector& s = *sectors[k];
    const size_t from = k * kN88SectorSize;
    const size_t n = std::min<size_t>(kN88SectorSize, request.stored.size() - from);
    std::fill(s.data.begin(), s.data.end(), uint8_t{0});
    std::copy(request.stored.begin() + static_cast<std::ptrdiff_t>(from),
              request.stored.begin() + static_cast<std::ptrdiff_t>(from + n), s.data.begin());
    Store(bytes, fs.disk, s);
  }
  StoreTables(bytes, fs);
  result.slot = slot;
  result.clusters = clusters;
  return result;
}

N88WriteResult KillN88File(std::vector<uint8_t>& bytes, const N88Name& name) {
  OpenFs fs;
  if (N88WriteResult r = OpenFileSystem(bytes, fs); !r.ok()) return r;
  const N88Entry* entry = Find(fs, name);
  if (entry == nullptr) return Refused(N88WriteFault::NotFound, Shown(name) + " is not on the disk");
  if (entry->writeProtected)
    return Refused(N88WriteFault::FileProtected, N88FileName(*entry) + " is write-protected; it is not killed");
  for (int c : entry->chain) fs.fatSector[static_cast<size_t>(c)] = kN88Free;
  EntryBytes(fs, entry->slot)[0] = kN88EntryDeleted;
  StoreTables(bytes, fs);
  N88WriteResult result;
  result.slot = entry->slot;
  result.freedClusters = static_cast<int>(entry->chain.size());
  return result;
}

N88WriteResult RenameN88File(std::vector<uint8_t>& bytes, const N88Name& from, const N88Name& to) {
  if (std::string why; !Holdable(to, why))
    return Refused(N88WriteFault::BadName, why.empty() ? "the new name does not fit the file system" : why);
  OpenFs fs;
  if (N88WriteResult r = OpenFileSystem(bytes, fs); !r.ok()) return r;
  size_t index = 0;
  const N88Entry* entry = Find(fs, from, &index);
  if (entry == nullptr) return Refused(N88WriteFault::NotFound, Shown(from) + " is not on the disk");
  size_t other = 0;
  if (Find(fs, to, &other) != nullptr && other != index)
    return Refused(N88WriteFault::NameTaken, N88FileName(fs.dir.files[other]) + " is already on the disk");
  if (entry->writeProtected)
    return Refused(N88WriteFault::FileProtected, N88FileName(*entry) + " is write-protected; it is not renamed");
  WriteEntryName(EntryBytes(fs, entry->slot), to);
  StoreTables(bytes, fs);
  N88WriteResult result;
  result.slot = entry->slot;
  return result;
}

}  // namespace rz
