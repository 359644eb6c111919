// SPDX-License-Identifier: MIT
// A drive that stays empty: the insert-disk prompt is asked again for a person, who
// can put a disk in, but an answer given in advance cannot, so a job answered that way
// gives up after a few answers instead of asking for ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "image/d88.h"
#include "image/file_io.h"
#include "jobs/disk_reception.h"
#include "jobs/disk_writeback.h"
#include "log/log_bridge.h"
#include "jobs/no_disk_prompt.h"
#include "link/commands.h"
#include "link/peer_link.h"
#include "support/d88_builder.h"
#include "support/recording_receiver.h"
#include "support/sim_fixture.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes SmallDisk() {
  test::BuiltDisk d;
  d.tracks.resize(kTracks2D);
  d.tracks[0] = test::PatternTrack(0, 4, 1);
  return test::BuildD88Disk(d);
}

struct EmptyDriveCase {
  const char* what;
  bool writeBack;       // else a reception
  bool automatic;       // answers given in advance
  int emptyRequests;    // media requests that find no disk before one is there
  bool completes;
  int noDiskPrompts;    // prompts that followed a no-disk reply
};

const EmptyDriveCase kCases[] = {
    // Ten empty requests would be answered ten times: the job stops after three.
    {"read, answered in advance", false, true, 10, false, kAutomaticNoDiskAnswers},
    {"write, answered in advance", true, true, 10, false, kAutomaticNoDiskAnswers},
    // A person who goes on pressing OK is asked as often as the drive is empty.
    {"read, a person answering OK", false, false, 4, true, 4},
    {"write, a person answering OK", true, false, 4, true, 4},
    // Within the automatic answers the disk may still arrive.
    {"read, answered in advance, disk in time", false, true, kAutomaticNoDiskAnswers, true, kAutomaticNoDiskAnswers},
};

class NoDiskPromptTest : public test::SimFixture {
 protected:
  void SetUp() override { ClearStop(); }
};

TEST_F(NoDiskPromptTest, AnEmptyDriveIsAskedForAgainOnlyWhileSomeoneCanAnswer) {
  const std::string stopLine =
      "PC88 のドライブ 1 にディスクが入っていないため中止しました (自動の応答ではディスクを入れられません).";
  for (const EmptyDriveCase& c : kCases) {
    SCOPED_TRACE(c.what);
    test::RecordingReceiver log;
    log.SetFallbackAnswer(Answer::Ok);
    log.SetAnswersAutomatically(c.automatic);
    sim::SimOptions o;
    o.drives[0].disk = c.writeBack ? sim::VirtualClient::BlankDisk(0) : SmallDisk();
    o.drives[0].insertAfterPrompts = c.emptyRequests;
    StartSim(o);
    PeerLink link;
    ASSERT_EQ(ConnectLink(link), 0);
    bool ok = false;
    const std::string path = test::WriteTempFile(c.writeBack ? SmallDisk() : Bytes{}, "nodisk");
    if (c.writeBack) {
      FileIO file(path, FileIO::ReadOnly);
      ASSERT_TRUE(LocateDisk(file, 1));
      ok = SendDiskImage(link, 0, file);
    } else {
      FileIO file(path, FileIO::OpenAlways);
      ok = ReceiveDiskImage(link, 0, -1, file);
    }
    std::remove(path.c_str());
    EXPECT_EQ(ok, c.completes) << log.Transcript();
    // The write-back asks for the new floppy once before it asks the drive.
    const int prompts = static_cast<int>(log.Prompts().size());
    EXPECT_EQ(prompts, c.noDiskPrompts + (c.writeBack ? 1 : 0)) << log.Transcript();
    const auto codes = sim().stats().commandCodes;
    const long mediaRequests = std::count(codes.begin(), codes.end(), CMD_MEDIA);
    if (c.completes) {
      EXPECT_EQ(mediaRequests, c.emptyRequests + 1);
      EXPECT_EQ(log.Count(stopLine), 0);
    } else {
      // The last empty reply is not asked: the job says why it stops.
      EXPECT_EQ(mediaRequests, c.noDiskPrompts + 1);
      ASSERT_FALSE(log.Lines().empty());
      EXPECT_EQ(log.Lines().back(), stopLine) << log.Transcript();
      EXPECT_EQ(std::count(codes.begin(), codes.end(), CMD_READ_START), 0);
      EXPECT_EQ(std::count(codes.begin(), codes.end(), CMD_WRITE_TRACK), 0);
    }
  }
}

}  // namespace
}  // namespace rz
