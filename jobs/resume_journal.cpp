// SPDX-License-Identifier: MIT
// The reception journal: a few lines of text, written beside the image and renamed
// over the last one after every track.
#include "jobs/resume_journal.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "image/media_codes.h"

namespace rz {

namespace {

constexpr char kMagic[] = "rudazezu2-resume";
// Version 2 adds the disk's label; version 1 journals are still read.
constexpr int kVersion = 2;
constexpr int kOldestVersion = 1;
constexpr size_t kMostNameBytes = 16;

// The name's bytes in hex ("-" when empty): any byte may be in it, blanks included.
std::string HexOf(const std::string& bytes) {
  if (bytes.empty()) return "-";
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0x0F];
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool BytesOfHex(const std::string& hex, std::string& bytes) {
  bytes.clear();
  if (hex == "-") return true;
  if (hex.size() % 2 != 0 || hex.size() / 2 > kMostNameBytes) return false;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return true;
}
constexpr int kMostTracks = 164;

}  // namespace

std::string JournalPathFor(const std::string& imageFile) { return imageFile + ".resume"; }

bool WriteJournal(const std::string& path, const ResumeJournal& j) {
  std::ostringstream text;
  text << kMagic << ' ' << kVersion << '\n'
       << "offset " << j.diskOffset << '\n'
       << "drive " << j.drive << '\n'
       << "media " << j.mediaCode << '\n'
       << "retries " << j.readRetries << '\n'
       << "done " << j.tracksDone << '\n'
       << "end " << j.end << '\n'
       << "crc " << j.crc << '\n'
       << "table";
  for (uint32_t e : j.trackTable) text << ' ' << e;
  text << "\nreads";
  for (uint8_t r : j.trackReads) text << ' ' << static_cast<int>(r);
  text << '\n'
       << "name " << HexOf(j.diskName.substr(0, kMostNameBytes)) << '\n'
       << "protect " << (j.protect ? 1 : 0) << '\n';
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text.str();
    out.flush();
    if (!out) {
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool ReadJournal(const std::string& path, ResumeJournal& j, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "none";
    return false;
  }
  j = ResumeJournal{};
  std::string magic;
  int version = 0;
  in >> magic >> version;
  bool ok = magic == kMagic && version >= kOldestVersion && version <= kVersion;
  std::string key;
  auto expect = [&](const char* name) {
    if (!ok) return false;
    in >> key;
    ok = key == name;
    return ok;
  };
  if (expect("offset")) in >> j.diskOffset;
  if (expect("drive")) in >> j.drive;
  if (expect("media")) in >> j.mediaCode;
  if (expect("retries")) in >> j.readRetries;
  if (expect("done")) in >> j.tracksDone;
  if (expect("end")) in >> j.end;
  if (expect("crc")) in >> j.crc;
  ok = ok && in && j.tracksDone >= 0 && j.tracksDone <= kMostTracks && j.diskOffset >= 0 && j.end >= 0 &&
       (j.drive == 0 || j.drive == 1) && IsMediaCode(j.mediaCode);
  if (expect("table")) {
    j.trackTable.resize(static_cast<size_t>(j.tracksDone));
    for (uint32_t& e : j.trackTable) in >> e;
  }
  if (expect("reads")) {
    j.trackReads.resize(static_cast<size_t>(j.tracksDone));
    for (uint8_t& r : j.trackReads) {
      int v = 0;
      in >> v;
      r = static_cast<uint8_t>(v);
    }
  }
  if (version >= 2) {
    std::string hex;
    int protect = -1;
    if (expect("name")) in >> hex;
    if (expect("protect")) in >> protect;
    ok = ok && !in.fail() && BytesOfHex(hex, j.diskName) && (protect == 0 || protect == 1);
    j.protect = protect == 1;
    j.hasLabel = ok;
  }
  ok = ok && !in.fail();
  if (!ok) why = "unreadable";
  return ok;
}

void RemoveJournal(const std::string& path) { std::remove(path.c_str()); }

uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t n) {
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace rz
