// SPDX-License-Identifier: MIT
// A sector stored as other writers store deleted data read without error (status
// 0x10 beside the deleted mark 0x10) means what this program's own form of it
// (status 0x00, deleted mark 0x10) means, in every command: the same map, report,
// check, export, files and write-back, the sector written with its deleted mark.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "image/d88.h"
#include "support/cli_process.h"
#include "support/d88_builder.h"
#include "support/sim_fixture.h"

namespace rz::test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kFileTrack = 10;  // cluster 20: track 10, sectors 1-8
constexpr int kSystemTrack = 37;

// A 2D disk of 40 cylinders of 16 sectors of 256 bytes, with an N88-DISK BASIC
// directory holding one machine-code file in cluster 20, whose first sector holds
// deleted data stored with the status `status`.
Bytes DeletedDataDisk(uint8_t status) {
  BuiltDisk disk;
  disk.nameSjis = "DELETED";
  disk.tracks.resize(84);
  for (int t = 0; t < 80; ++t) disk.tracks[static_cast<size_t>(t)] = PatternTrack(t, 16, 1);
  auto& system = disk.tracks[kSystemTrack];
  for (BuiltSector& s : system) std::fill(s.data.begin(), s.data.end(), 0xFF);
  Bytes fat(160, 0xFF);
  fat[74] = fat[75] = 0xFE;  // the system track's clusters
  fat[20] = 0xC1;            // the file's last (and only) cluster, one sector used
  for (int r = 14; r <= 16; ++r) std::copy(fat.begin(), fat.end(), system[static_cast<size_t>(r - 1)].data.begin());
  const Bytes entry = {'C', 'O', 'D', 'E', ' ', ' ', 'B', 'I', 'N', 0x01, 20, 0, 0, 0, 0, 0};
  std::copy(entry.begin(), entry.end(), system[0].data.begin());
  BuiltSector& s = disk.tracks[kFileTrack][0];
  const Bytes code = {0x00, 0x90, 0x03, 0x90, 0x3E, 0x01, 0xC9, 0x00};  // load 9000, end 9003
  std::fill(s.data.begin(), s.data.end(), 0);
  std::copy(code.begin(), code.end(), s.data.begin());
  s.deleted = 0x10;
  s.status = status;
  return BuildD88Disk(disk);
}

// What every command says of the disk, with what differs by the stored form alone
// (the status byte in the JSON report) left out.
struct Answers {
  std::string list, info, infoJsonState, check, fixed, exportErr, files, get;
  int exportExit = 0;
  nlohmann::json sector;
  Bytes written;  // the floppy's track as the virtual client recorded it
};

class DeletedStatusTest : public SimFixture {
 protected:
  Answers Run(uint8_t status) {
    TempFolder dir;
    WriteBytes(dir.File("d.d88"), DeletedDataDisk(status));
    Answers a;
    const CliResult list = RunCli({"list", "d.d88"}, dir.path());
    EXPECT_EQ(list.exitCode, 0) << list.err;
    a.list = list.out;
    const CliResult info = RunCli({"info", "d.d88"}, dir.path());
    EXPECT_EQ(info.exitCode, 0) << info.err;
    a.info = info.out;
    const CliResult json = RunCli({"info", "d.d88", "--json"}, dir.path());
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json report = nlohmann::json::parse(json.out);
    const nlohmann::json& track = report["disks"].is_array() ? report["disks"][0]["tracks"][kFileTrack]
                                                              : report["tracks"][kFileTrack];
    a.infoJsonState = track["state"];
    a.sector = track["sectors"][0];
    const CliResult check = RunCli({"check", "d.d88"}, dir.path());
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    a.check = check.out + check.err;
    const CliResult fix = RunCli({"check", "d.d88", "--fix", "-o", "fixed.d88"}, dir.path());
    a.fixed = fix.out + fix.err + std::to_string(fix.exitCode);
    const CliResult exported = RunCli({"export", "d.d88", "--disk", "1", "-o", "d.2d"}, dir.path());
    a.exportExit = exported.exitCode;
    a.exportErr = exported.err;
    const CliResult files = RunCli({"files", "d.d88"}, dir.path());
    EXPECT_EQ(files.exitCode, 0) << files.err;
    a.files = files.out;
    const CliResult get = RunCli({"get", "d.d88", "CODE.BIN", "-o", "code.bin"}, dir.path());
    EXPECT_EQ(get.exitCode, 0) << get.out << get.err;
    a.get = get.out;

    sim::SimOptions o = SampleSimOptions();
    BuiltDisk blank;
    blank.tracks.resize(84);
    o.drives[0].disk = BuildD88Disk(blank);
    o.recordFile = dir.File("floppy.d88");
    StartSim(o);
    const CliResult write = RunCli({"write", "d.d88", "--disk", "1", "--device", device(), "--yes"}, dir.path());
    EXPECT_EQ(write.exitCode, 0) << write.out << write.err;
    StopSim();
    const Bytes floppy = ReadBytes(dir.File("floppy.d88"));
    if (floppy.size() >= static_cast<size_t>(kDiskHeaderSize)) {
      const uint32_t at = GetLe32(floppy.data() + kTrackTableOffset + 4 * kFileTrack);
      if (at > 0 && at + kSectorHeaderSize + 256 <= floppy.size())
        a.written.assign(floppy.begin() + at, floppy.begin() + at + kSectorHeaderSize + 256);
    }
    return a;
  }
};

TEST_F(DeletedStatusTest, StatusDeletedDataMeansWhatTheDeletedMarkMeans) {
  const Answers own = Run(0x00);
  const Answers other = Run(0x10);

  // The map: a track of deleted data, no error.
  EXPECT_TRUE(Has(other.info, "errors 0")) << other.info;
  EXPECT_TRUE(Has(other.info, "(1 with deleted data)")) << other.info;
  EXPECT_FALSE(Has(other.info, "error track")) << other.info;
  EXPECT_EQ(other.info, own.info);
  // The report: deleted data by its own name, read without error.
  EXPECT_EQ(other.infoJsonState, "deleted");
  EXPECT_EQ(own.infoJsonState, "deleted");
  EXPECT_EQ(other.sector["statusName"], "deleted-data");
  EXPECT_EQ(other.sector["status"], 0x10);
  EXPECT_EQ(other.sector["deleted"], true);
  // The checker, the export (which cannot carry the mark) and the file system.
  EXPECT_EQ(other.list, own.list);
  EXPECT_EQ(other.check, own.check);
  EXPECT_EQ(other.fixed, own.fixed);
  EXPECT_NE(other.exportExit, 0);
  EXPECT_TRUE(Has(other.exportErr, "削除マーク")) << other.exportErr;
  EXPECT_EQ(other.exportExit, own.exportExit);
  EXPECT_EQ(other.exportErr, own.exportErr);
  EXPECT_TRUE(Has(other.files, "CODE.BIN")) << other.files;
  EXPECT_EQ(other.files, own.files);
  EXPECT_EQ(other.get, own.get);
  // The write-back puts the data on the floppy with the deleted mark, read back as
  // this program stores it.
  ASSERT_EQ(other.written.size(), static_cast<size_t>(kSectorHeaderSize + 256));
  const SectorHeader h = SectorHeader::Unpack(other.written.data());
  EXPECT_EQ(h.r, 1);
  EXPECT_EQ(h.deleted, kDeletedMark);
  EXPECT_EQ(h.status, kStatusOk);
  EXPECT_EQ(h.dataSize, 256);
  EXPECT_EQ(other.written[kSectorHeaderSize + 4], 0x3E);
  EXPECT_EQ(other.written, own.written);
}

}  // namespace
}  // namespace rz::test
