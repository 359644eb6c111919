// SPDX-License-Identifier: MIT
// Disk jobs that meet a failing line in the middle of a disk, against the virtual
// client: with line retries they get past a dead line or a restarted client and end
// with the same disk as on a clean line; a reading that ended early is continued
// later from its first missing track; a write-back goes on from a given track.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "image/d88.h"
#include "support/cli_process.h"
#include "support/d88_builder.h"
#include "support/recording_receiver.h"
#include "support/sim_fixture.h"
#include "jobs/job_runner.h"
#include "log/log_bridge.h"

namespace rz::test {
namespace {

// Commands before the first track's: hello, media, (read start).
constexpr int kReadCommandOfTrack0 = 4;
constexpr int kWriteCommandOfTrack0 = 3;

bool PathExistsForTest(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Every track formatted, small sectors: the whole disk goes over the line quickly.
std::vector<uint8_t> FullDisk(uint8_t media = 0x00) {
  BuiltDisk disk;
  disk.media = media;
  const int tracks = media == 0x00 ? kTracks2D : kTracks2DD;
  disk.tracks.resize(static_cast<size_t>(tracks));
  for (int t = 0; t < tracks; ++t) disk.tracks[static_cast<size_t>(t)] = PatternTrack(t, 4, 1);
  return BuildD88Disk(disk);
}

class LineRecoveryTest : public SimFixture {
 protected:
  // A clean reading of `disk` into a file of its own: what every interrupted reading
  // must end with.
  std::vector<uint8_t> CleanRead(const std::vector<uint8_t>& disk, const TempFolder& dir) {
    sim::SimOptions o = SampleSimOptions();
    o.drives[0].disk = disk;
    StartSim(o);
    const CliResult r = RunCli({"read", "clean.d88", "--device", device(), "--no-map", "--name", "X"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    return ReadBytes(dir.File("clean.d88"));
  }
  // The floppy a clean write-back of disk 1 of `file` leaves.
  std::vector<uint8_t> CleanWrite(const std::string& file, const TempFolder& dir) {
    sim::SimOptions o = SampleSimOptions();
    o.drives[0].disk = sim::VirtualClient::BlankDisk(0);
    StartSim(o);
    const CliResult r = RunCli({"write", file, "--disk", "1", "--device", device(), "--yes", "--no-map"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    return sim().DiskImage(0);
  }
};

struct FaultCase {
  std::string name;
  sim::FaultKind kind;
  int seconds;             // for a mute
  std::string recovery;    // the closing line
};

class FaultInTheMiddle : public LineRecoveryTest, public ::testing::WithParamInterface<FaultCase> {};

sim::Fault FaultAtCommand(const FaultCase& c, int command) {
  sim::Fault f{c.kind, command};
  f.millis = c.seconds * 1000;
  return f;
}

TEST_P(FaultInTheMiddle, AReadEndsWithTheCleanDisk) {
  const FaultCase& c = GetParam();
  TempFolder dir;
  const std::vector<uint8_t> want = CleanRead(FullDisk(), dir);
  sim::SimOptions o = SampleSimOptions();
  o.drives[0].disk = FullDisk();
  o.faults = {FaultAtCommand(c, kReadCommandOfTrack0 + 20)};
  StartSim(o);
  const CliResult r = RunCli(
      {"read", "noisy.d88", "--device", device(), "--no-map", "--name", "X", "--line-retries", "2"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(ReadBytes(dir.File("noisy.d88")), want);
  EXPECT_TRUE(Has(r.out, "Track  20: 回線エラー(")) << r.out;
  EXPECT_TRUE(Has(r.out, c.recovery)) << r.out;
  // Nothing but the failed track is asked for twice.
  std::vector<int> tracks = sim().stats().tracksRead;
  std::sort(tracks.begin(), tracks.end());
  EXPECT_EQ(std::adjacent_find(tracks.begin(), tracks.end()) - tracks.begin(), 20);
  EXPECT_EQ(tracks.size(), static_cast<size_t>(kTracks2D + 1));
  EXPECT_FALSE(PathExistsForTest(dir.File("noisy.d88.resume")));
}

TEST_P(FaultInTheMiddle, AWriteBackEndsWithTheCleanFloppy) {
  const FaultCase& c = GetParam();
  TempFolder dir;
  WriteBytes(dir.File("w.d88"), FullDisk());
  const std::vector<uint8_t> want = CleanWrite("w.d88", dir);
  sim::SimOptions o = SampleSimOptions();
  o.drives[0].disk = sim::VirtualClient::BlankDisk(0);
  o.faults = {FaultAtCommand(c, kWriteCommandOfTrack0 + 30)};
  StartSim(o);
  const CliResult r = RunCli(
      {"write", "w.d88", "--disk", "1", "--device", device(), "--yes", "--no-map", "--line-retries", "2"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(sim().DiskImage(0), want);
  EXPECT_TRUE(Has(r.out, "Track  30: 回線エラー(")) << r.out;
  EXPECT_TRUE(Has(r.out, c.recovery)) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultInTheMiddle,
    ::testing::Values(FaultCase{"DeadLineForThreeSeconds", sim::FaultKind::Mute, 3,
                                "回線エラーからの回復 1 回(要求し直し 1, 接続し直し 0).\n"},
                      FaultCase{"RestartedClient", sim::FaultKind::Restart, 0,
                                "回線エラーからの回復 1 回(要求し直し 0, 接続し直し 1).\n"}),
    [](const ::testing::TestParamInfo<FaultCase>& p) { return p.param.name; });

// A failure at the start of a read (the handshake, the media request, the start of
// the track sequence) is got past as one at a track is.
struct StartFault {
  std::string name;
  sim::FaultKind kind;
  int command;   // 1 hello, 2 media, 3 read start
};

class FaultAtTheStart : public LineRecoveryTest, public ::testing::WithParamInterface<StartFault> {};

TEST_P(FaultAtTheStart, AReadEndsWithTheCleanDisk) {
  const StartFault& c = GetParam();
  TempFolder dir;
  const std::vector<uint8_t> want = CleanRead(FullDisk(), dir);
  sim::SimOptions o = SampleSimOptions();
  o.drives[0].disk = FullDisk();
  sim::Fault fault{c.kind, c.command};
  fault.millis = 2000;
  o.faults = {fault};
  StartSim(o);
  RecordingReceiver log;
  JobSettings s;
  s.mode = kModeReceiveDisk;
  s.imageFile = dir.File("start.d88");
  s.device = device();
  s.diskField = "X";
  s.lineRetries = 2;
  s.reconnectPauseMillis = 50;
  ASSERT_EQ(RunJob(s), JobOutcome::Done) << log.Transcript();
  EXPECT_EQ(ReadBytes(dir.File("start.d88")), want);
  EXPECT_TRUE(log.Contains("回線エラー(")) << log.Transcript();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultAtTheStart,
    ::testing::Values(StartFault{"RestartAtTheHandshake", sim::FaultKind::Restart, 1},
                      StartFault{"MuteAtTheMediaRequest", sim::FaultKind::Mute, 2},
                      StartFault{"RestartAtTheReadStart", sim::FaultKind::Restart, 3}),
    [](const ::testing::TestParamInfo<StartFault>& p) { return p.param.name; });

// The device goes away with the client (a cable pulled out, a client program ended)
// and comes back on the same path while the job tries to reconnect: every attempt the
// line retries allow is made, each opening the device anew.
class RestartingReceiver : public RecordingReceiver {
 public:
  explicit RestartingReceiver(std::function<void()> restart) : restart_(std::move(restart)) {}
  void Deliver(LogKind kind, const std::string& text) override {
    RecordingReceiver::Deliver(kind, text);
    // After the first failed attempt, the client is back before the second one.
    if (text.find("接続し直せませんでした(1/3)") != std::string::npos && restart_) std::exchange(restart_, nullptr)();
  }

 private:
  std::function<void()> restart_;
};

TEST_F(LineRecoveryTest, EveryReconnectionAttemptIsMadeUntilTheClientIsBack) {
  for (bool writing : {false, true}) {
    SCOPED_TRACE(writing ? "write-back" : "read");
    TempFolder dir;
    const std::string link = dir.File("tty");
    sim::SimOptions o = SampleSimOptions();
    o.drives[0].disk = writing ? sim::VirtualClient::BlankDisk(0) : FullDisk();
    sim::SimOptions gone = o;
    gone.faults = {{sim::FaultKind::HangUp, (writing ? kWriteCommandOfTrack0 : kReadCommandOfTrack0) + 20}};
    StartSim(gone);
    ASSERT_EQ(::symlink(device().c_str(), link.c_str()), 0);
    RestartingReceiver log([&] {
      StartSim(o);
      std::remove(link.c_str());
      ASSERT_EQ(::symlink(device().c_str(), link.c_str()), 0);
    });
    JobSettings s;
    s.mode = writing ? kModeSendDisk : kModeReceiveDisk;
    s.imageFile = dir.File("d.d88");
    if (writing) WriteBytes(s.imageFile, FullDisk());
    s.diskField = writing ? "1" : "X";
    s.device = link;
    s.lineRetries = 3;
    s.reconnectPauseMillis = 50;
    log.SetFallbackAnswer(Answer::Ok);
    ASSERT_EQ(RunJob(s), JobOutcome::Done) << log.Transcript();
    EXPECT_TRUE(log.Contains("Track  20: 回線エラー(-1), 接続し直して続けました(2/3).")) << log.Transcript();
    if (writing) {
      const std::vector<int> tracks = sim().stats().tracksWritten;
      ASSERT_FALSE(tracks.empty());
      EXPECT_EQ(tracks.front(), 20);
      EXPECT_EQ(tracks.back(), kTracks2D - 1);
    } else {
      EXPECT_EQ(sim().stats().tracksRead.front(), 20);
      const std::vector<uint8_t> file = ReadBytes(s.imageFile);
      ASSERT_GE(file.size(), 688u);
      EXPECT_NE(GetLe32(file.data() + kDiskSizeOffset), kUnfinishedDiskMarker);
    }
  }
}

// A damaged acknowledgement of a track request: the framing sends the request again
// while the client, which took the first one, still waits for the PC's switch to the
// fast rate; its late answers must not be taken for those of what the recovery sends.
TEST_F(LineRecoveryTest, LateAnswersToRepeatedRequestsDoNotDerailTheRecovery) {
  TempFolder dir;
  const std::vector<uint8_t> blank = sim::VirtualClient::BlankDisk(0);
  const std::vector<uint8_t> want = CleanRead(blank, dir);
  // Every packet the client sends here is 9 characters, the hello reply 14: the
  // acknowledgement of track t's request starts at character 60 + 18 t.
  constexpr int kTrack = 30;
  sim::SimOptions o = SampleSimOptions();
  o.drives[0].disk = blank;
  o.faults = {{sim::FaultKind::CorruptChar, 60 + 18 * kTrack + 2}};
  o.paceRate = 19200;  // answers take their line time, as on a cable
  StartSim(o);
  const CliResult r = RunCli(
      {"read", "late.d88", "--device", device(), "--no-map", "--name", "X", "--line-retries", "1"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(ReadBytes(dir.File("late.d88")), want);
  EXPECT_TRUE(Has(r.out, "Track  30: 回線エラー(")) << r.out;
}

TEST_F(LineRecoveryTest, WithoutLineRetriesTheFirstFailureEndsTheRead) {
  TempFolder dir;
  sim::SimOptions o = SampleSimOptions();
  o.drives[0].disk = FullDisk();
  o.faults = {{sim::FaultKind::Restart, kReadCommandOfTrack0 + 20}};
  StartSim(o);
  const CliResult r = RunCli({"read", "noisy.d88", "--device", device(), "--no-map"}, dir.path());
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_FALSE(Has(r.out, "回線エラー")) << r.out;
  const std::vector<uint8_t> file = ReadBytes(dir.File("noisy.d88"));
  ASSERT_GE(file.size(), 688u);
  EXPECT_EQ(GetLe32(file.data() + kDiskSizeOffset), kUnfinishedDiskMarker);
}

// A reading that ended after track 39 (the client hung up while track 40 was asked for).
void ReadUntilTrack40(const std::string& device, const TempFolder& dir, const std::string& name) {
  const CliResult r = RunCli({"read", name, "--device", device, "--no-map", "--name", "X"}, dir.path());
  ASSERT_EQ(r.exitCode, 1) << r.out << r.err;
  ASSERT_FALSE(Has(r.out, "Track  41:")) << r.out;
}

TEST_F(LineRecoveryTest, AResumedReadEqualsAnUninterruptedOneAndAsksForNoEarlierTrack) {
  TempFolder dir;
  const std::vector<uint8_t> want = CleanRead(FullDisk(), dir);
  sim::SimOptions o = SampleSimOptions();
  o.drives[0].disk = FullDisk();
  o.faults = {{sim::FaultKind::HangUp, kReadCommandOfTrack0 + 40}};
  StartSim(o);
  ReadUntilTrack40(device(), dir, "part.d88");
  EXPECT_TRUE(PathExistsForTest(dir.File("part.d88.resume")));

  o.faults.clear();
  StartSim(o);
  const CliResult r =
      RunCli({"read", "part.d88", "--device", device(), "--no-map", "--name", "X", "--resume"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "トラック 40 から続きを読み込みます.\n")) << r.out;
  EXPECT_EQ(ReadBytes(dir.File("part.d88")), want);
  const std::vector<int> tracks = sim().stats().tracksRead;
  ASSERT_FALSE(tracks.empty());
  EXPECT_EQ(tracks.front(), 40);
  EXPECT_EQ(*std::min_element(tracks.begin(), tracks.end()), 40);
  EXPECT_FALSE(PathExistsForTest(dir.File("part.d88.resume")));
}

struct RefusedResume {
  std::string name;
  std::string message;
  std::string situation;            // the name of the situation when it differs from `name`
  std::vector<std::string> extra;   // further options of the refused reading
  const std::string& what() const { return situation.empty() ? name : situation; }
};

class ResumeRefusal : public LineRecoveryTest, public ::testing::WithParamInterface<RefusedResume> {};

// Each refusal leaves the file as it was and asks for no track.
TEST_P(ResumeRefusal, WritesNothing) {
  const RefusedResume& c = GetParam();
  TempFolder dir;
  sim::SimOptions o = SampleSimOptions();
  o.drives[0].disk = FullDisk();
  o.faults = {{sim::FaultKind::HangUp, kReadCommandOfTrack0 + 40}};
  StartSim(o);
  std::vector<std::string> args = {"read", "part.d88", "--device", "", "--no-map", "--resume"};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  if (c.what() == "CompleteLastDisk") {
    o.faults.clear();
    StartSim(o);
    ASSERT_EQ(RunCli({"read", "part.d88", "--device", device(), "--no-map"}, dir.path()).exitCode, 0);
  } else {
    ReadUntilTrack40(device(), dir, "part.d88");
  }
  o.faults.clear();
  if (c.what() == "OtherMediaInTheDrive") o.drives[0].disk = FullDisk(0x10);
  if (c.what() == "EditedSince") {
    std::vector<uint8_t> bytes = ReadBytes(dir.File("part.d88"));
    bytes[1000] ^= 0x01;
    WriteBytes(dir.File("part.d88"), bytes);
  }
  if (c.what() == "OtherDrive") {
    o.drives[1].disk = FullDisk();
    args.insert(args.end(), {"--drive", "2"});
  }
  if (c.what() == "NoJournal") std::remove(dir.File("part.d88.resume").c_str());
  const std::vector<uint8_t> before = ReadBytes(dir.File("part.d88"));
  StartSim(o);
  args[3] = device();
  const CliResult r = RunCli(args, dir.path());
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, c.message)) << r.out;
  EXPECT_EQ(ReadBytes(dir.File("part.d88")), before);
  EXPECT_TRUE(sim().stats().tracksRead.empty());
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, ResumeRefusal,
    ::testing::Values(
        RefusedResume{"CompleteLastDisk", "最後のディスクは読み込みが終わっています. 続きから読み込むディスクがありません.\n"},
        RefusedResume{"OtherMediaInTheDrive", "と種類が違います. 何も書き込みません.\n"},
        RefusedResume{"EditedSince", "続きの記録が最後のディスクと合いません(ディスクが記録の後で書き換えられています). 何も書き込みません.\n"},
        RefusedResume{"OtherDrive", "続きの記録が最後のディスクと合いません(ドライブが違います). 何も書き込みません.\n"},
        RefusedResume{"NoJournal", "がないため, 続きから読み込めません. 何も書き込みません.\n"},
        RefusedResume{"OtherMediaAsked", "続きの記録が最後のディスクと合いません(メディアの種類が違います). 何も書き込みません.\n",
                      "Interrupted", {"--media", "2dd"}},
        // The reason inside the line is English too.
        RefusedResume{"EditedSinceInEnglish", "(the disk has been changed since the journal was written). Nothing",
                      "EditedSince", {"--lang", "en"}},
        RefusedResume{"OtherDriveInEnglish", "(another drive). Nothing", "OtherDrive", {"--lang", "en"}},
        RefusedResume{"OtherMediaAskedInEnglish", "(another media type). Nothing", "Interrupted",
                      {"--media", "2dd", "--lang", "en"}}),
    [](const ::testing::TestParamInfo<RefusedResume>& p) { return p.param.name; });

// The label an interrupted reading was to give its disk comes back with the resume.
struct LabelCase {
  std::string name;
  std::vector<std::string> first;   // options of the interrupted reading
  std::vector<std::string> resume;  // options of the resume
  bool oldJournal;                  // the journal as older versions wrote it (no label)
  int exitCode;
  std::string diskName;             // the finished disk's name
  uint8_t protect;
  std::string message;
};

class ResumedLabel : public LineRecoveryTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(ResumedLabel, IsTheOneTheReadingBeganWith) {
  const LabelCase& c = GetParam();
  TempFolder dir;
  sim::SimOptions o = SampleSimOptions();
  o.drives[0].disk = FullDisk();
  o.faults = {{sim::FaultKind::HangUp, kReadCommandOfTrack0 + 40}};
  StartSim(o);
  std::vector<std::string> args = {"read", "part.d88", "--device", device(), "--no-map"};
  args.insert(args.end(), c.first.begin(), c.first.end());
  ASSERT_EQ(RunCli(args, dir.path()).exitCode, 1);
  if (c.oldJournal) {
    const std::vector<uint8_t> journal = ReadBytes(dir.File("part.d88.resume"));
    std::string text;
    size_t start = 0;
    const std::string all(journal.begin(), journal.end());
    for (size_t end = all.find('\n'); end != std::string::npos; start = end + 1, end = all.find('\n', start)) {
      const std::string line = all.substr(start, end - start);
      if (line.rfind("name ", 0) == 0 || line.rfind("protect ", 0) == 0) continue;
      text += (line.rfind("rudazezu2-resume ", 0) == 0 ? std::string("rudazezu2-resume 1") : line) + "\n";
    }
    WriteBytes(dir.File("part.d88.resume"), std::vector<uint8_t>(text.begin(), text.end()));
  }
  const std::vector<uint8_t> before = ReadBytes(dir.File("part.d88"));
  o.faults.clear();
  StartSim(o);
  args = {"read", "part.d88", "--device", device(), "--no-map", "--resume"};
  args.insert(args.end(), c.resume.begin(), c.resume.end());
  const CliResult r = RunCli(args, dir.path());
  ASSERT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
  if (!c.message.empty()) EXPECT_TRUE(Has(r.out, c.message)) << r.out;
  const std::vector<uint8_t> file = ReadBytes(dir.File("part.d88"));
  if (c.exitCode != 0) {
    EXPECT_EQ(file, before);
    EXPECT_TRUE(sim().stats().tracksRead.empty());
    return;
  }
  ASSERT_GE(file.size(), 688u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), strnlen(reinterpret_cast<const char*>(file.data()), 17)),
            c.diskName);
  EXPECT_EQ(file[kDiskProtectOffset], c.protect);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, ResumedLabel,
    ::testing::Values(
        LabelCase{"KeptWhenNoneIsGiven", {"--name", "GAME", "--protect"}, {}, false, 0, "GAME", 0x10, ""},
        LabelCase{"TheSameNameGiven", {"--name", "GAME"}, {"--name", "GAME"}, false, 0, "GAME", 0x00, ""},
        LabelCase{"ABatchNameThatFits", {"--name", "C03"}, {"--name", "C{n}"}, false, 0, "C03", 0x00, ""},
        LabelCase{"AnotherNameRefused", {"--name", "GAME"}, {"--name", "OTHER"}, false, 1, "", 0,
                  "続きから読み込むディスクの名前は [GAME] です. 指定された名前 [OTHER] とは違うため読み込みません."},
        LabelCase{"ABatchNameThatDoesNotFitRefused", {"--name", "C03"}, {"--name", "D{n}"}, false, 1, "", 0,
                  "続きから読み込むディスクの名前は [C03] です. 指定された名前 [D{n}] とは違うため"},
        LabelCase{"AnOldJournalTakesTheNameGiven", {"--name", "GAME"}, {"--name", "NEW"}, true, 0, "NEW", 0x00, ""},
        LabelCase{"AnOldJournalRefusesABatchName", {"--name", "C03"}, {"--name", "C{n}"}, true, 1, "", 0,
                  "続きの記録にディスク名がないため, {n} を含む名前 [C{n}] では続きから読み込めません."}),
    [](const ::testing::TestParamInfo<LabelCase>& p) { return p.param.name; });

// A resume of a file that is not there, or holds no disk, says so before the line is
// touched, and makes no file.
TEST_F(LineRecoveryTest, AResumeWithoutAnUnfinishedDiskSaysWhyTruly) {
  struct Case {
    const char* what;
    bool empty;   // an empty file is there; else none
    const char* line;
  } cases[] = {
      {"no file", false, "nothing.d88 がないため, 続きから読み込むディスクがありません.\n"},
      {"an empty file", true, "nothing.d88 にはディスクがないため, 続きから読み込むディスクがありません.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    if (c.empty) WriteBytes(dir.File("nothing.d88"), {});
    StartSim();
    const CliResult r = RunCli({"read", "nothing.d88", "--device", device(), "--no-map", "--resume"}, dir.path());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, c.line)) << r.out;
    EXPECT_FALSE(Has(r.out, "最後のディスクは読み込みが終わっています")) << r.out;
    EXPECT_EQ(PathExistsForTest(dir.File("nothing.d88")), c.empty);
    EXPECT_TRUE(sim().stats().commandCodes.empty());
  }
}

TEST_F(LineRecoveryTest, AJournalThatCannotBeWrittenIsSaidOnceAndTheReadGoesOn) {
  TempFolder dir;
  ASSERT_EQ(::mkdir(dir.File("j.d88.resume").c_str(), 0700), 0);
  sim::SimOptions o = SampleSimOptions();
  o.drives[0].disk = FullDisk();
  StartSim(o);
  const CliResult r = RunCli({"read", "j.d88", "--device", device(), "--no-map"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::string line = "このディスクは中断すると続きから読み込めません.\n";
  const size_t first = r.out.find(line);
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(line, first + 1), std::string::npos) << r.out;
}

TEST_F(LineRecoveryTest, AWriteBackFromATrackWritesThatTrackAndAfterOnly) {
  TempFolder dir;
  WriteBytes(dir.File("w.d88"), FullDisk());
  StartSim();
  const CliResult r = RunCli(
      {"write", "w.d88", "--disk", "1", "--device", device(), "--yes", "--no-map", "--from-track", "40"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::vector<int> tracks = sim().stats().tracksWritten;
  ASSERT_EQ(tracks.size(), static_cast<size_t>(kTracks2D - 40));
  EXPECT_EQ(tracks.front(), 40);
  EXPECT_FALSE(Has(r.out, "Track  39:")) << r.out;
}

TEST_F(LineRecoveryTest, AFailedWriteBackSaysWhereItCanGoOn) {
  TempFolder dir;
  WriteBytes(dir.File("w.d88"), FullDisk());
  sim::SimOptions o = SampleSimOptions();
  o.faults = {{sim::FaultKind::HangUp, kWriteCommandOfTrack0 + 25}};
  StartSim(o);
  const CliResult r =
      RunCli({"write", "w.d88", "--disk", "1", "--device", device(), "--yes", "--no-map"}, dir.path());
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "書き戻しはトラック 25 から再開できます.\n")) << r.out;
}

struct BadFromTrack {
  std::string name;
  std::vector<uint8_t> disk;
  std::string value;
};

class FromTrackUsage : public ::testing::TestWithParam<BadFromTrack> {};

TEST_P(FromTrackUsage, IsAUsageError) {
  TempFolder dir;
  WriteBytes(dir.File("w.d88"), GetParam().disk);
  const CliResult r = RunCli({"write", "w.d88", "--disk", "1", "--device", dir.File("no-such-tty"), "--yes",
                              "--from-track", GetParam().value},
                             dir.path());
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_TRUE(Has(r.err, "--from-track")) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    OutOfRange, FromTrackUsage,
    ::testing::Values(BadFromTrack{"PastA2DDisk", FullDisk(), "84"}, BadFromTrack{"PastA2DDDisk", FullDisk(0x10), "164"},
                      BadFromTrack{"Negative", FullDisk(), "-1"}, BadFromTrack{"Word", FullDisk(), "forty"}),
    [](const ::testing::TestParamInfo<BadFromTrack>& p) { return p.param.name; });

}  // namespace
}  // namespace rz::test
