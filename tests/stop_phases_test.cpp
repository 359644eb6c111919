// SPDX-License-Identifier: MIT
// A stop request at each phase of a disk read and a write-back: the job ends at
// once, says where it stopped, and a reception keeps its unfinished marker. The stop
// is triggered from the job's own events, so nothing depends on timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "image/d88.h"
#include "image/file_io.h"
#include "jobs/disk_reception.h"
#include "jobs/disk_writeback.h"
#include "jobs/track_events.h"
#include "link/peer_link.h"
#include "support/d88_builder.h"
#include "support/recording_receiver.h"
#include "support/sim_fixture.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;

// Requests the stop when track `at` starts.
class StopAtTrack : public TrackObserver {
 public:
  explicit StopAtTrack(int at) : at_(at) {}
  void DiskStarted(int, bool) override {}
  void TrackStarted(int track) override {
    if (track == at_) RequestStop();
  }
  void TrackFinished(const TrackFact& fact) override { finished.push_back(fact.track); }
  std::vector<int> finished;

 private:
  int at_;
};

// Answers a prompt OK but requests the stop first, as a stop pressed during the prompt.
class StopAtPrompt : public test::RecordingReceiver {
 public:
  Answer Ask(const std::string& text) override {
    RecordingReceiver::Ask(text);
    RequestStop();
    return Answer::Ok;
  }
};

Bytes SmallDisk() {
  test::BuiltDisk d;
  d.nameSjis = "STOP";
  d.tracks.resize(kTracks2D);
  for (int t = 0; t < kTracks2D; t += 3) d.tracks[static_cast<size_t>(t)] = test::PatternTrack(t, 2, 1);
  return test::BuildD88Disk(d);
}

struct StopCase {
  const char* what;
  int stopAtTrack;        // -1: stop at the prompt
  const char* stopLine;   // the line the job ends with
  int tracksFinished;
};

const StopCase kCases[] = {
    {"prompt", -1, "トラックの転送を始める前に中断しました.", 0},
    {"first track", 0, "トラックの転送を始める前に中断しました.", 0},
    {"mid-disk", 40, "トラック 39 の後で中断しました.", 40},
    {"last track", 83, "トラック 82 の後で中断しました.", 83},
};

class StopPhasesTest : public test::SimFixture {
 protected:
  void SetUp() override { ClearStop(); }
  void TearDown() override {
    SetTrackObserver(nullptr);
    ClearStop();
    SimFixture::TearDown();
  }
};

TEST_F(StopPhasesTest, ReadStopsWhereAskedAndLeavesTheDiskUnfinished) {
  for (const StopCase& c : kCases) {
    SCOPED_TRACE(c.what);
    ClearStop();
    StopAtPrompt log;
    log.SetFallbackAnswer(Answer::Ok);
    sim::SimOptions o;
    o.drives[0].disk = SmallDisk();
    // The prompt phase: the drive reports no disk once, so the user is asked.
    if (c.stopAtTrack < 0) o.drives[0].insertAfterPrompts = 1;
    StartSim(o);
    PeerLink link;
    ASSERT_EQ(ConnectLink(link), 0);
    const std::string path = test::WriteTempFile({}, "stop");
    bool ok = true;
    StopAtTrack observer(c.stopAtTrack);
    {
      FileIO file(path, FileIO::OpenAlways);
      SetTrackObserver(&observer);
      ok = ReceiveDiskImage(link, 0, -1, file);
      SetTrackObserver(nullptr);
    }
    EXPECT_FALSE(ok);
    EXPECT_TRUE(StopRequested());
    EXPECT_EQ(static_cast<int>(observer.finished.size()), c.tracksFinished);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().back(), c.stopLine) << log.Transcript();
    EXPECT_EQ(log.Count("中断しました"), 1);
    const Bytes written = test::ReadWholeFile(path);
    if (c.stopAtTrack >= 0) {
      ASSERT_GE(written.size(), static_cast<size_t>(kDiskHeaderSize));
      EXPECT_EQ(GetLe32(written.data() + kDiskSizeOffset), kUnfinishedDiskMarker);
    }
    // Nothing was asked of the drive after the stop.
    const auto codes = sim().stats().commandCodes;
    const long reads = std::count(codes.begin(), codes.end(), CMD_READ_TRACK_STEP) +
                       std::count(codes.begin(), codes.end(), CMD_READ_TRACK);
    EXPECT_EQ(reads, std::max(0, c.stopAtTrack));
  }
}

TEST_F(StopPhasesTest, WriteBackStopsWhereAskedAndSaysAfterWhichTrack) {
  for (const StopCase& c : kCases) {
    SCOPED_TRACE(c.what);
    ClearStop();
    sim::SimOptions o;
    o.drives[0].disk = sim::VirtualClient::BlankDisk(0);
    StartSim(o);
    PeerLink link;
    ASSERT_EQ(ConnectLink(link), 0);
    FileIO file(test::WriteTempFile(SmallDisk()), FileIO::ReadOnly);
    ASSERT_TRUE(LocateDisk(file, 1));
    // The insert prompt comes before every write-back: answered OK, or with the stop.
    std::unique_ptr<test::RecordingReceiver> log;
    if (c.stopAtTrack < 0) {
      log = std::make_unique<StopAtPrompt>();
    } else {
      log = std::make_unique<test::RecordingReceiver>();
      log->SetFallbackAnswer(Answer::Ok);
    }
    StopAtTrack observer(c.stopAtTrack);
    SetTrackObserver(&observer);
    const bool ok = SendDiskImage(link, 0, file);
    SetTrackObserver(nullptr);
    EXPECT_FALSE(ok);
    ASSERT_FALSE(log->Lines().empty());
    EXPECT_EQ(log->Lines().back(), c.stopLine) << log->Transcript();
    EXPECT_EQ(log->Count("中断しました"), 1);
    EXPECT_TRUE(StopRequested());
    EXPECT_EQ(static_cast<int>(observer.finished.size()), c.tracksFinished);
    const auto codes = sim().stats().commandCodes;
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CMD_WRITE_TRACK), std::max(0, c.stopAtTrack));
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CMD_END), 0);
  }
}

}  // namespace
}  // namespace rz
