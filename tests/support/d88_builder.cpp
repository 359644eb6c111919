// SPDX-License-Identifier: MIT
#include "support/d88_builder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include "image/d88.h"

namespace rz::test {

std::vector<uint8_t> BuildD88Disk(const BuiltDisk& disk) {
  std::vector<uint8_t> bytes(kDiskHeaderSize, 0);
  DiskHeader header;
  for (size_t i = 0; i < disk.nameSjis.size() && i < 16; ++i) header.name[i] = static_cast<uint8_t>(disk.nameSjis[i]);
  header.writeProtect = disk.writeProtect;
  header.mediaType = disk.media;
  for (size_t t = 0; t < disk.tracks.size() && t < static_cast<size_t>(kTrackTableEntries); ++t) {
    const auto& sectors = disk.tracks[t];
    if (sectors.empty()) continue;
    header.trackTable[t] = static_cast<uint32_t>(bytes.size());
    const std::vector<D88Sector> model(sectors.begin(), sectors.end());
    size_t at = bytes.size();
    AppendTrackRecords(bytes, model);
    // A count field asked for is put over the one the packer wrote.
    for (const BuiltSector& s : sectors) {
      if (s.sectorCountField >= 0) PutLe16(bytes.data() + at + 4, static_cast<uint16_t>(s.sectorCountField));
      at += kSectorHeaderSize + s.data.size();
    }
  }
  header.diskSize = static_cast<uint32_t>(bytes.size());
  header.Pack(bytes.data());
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
