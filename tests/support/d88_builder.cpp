// SPDX-License-Identifier: MIT
#include "support/d88_builder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>

namespace rz::test {

namespace {

// The D88 layout written out here by its offsets, apart from the image's packers, so
// that the bytes a test expects are never those the code under test packed.
constexpr size_t kHeaderBytes = 688;  // name, protect, media, size, 164 track entries
constexpr size_t kTrackEntries = 164;
constexpr size_t kRecordHeaderBytes = 16;  // C H R N, count, density, deleted, status, size

void PutLe(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<uint8_t> BuildD88Disk(const BuiltDisk& disk) {
  std::vector<uint8_t> bytes(kHeaderBytes, 0);
  for (size_t i = 0; i < disk.nameSjis.size() && i < 16; ++i) bytes[i] = static_cast<uint8_t>(disk.nameSjis[i]);
  bytes[26] = disk.writeProtect;
  bytes[27] = disk.media;
  for (size_t t = 0; t < disk.tracks.size() && t < kTrackEntries; ++t) {
    const auto& sectors = disk.tracks[t];
    if (sectors.empty()) continue;
    PutLe(bytes, 32 + 4 * t, static_cast<uint32_t>(bytes.size()), 4);
    for (const BuiltSector& s : sectors) {
      const size_t at = bytes.size();
      bytes.resize(at + kRecordHeaderBytes, 0);
      bytes[at] = s.c;
      bytes[at + 1] = s.h;
      bytes[at + 2] = s.r;
      bytes[at + 3] = s.n;
      PutLe(bytes, at + 4,
            static_cast<uint32_t>(s.sectorCountField >= 0 ? s.sectorCountField : static_cast<int>(sectors.size())), 2);
      bytes[at + 6] = s.density;
      bytes[at + 7] = s.deleted;
      bytes[at + 8] = s.status;
      PutLe(bytes, at + 14, static_cast<uint32_t>(s.data.size()), 2);
      bytes.insert(bytes.end(), s.data.begin(), s.data.end());
    }
  }
  PutLe(bytes, 28, static_cast<uint32_t>(bytes.size()), 4);
  return bytes;
}

std::vector<BuiltSector> PatternTrack(int t, int count, int n) {
  std::vector<BuiltSector> sectors;
  for (int i = 0; i < count; ++i) {
    BuiltSector s;
    s.c = static_cast<uint8_t>(t / 2);
    s.h = static_cast<uint8_t>(t % 2);
    s.r = static_cast<uint8_t>(i + 1);
    s.n = static_cast<uint8_t>(n);
    s.data.resize(size_t{128} << n);
    for (size_t j = 0; j < s.data.size(); ++j) s.data[j] = static_cast<uint8_t>(t * 7 + i * 13 + j);
    sectors.push_back(s);
  }
  return sectors;
}

std::string WriteTempFile(const std::vector<uint8_t>& bytes, const std::string& stem) {
  static std::atomic<int> serial{0};
  std::string path = ::testing::TempDir() + stem + "_" + std::to_string(::getpid()) + "_" +
                           std::to_string(serial.fetch_add(1)) + ".d88";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace rz::test
