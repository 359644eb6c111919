// SPDX-License-Identifier: MIT
// Per-track facts of disk jobs and the text map made of them: what a read and a
// write-back report for each kind of track, what a disk in a file shows, and how
// the map prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/track_map_observer.h"
#include "cli/track_map_text.h"
#include "image/d88.h"
#include "image/d88_tracks.h"
#include "image/file_io.h"
#include "jobs/disk_reception.h"
#include "jobs/disk_writeback.h"
#include "link/peer_link.h"
#include "support/d88_builder.h"
#include "support/recording_receiver.h"
#include "support/sim_fixture.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;
using test::BuiltDisk;
using test::BuiltSector;

// One track of the test disk and what the map must make of it.
struct TrackCase {
  const char* what;
  int track;
  std::vector<BuiltSector> sectors;
  TrackState state;
  char mapChar;
  uint8_t firstStatus;  // status of the first sector as reported
};

BuiltSector Sector(int t, int r, uint8_t status = 0, uint8_t deleted = 0, uint8_t density = 0) {
  BuiltSector s;
  s.c = static_cast<uint8_t>(t / 2);
  s.h = static_cast<uint8_t>(t % 2);
  s.r = static_cast<uint8_t>(r);
  s.n = 1;
  s.status = status;
  s.deleted = deleted;
  s.density = density;
  if (status != kStatusIdCrc && status != kStatusNoAddressMark) s.data.assign(256, static_cast<uint8_t>(t * 16 + r));
  return s;
}

std::vector<TrackCase> Cases() {
  return {
      {"good", 0, {Sector(0, 1), Sector(0, 2)}, TrackState::Good, 'o', 0x00},
      {"id crc", 1, {Sector(1, 1, kStatusIdCrc), Sector(1, 2)}, TrackState::SectorErrors, 'E', kStatusIdCrc},
      {"data crc", 2, {Sector(2, 1), Sector(2, 2, kStatusDataCrc)}, TrackState::SectorErrors, 'E', 0x00},
      {"no mark", 3, {Sector(3, 1, kStatusNoAddressMark)}, TrackState::SectorErrors, 'E', kStatusNoAddressMark},
      {"deleted", 4, {Sector(4, 1), Sector(4, 2, 0, kDeletedMark)}, TrackState::Deleted, 'D', 0x00},
      {"unformatted", 5, {}, TrackState::Unformatted, '-', 0x00},
      {"fm", 6, {Sector(6, 1, 0, 0, kDensityFm)}, TrackState::Good, 'o', 0x00},
  };
}

Bytes CaseDisk() {
  BuiltDisk d;
  d.nameSjis = "MAP";
  d.tracks.resize(kTracks2D);
  for (const TrackCase& c : Cases()) d.tracks[static_cast<size_t>(c.track)] = c.sectors;
  return test::BuildD88Disk(d);
}

void ExpectCaseFacts(const std::vector<TrackFact>& facts, int trackCount) {
  ASSERT_EQ(static_cast<int>(facts.size()), trackCount);
  for (const TrackCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    const TrackFact& f = facts[static_cast<size_t>(c.track)];
    EXPECT_EQ(f.track, c.track);
    EXPECT_EQ(f.state, c.state);
    EXPECT_EQ(cli::MapCharOf(f.state), c.mapChar);
    ASSERT_EQ(f.sectors.size(), c.sectors.size());
    if (!f.sectors.empty()) {
      EXPECT_EQ(f.sectors[0].status, c.firstStatus);
    }
    for (size_t i = 0; i < f.sectors.size(); ++i) {
      EXPECT_EQ(f.sectors[i].r, c.sectors[i].r);
      EXPECT_EQ(f.sectors[i].deleted, c.sectors[i].deleted != 0);
      EXPECT_EQ(f.sectors[i].fm, c.sectors[i].density == kDensityFm);
    }
  }
  for (int t = 7; t < trackCount; ++t) EXPECT_EQ(facts[static_cast<size_t>(t)].state, TrackState::Unformatted) << t;
}

// Records every observer call in order, as a front end would see them.
class EventLog : public TrackObserver {
 public:
  void DiskStarted(int trackCount, bool writing) override {
    events.push_back("disk " + std::to_string(trackCount) + (writing ? " write" : " read"));
  }
  void TrackStarted(int track) override { events.push_back("start " + std::to_string(track)); }
  void TrackFinished(const TrackFact& fact) override {
    events.push_back("done " + std::to_string(fact.track));
    facts.push_back(fact);
  }
  std::vector<std::string> events;
  std::vector<TrackFact> facts;
};

class TrackFactsTest : public test::SimFixture {
 protected:
  void SetUp() override { ClearStop(); }
  void TearDown() override {
    SetTrackObserver(nullptr);
    SimFixture::TearDown();
  }
  test::RecordingReceiver log_;
};

TEST_F(TrackFactsTest, ReadReportsEachTrackWithTheStatusesReceived) {
  sim::SimOptions o;
  o.drives[0].disk = CaseDisk();
  StartSim(o);
  PeerLink link;
  ASSERT_EQ(ConnectLink(link), 0);
  const std::string path = test::WriteTempFile({}, "facts");
  FileIO file(path, FileIO::OpenAlways);
  EventLog events;
  SetTrackObserver(&events);
  ASSERT_TRUE(ReceiveDiskImage(link, 0, -1, file));
  SetTrackObserver(nullptr);

  ASSERT_GE(events.events.size(), 3u);
  EXPECT_EQ(events.events[0], "disk 84 read");
  EXPECT_EQ(events.events[1], "start 0");
  EXPECT_EQ(events.events[2], "done 0");
  EXPECT_EQ(events.events.back(), "done 83");
  EXPECT_EQ(events.events.size(), 1u + 2u * kTracks2D);
  ExpectCaseFacts(events.facts, kTracks2D);
  // The log of the reception is the same with an observer as without.
  EXPECT_TRUE(log_.Contains("Track   5: unformatted.\n"));
  EXPECT_TRUE(log_.Contains("Track   0:  2 sectors.\n"));
}

TEST_F(TrackFactsTest, WriteBackReportsTheImagesTracks) {
  sim::SimOptions o;
  o.drives[0].disk = sim::VirtualClient::BlankDisk(0);
  StartSim(o);
  PeerLink link;
  ASSERT_EQ(ConnectLink(link), 0);
  FileIO file(test::WriteTempFile(CaseDisk()), FileIO::ReadOnly);
  ASSERT_TRUE(LocateDisk(file, 1));
  EventLog events;
  SetTrackObserver(&events);
  log_.ScriptAnswers({Answer::Ok});
  ASSERT_TRUE(SendDiskImage(link, 0, file));
  SetTrackObserver(nullptr);
  ASSERT_FALSE(events.events.empty());
  EXPECT_EQ(events.events[0], "disk 84 write");
  ExpectCaseFacts(events.facts, kTracks2D);
}

TEST_F(TrackFactsTest, DiskInAFileGivesTheSameFacts) {
  // The second disk of the file, behind another one.
  Bytes bytes = test::BuildD88Disk(BuiltDisk{});
  const Bytes second = CaseDisk();
  bytes.insert(bytes.end(), second.begin(), second.end());
  FileIO file(test::WriteTempFile(bytes), FileIO::ReadOnly);
  ASSERT_TRUE(LocateDisk(file, 2));
  DiskTracks disk;
  std::string error;
  ASSERT_TRUE(ReadDiskTracks(file, disk, error)) << error;
  EXPECT_EQ(disk.trackCount, kTracks2D);
  ExpectCaseFacts(TrackFactsOf(disk), kTracks2D);
  EXPECT_EQ(disk.tracks[0].sectors[1].data, Bytes(256, 2));
}

TEST(DiskTracksTest, DamagedDisksAreRefusedWithoutReadingOutsideThem) {
  struct Case {
    const char* what;
    void (*damage)(Bytes&);
    const char* errorPiece;
  };
  const Case cases[] = {
      {"unfinished", [](Bytes& b) { PutLe32(b.data() + kDiskSizeOffset, kUnfinishedDiskMarker); }, "unfinished"},
      {"size too small", [](Bytes& b) { PutLe32(b.data() + kDiskSizeOffset, 100); }, "not possible"},
      {"entry past the end", [](Bytes& b) { PutLe32(b.data() + kTrackTableOffset + 4, GetLe32(b.data() + kDiskSizeOffset) + 16); },
       "outside the disk"},
      {"data past the end", [](Bytes& b) { PutLe16(b.data() + 688 + 14, 0xF000); }, "past the end"},
      {"cut file", [](Bytes& b) { b.resize(b.size() - 10); }, "ends inside"},
      {"zero sector count", [](Bytes& b) { PutLe16(b.data() + 688 + 4, 0); }, "sector count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuiltDisk d;
    d.tracks = {test::PatternTrack(0, 2, 1), test::PatternTrack(1, 2, 1)};
    Bytes bytes = test::BuildD88Disk(d);
    c.damage(bytes);
    FileIO file(test::WriteTempFile(bytes), FileIO::ReadOnly);
    DiskTracks disk;
    std::string error;
    EXPECT_FALSE(ReadDiskTracks(file, disk, error));
    EXPECT_NE(error.find(c.errorPiece), std::string::npos) << error;
  }
}

std::vector<TrackFact> FactsFor(const std::vector<std::pair<int, TrackState>>& states) {
  std::vector<TrackFact> facts;
  for (const auto& [t, state] : states) {
    TrackFact f;
    f.track = t;
    f.state = state;
    if (state == TrackState::SectorErrors) {
      SectorFact bad;
      bad.r = 3;
      bad.status = kStatusDataCrc;
      f.sectors = {SectorFact{}, bad};
    }
    facts.push_back(f);
  }
  return facts;
}

TEST(TrackMapTextTest, RowsCountsAndErrorList) {
  struct Case {
    const char* what;
    int tracks;
    std::vector<std::pair<int, TrackState>> states;
    std::vector<std::string> lines;  // each must appear as a whole line
  };
  const Case cases[] = {
      {"2D disk read in full",
       84,
       {{0, TrackState::Good}, {1, TrackState::SectorErrors}, {2, TrackState::Deleted},
        {3, TrackState::Unformatted}},
       {"cyl  0-19  head 0  oD..................", "           head 1  E-..................",
        "cyl 40-41  head 0  ..", "tracks: 84; good 2 (1 with deleted data), errors 1, unformatted 1, not done 80",
        "error track   1 (cylinder 0 head 1): R=03 DATA CRC"}},
      {"stopped in transfer",
       164,
       {{0, TrackState::Good}, {1, TrackState::InTransfer}},
       {"cyl  0-19  head 0  o...................", "           head 1  >...................",
        "cyl 80-81  head 0  ..", "tracks: 164; good 1 (0 with deleted data), errors 0, unformatted 0, not done 163"}},
      {"last track of a 2DD disk",
       164,
       {{163, TrackState::SectorErrors}},
       {"           head 1  .E", "error track 163 (cylinder 81 head 1): R=03 DATA CRC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = cli::RenderTrackMap(c.tracks, FactsFor(c.states));
    const std::string all = "\n" + text;
    for (const std::string& line : c.lines)
      EXPECT_NE(all.find("\n" + line + "\n"), std::string::npos) << line << "\nin:\n" << text;
  }
}

// The words for sector statuses come from one table, shared with the window's tooltip.
TEST(TrackMapTextTest, ErrorListNamesStatusesByTheSharedWords) {
  const std::pair<uint8_t, const char*> words[] = {
      {kStatusIdCrc, "ID CRC"}, {kStatusDataCrc, "DATA CRC"}, {kStatusNoAddressMark, "no address mark"},
      {0x55, "status 55"},      {0xA1, "status A1"}};
  for (const auto& [status, word] : words) EXPECT_EQ(SectorStatusName(status), word);
  for (int status = 1; status < 256; ++status) {
    TrackFact f;
    f.track = 0;
    f.state = TrackState::SectorErrors;
    SectorFact bad;
    bad.r = 3;
    bad.status = static_cast<uint8_t>(status);
    f.sectors = {bad};
    const std::string text = cli::RenderTrackMap(2, {f});
    EXPECT_NE(text.find(": R=03 " + SectorStatusName(bad.status) + "\n"), std::string::npos) << status << "\n" << text;
  }
}

TEST(TrackMapTextTest, RecorderKeepsTheTrackInTransferAfterAStop) {
  cli::TrackMapRecorder map;
  EXPECT_FALSE(map.started());
  map.DiskStarted(84, true);
  map.TrackStarted(0);
  map.TrackFinished(FactsFor({{0, TrackState::Good}})[0]);
  map.TrackStarted(1);
  ASSERT_TRUE(map.started());
  EXPECT_TRUE(map.writing());
  const auto facts = map.facts();
  ASSERT_EQ(facts.size(), 2u);
  EXPECT_EQ(facts[0].state, TrackState::Good);
  EXPECT_EQ(facts[1].state, TrackState::InTransfer);
  // A new disk starts a new map.
  map.DiskStarted(164, false);
  EXPECT_TRUE(map.facts().empty());
  EXPECT_EQ(map.trackCount(), 164);
}

}  // namespace
}  // namespace rz
