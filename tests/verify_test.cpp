// SPDX-License-Identifier: MIT
// Checking a write-back by reading the floppy back: the comparison rules for one
// track, and whole jobs against the virtual client (clean, a corrupted sector, a
// write-protected floppy).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "image/d88.h"
#include "jobs/disk_verify.h"
#include "jobs/job_runner.h"
#include "link/commands.h"
#include "support/d88_builder.h"
#include "support/recording_receiver.h"
#include "support/sim_fixture.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;

D88Sector ImageSector(uint8_t r, uint8_t fill, uint8_t status = 0, bool deleted = false) {
  D88Sector s;
  s.r = r;
  s.n = 1;
  s.status = status;
  s.deleted = deleted ? kDeletedMark : 0;
  s.data.assign(256, fill);
  return s;
}

ReceivedSector Back(uint8_t r, uint8_t fill, uint8_t status = 0, bool deleted = false, int size = 256) {
  ReceivedSector s;
  s.r = r;
  s.n = 1;
  s.status = status;
  s.deleted = deleted ? kDeletedMark : 0;
  s.data.assign(static_cast<size_t>(size), fill);
  return s;
}

TEST(CompareTrackTest, EveryErrorFreeSectorMustComeBackAsWritten) {
  struct Case {
    const char* what;
    std::vector<D88Sector> image;
    std::vector<ReceivedSector> back;
    int compared;
    std::vector<SectorMismatch> differences;
  };
  const Case cases[] = {
      {"same", {ImageSector(1, 0xAA), ImageSector(2, 0xBB)}, {Back(2, 0xBB), Back(1, 0xAA)}, 2, {}},
      {"missing", {ImageSector(1, 0xAA), ImageSector(2, 0xBB)}, {Back(1, 0xAA)}, 2, {SectorMismatch::Missing}},
      {"data", {ImageSector(1, 0xAA)}, {Back(1, 0xAB)}, 1, {SectorMismatch::Data}},
      {"size", {ImageSector(1, 0xAA)}, {Back(1, 0xAA, 0, false, 128)}, 1, {SectorMismatch::Size}},
      {"deleted mark", {ImageSector(1, 0xAA)}, {Back(1, 0xAA, 0, true)}, 1, {SectorMismatch::DeletedMark}},
      {"read error", {ImageSector(1, 0xAA)}, {Back(1, 0xAA, kStatusDataCrc)}, 1, {SectorMismatch::ReadError}},
      {"error sectors of the image are not compared", {ImageSector(1, 0xAA, kStatusDataCrc)}, {}, 0, {}},
      {"a repeated ID matches any good copy", {ImageSector(1, 0xAA)}, {Back(1, 0x00), Back(1, 0xAA)}, 1, {}},
      {"unformatted read-back", {ImageSector(1, 0xAA)}, {}, 1, {SectorMismatch::Missing}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrackImage track;
    track.track = 7;
    track.sectors = c.image;
    std::vector<SectorDifference> differences;
    EXPECT_EQ(CompareTrack(track, c.back, differences), c.compared);
    ASSERT_EQ(differences.size(), c.differences.size());
    for (size_t i = 0; i < differences.size(); ++i) {
      EXPECT_EQ(differences[i].why, c.differences[i]);
      EXPECT_EQ(differences[i].track, 7);
    }
  }
}

Bytes ImageDisk() {
  test::BuiltDisk d;
  d.nameSjis = "VERIFY";
  d.tracks.resize(kTracks2D);
  for (int t = 0; t < kTracks2D; t += 2) d.tracks[static_cast<size_t>(t)] = test::PatternTrack(t, 4, 1);
  return test::BuildD88Disk(d);
}

class VerifyJobTest : public test::SimFixture {
 protected:
  void SetUp() override {
    ClearStop();
    path_ = test::WriteTempFile(ImageDisk(), "verify");
    log_.SetFallbackAnswer(Answer::Ok);
  }
  void TearDown() override {
    std::remove(path_.c_str());
    SimFixture::TearDown();
  }
  JobOutcome RunWrite(sim::SimOptions o) {
    StartSim(std::move(o));
    JobSettings s;
    s.mode = kModeSendDisk;
    s.imageFile = path_;
    s.diskField = "1";
    s.device = device();
    s.fast = false;
    s.verify = true;
    return RunJob(s);
  }
  std::string path_;
  test::RecordingReceiver log_;
};

sim::SimOptions BlankDrive() {
  sim::SimOptions o;
  o.drives[0].disk = sim::VirtualClient::BlankDisk(0);
  return o;
}

TEST_F(VerifyJobTest, CleanWriteVerifies) {
  EXPECT_EQ(RunWrite(BlankDrive()), JobOutcome::Done);
  EXPECT_TRUE(log_.Contains("書き込んだディスクを読み戻して照合します.\n"));
  EXPECT_TRUE(log_.Contains("照合しました: 168 セクタすべて一致しました.\n")) << log_.Transcript();
  // The image file is only read.
  EXPECT_EQ(test::ReadWholeFile(path_), ImageDisk());
}

TEST_F(VerifyJobTest, ReadBackStartsWithANewHandshake) {
  // The write-back ends its conversation with CMD_END; the read-back is a new one and
  // greets the client first, as a new job would.
  EXPECT_EQ(RunWrite(BlankDrive()), JobOutcome::Done);
  const std::vector<uint8_t> codes = sim().stats().commandCodes;
  const auto lastWrite = std::find(codes.rbegin(), codes.rend(), CMD_WRITE_TRACK);
  ASSERT_NE(lastWrite, codes.rend());
  const std::vector<uint8_t> after(lastWrite.base(), codes.end());
  ASSERT_GE(after.size(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + 4),
            (std::vector<uint8_t>{CMD_END, CMD_HELLO, CMD_MEDIA, CMD_READ_START}));
  EXPECT_EQ(after.back(), CMD_END);
}

TEST_F(VerifyJobTest, CorruptedSectorIsReportedAndTheJobFails) {
  sim::SimOptions o = BlankDrive();
  // The 5th track write is track 4, whose first sector is R=1.
  o.faults.push_back({sim::FaultKind::CorruptWrite, 5});
  EXPECT_EQ(RunWrite(o), JobOutcome::Failed);
  EXPECT_TRUE(log_.Contains("Track   4: C=02 H=00 R=01 N=01 データが違います.\n")) << log_.Transcript();
  EXPECT_TRUE(log_.Contains("照合しました: 168 セクタ中 1 セクタが一致しません.\n"));
  EXPECT_EQ(log_.Count("が違います"), 1);
  EXPECT_EQ(test::ReadWholeFile(path_), ImageDisk());
}

TEST_F(VerifyJobTest, WriteProtectedFloppyIsNotVerified) {
  sim::SimOptions o = BlankDrive();
  o.drives[0].writeProtected = true;
  EXPECT_EQ(RunWrite(o), JobOutcome::Failed);
  EXPECT_TRUE(log_.Contains("ディスクはライトプロテクトされています.\n"));
  EXPECT_FALSE(log_.Contains("照合"));
}

}  // namespace
}  // namespace rz
