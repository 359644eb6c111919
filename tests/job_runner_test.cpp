// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/d88.h"
#include "image/file_io.h"
#include "jobs/job_runner.h"
#include "log/log_bridge.h"
#include "link/commands.h"
#include "link/sio.h"
#include "support/d88_builder.h"
#include "support/recording_receiver.h"
#include "support/sim_fixture.h"
#include "support/work_folder.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;
using test::RecordingReceiver;

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const char kDone[] = "終了しました。";

TEST(JobValuesTest, DerivedFromTheSettings) {
  struct Case {
    int portIndex, rateIndex, mediaIndex;
    const char* diskField;
    int port, rate, media, disk;
  };
  const Case cases[] = {
      {0, 0, 0, "1", 1, 9600, -1, 1},      {0, 1, 1, " 2", 1, 19200, 0, 2},   {3, 2, 2, "+3x", 4, 19200, 1, 3},
      {255, -1, 3, "-1", 256, 19200, 3, -1}, {0, 0, -1, "abc", 1, 9600, -2, 0}, {0, 0, 0, "", 1, 9600, -1, 0},
      {0, 0, 0, "12 3", 1, 9600, -1, 12},
  };
  for (const auto& c : cases) {
    JobSettings s;
    s.portIndex = c.portIndex;
    s.rateIndex = c.rateIndex;
    s.mediaIndex = c.mediaIndex;
    s.diskField = c.diskField;
    SCOPED_TRACE(c.diskField);
    EXPECT_EQ(PortNumberOf(s), c.port);
    EXPECT_EQ(BitRateOf(s), c.rate);
    EXPECT_EQ(MediaCodeOf(s), c.media);
    EXPECT_EQ(DiskNumberOf(s), c.disk);
  }
}

class JobRunnerTest : public test::SimFixture {
 protected:
  void SetUp() override {
    ClearStop();
    path_ = test::WriteTempFile({}, "job");
    std::remove(path_.c_str());
  }
  void TearDown() override {
    std::remove(path_.c_str());
    SimFixture::TearDown();
    ClearStop();
    verboseOn = false;
  }
  JobSettings Settings(int mode) const {
    JobSettings s;
    s.mode = mode;
    s.imageFile = path_;
    s.device = device();
    s.fast = false;
    return s;
  }

  std::string path_;
  RecordingReceiver log_;
};

TEST_F(JobRunnerTest, MissingFileNameShowsTheBoxAndEndsTheJob) {
  for (int mode : {kModeReceiveDisk, kModeSendDisk}) {
    SCOPED_TRACE(mode);
    log_.Clear();
    JobSettings s = Settings(mode);
    s.imageFile.clear();
    s.device = "/nonexistent/tty";
    EXPECT_EQ(RunJob(s), JobOutcome::Failed);
    EXPECT_EQ(log_.ErrorBoxes(), std::vector<std::string>({"ファイル名が指定されていません"}));
    EXPECT_TRUE(log_.Entries().empty());
    EXPECT_TRUE(log_.JobEndWasLast());
  }
}

struct ConnectFailCase {
  int mode;
  int portIndex, rateIndex;
  const char* connectionLine;
  const char* failureLine;
};

TEST_F(JobRunnerTest, ConnectionLineThenThePortFailure) {
  // The uploads look at their file first: it is there, so the port is what fails.
  test::WorkFolder work("rz_jobport_");
  ASSERT_TRUE(work.ok());
  std::ofstream(work.path() + "/pelko2.bas") << "10";
  std::ofstream(work.path() + "/mivota.bas") << "10";
  const ConnectFailCase cases[] = {
      {kModeReceiveRoms, 0, 0, "通信ポート 1, 9600 bps で接続します.", "通信デバイスの初期化に失敗しました(-1)."},
      {kModeReceiveDisk, 0, 1, "通信ポート 1, 19200 bps で接続します.", "通信デバイスの初期化に失敗しました(-1)."},
      {kModeSendDisk, 6, 1, "通信ポート 7, 19200 bps で接続します.", "通信デバイスの初期化に失敗しました(-1)."},
      {kModeUploadClient, 1, 0, "通信ポート 2, 9600 bps で接続します.", "通信デバイスの初期化に失敗しました."},
      {kModeUploadLoader, 0, 1, "通信ポート 1, 19200 bps で接続します.", "通信デバイスの初期化に失敗しました."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    log_.Clear();
    JobSettings s = Settings(c.mode);
    s.portIndex = c.portIndex;
    s.rateIndex = c.rateIndex;
    s.device = "/nonexistent/tty";
    EXPECT_EQ(RunJob(s), JobOutcome::Failed);
    // The connection line is followed by an empty line; the failure by its cause.
    EXPECT_EQ(log_.Lines(), std::vector<std::string>(
                                {c.connectionLine, c.failureLine, "デバイス /nonexistent/tty がありません."}));
    EXPECT_TRUE(log_.ErrorBoxes().empty());
    EXPECT_TRUE(log_.JobEndWasLast());
  }
}

TEST_F(JobRunnerTest, ReceptionWritesTheLabelAndFreesThePortBeforeTheEnd) {
  StartSim();
  JobSettings s = Settings(kModeReceiveDisk);
  s.diskField = "GAME";
  s.protect = true;
  s.drive = 1;
  EXPECT_EQ(RunJob(s), JobOutcome::Done);
  EXPECT_EQ(log_.Lines().back(), kDone);
  EXPECT_TRUE(log_.JobEndWasLast());
  const Bytes got = ReadAll(path_);
  const Bytes source = sim::VirtualClient::SampleDisk();
  ASSERT_EQ(got.size(), source.size());
  const DiskHeader h = DiskHeader::Unpack(got.data());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.name.data())), "GAME");
  EXPECT_EQ(h.writeProtect, kProtectOn);
  EXPECT_EQ(h.diskSize, got.size());
  // The port and the file are free again when the end arrives.
  sio port;
  EXPECT_EQ(port.Open(1, 19200, device()), 0);
  FileIO file;
  EXPECT_TRUE(file.Open(path_, 0));
}

TEST_F(JobRunnerTest, ReceptionRefusedOrCancelledWritesNoLabel) {
  struct Case {
    const char* what;
    Bytes before;
    bool cancelAtPrompt;
    const char* line;
    bool done;
  };
  const Bytes one = sim::VirtualClient::SampleDisk();
  Bytes damaged = one;
  damaged.insert(damaged.end(), 40, 0x00);  // a size field of 0 after the first disk
  const Case cases[] = {
      {"damaged chain", damaged, false, "ディスクイメージファイルが壊れているため追加できません.", false},
      {"cancelled at the insert prompt", one, true, kDone, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    sim::SimOptions o = test::SampleSimOptions();
    o.drives[0].insertAfterPrompts = c.cancelAtPrompt ? 1 : 0;
    StartSim(o);
    {
      std::ofstream out(path_, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(c.before.data()), static_cast<std::streamsize>(c.before.size()));
    }
    log_.ScriptAnswers({Answer::Cancel});
    JobSettings s = Settings(kModeReceiveDisk);
    s.diskField = "LABEL";
    EXPECT_EQ(RunJob(s), JobOutcome::Failed);
    EXPECT_EQ(log_.Lines().back(), c.line);
    EXPECT_EQ(log_.Contains(kDone), c.done);
    EXPECT_EQ(ReadAll(path_), c.before);
    for (uint8_t code : sim().stats().commandCodes) {
      EXPECT_NE(code, CMD_READ_START);
      EXPECT_NE(code, CMD_END);
    }
    EXPECT_TRUE(log_.JobEndWasLast());
  }
}

TEST_F(JobRunnerTest, WriteBackOfADiskThatIsNotThere) {
  StartSim();
  struct Case {
    const char* what;
    bool fileExists;
    const char* diskField;
    std::string line;
  };
  const Case cases[] = {
      {"no such file", false, "1", "ファイルを開けません. " + path_ + ": No such file or directory"},
      {"disk 2 of a one-disk file", true, "2", "指定されたディスクがありません."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    std::remove(path_.c_str());
    if (c.fileExists) {
      const Bytes one = sim::VirtualClient::SampleDisk();
      std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(one.data()),
                                                   static_cast<std::streamsize>(one.size()));
    }
    JobSettings s = Settings(kModeSendDisk);
    s.diskField = c.diskField;
    EXPECT_EQ(RunJob(s), JobOutcome::Failed);
    EXPECT_EQ(log_.Lines().back(), c.line);
    EXPECT_FALSE(log_.Contains(kDone));
    EXPECT_TRUE(log_.JobEndWasLast());
  }
}

TEST_F(JobRunnerTest, FileThatCannotBeCreated) {
  StartSim();
  JobSettings s = Settings(kModeReceiveDisk);
  s.imageFile = "/nonexistent-folder/disk.d88";
  EXPECT_EQ(RunJob(s), JobOutcome::Failed);
  EXPECT_EQ(log_.Lines().back(), "ファイルを作れません. /nonexistent-folder/disk.d88: No such file or directory");
  EXPECT_FALSE(log_.Contains(kDone));
}

TEST_F(JobRunnerTest, AFileHeldByAnotherProgramIsNamedWithThatReason) {
  StartSim();
  // Another program holds the file: the lock's own words would say nothing.
  struct Case {
    const char* what;
    int mode;
  };
  const Case cases[] = {
      {"reception into a file held elsewhere", kModeReceiveDisk},
      {"write-back of a file held elsewhere", kModeSendDisk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    std::remove(path_.c_str());
    FileIO holder;
    ASSERT_TRUE(holder.Open(path_, FileIO::OpenAlways));
    EXPECT_EQ(RunJob(Settings(c.mode)), JobOutcome::Failed);
    const std::string first = c.mode == kModeSendDisk ? "ファイルを開けません. " : "ファイルを作れません. ";
    EXPECT_EQ(log_.Lines().back(), first + path_ + ": ほかのプログラムが使用中です");
  }
}

TEST_F(JobRunnerTest, PathsThatCannotHoldAnImageAreRefusedBeforeThePortOpens) {
  StartSim();
  const std::string folder = path_ + ".dir";
  const std::string fifo = path_ + ".fifo";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    int mode;
    std::string path;
    std::string line;
  };
  const std::string notAFile = " は通常のファイルではありません. ディスクイメージファイルを指定してください.";
  const Case cases[] = {
      {kModeReceiveDisk, fifo, fifo + notAFile},
      {kModeSendDisk, fifo, fifo + notAFile},
      {kModeReceiveDisk, "/dev/null", "/dev/null" + notAFile},
      {kModeReceiveDisk, folder, folder + " はフォルダです. ディスクイメージファイルを指定してください."},
      {kModeSendDisk, folder, folder + " はフォルダです. ディスクイメージファイルを指定してください."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + (c.mode == kModeSendDisk ? " (write-back)" : " (reception)"));
    log_.Clear();
    JobSettings s = Settings(c.mode);
    s.imageFile = c.path;
    s.diskField = "1";
    EXPECT_EQ(RunJob(s), JobOutcome::Failed);
    EXPECT_EQ(log_.Lines(), std::vector<std::string>({c.line}));
    EXPECT_TRUE(log_.JobEndWasLast());
  }
  // Not even the handshake went out.
  EXPECT_EQ(sim().stats().commandsReceived, 0);
  std::remove(fifo.c_str());
  rmdir(folder.c_str());
}

TEST_F(JobRunnerTest, ReportNamesThatCannotTakeTheReportAreRefusedBeforeThePortOpens) {
  StartSim();
  const std::string folder = path_ + ".dir";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  test::BuiltDisk disk;
  disk.tracks.push_back(test::PatternTrack(0, 4, 1));
  const Bytes image = test::BuildD88Disk(disk);
  std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                               static_cast<std::streamsize>(image.size()));
  struct Case {
    int mode;
    std::string report;
    std::string line;
  };
  const std::string own = " です. 別の名前を指定してください.";
  const Case cases[] = {
      {kModeReceiveDisk, path_, "レポート " + path_ + " はこの処理で読み書きするファイル " + path_ + own},
      {kModeSendDisk, path_, "レポート " + path_ + " はこの処理で読み書きするファイル " + path_ + own},
      {kModeReceiveDisk, path_ + ".resume",
       "レポート " + path_ + ".resume はこの処理で読み書きするファイル " + path_ + ".resume" + own},
      {kModeSendDisk, "/dev/null", "/dev/null は通常のファイルではありません. レポートのファイル名を指定してください."},
      {kModeReceiveDisk, folder, folder + " はフォルダです. レポートのファイル名を指定してください."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report + (c.mode == kModeSendDisk ? " (write-back)" : " (reception)"));
    log_.Clear();
    JobSettings s = Settings(c.mode);
    s.reportFile = c.report;
    s.diskField = "1";
    EXPECT_EQ(RunJob(s), JobOutcome::Failed);
    EXPECT_EQ(log_.Lines(), std::vector<std::string>({c.line}));
    EXPECT_EQ(ReadAll(path_), image);
  }
  EXPECT_EQ(sim().stats().commandsReceived, 0);
  rmdir(folder.c_str());
}

TEST_F(JobRunnerTest, ACancelledReceptionTakesAwayOnlyAFileItCreated) {
  struct Case {
    const char* what;
    bool existedBefore;  // as an empty file
  };
  const Case cases[] = {
      {"a new file", false},
      {"an empty file that was there", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    std::remove(path_.c_str());
    if (c.existedBefore) std::ofstream(path_, std::ios::binary);
    sim::SimOptions o = test::SampleSimOptions();
    o.drives[0].insertAfterPrompts = 1;
    StartSim(o);
    log_.ScriptAnswers({Answer::Cancel});
    EXPECT_EQ(RunJob(Settings(kModeReceiveDisk)), JobOutcome::Failed);
    EXPECT_EQ(log_.Prompts().size(), 1u);
    EXPECT_EQ(access(path_.c_str(), F_OK) == 0, c.existedBefore);
  }
}

TEST_F(JobRunnerTest, ALinkFailureInsideATrackEndsItsLineBeforeTheNextMessage) {
  struct Case {
    const char* what;
    sim::Fault fault;
    bool verbose;
    int linkError;
  };
  // Commands: hello, media, read start, then one per track: the 8th asks for track 4.
  const Case cases[] = {
      {"the client hangs up", {sim::FaultKind::HangUp, 8}, false, -2},
      {"the client hangs up, verbose", {sim::FaultKind::HangUp, 8}, true, -2},
      {"the client refuses the track command", {sim::FaultKind::RefuseCommand, 8, 0, 3}, false, -4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    std::remove(path_.c_str());
    sim::SimOptions o = test::SampleSimOptions();
    o.faults = {c.fault};
    StartSim(o);
    JobSettings s = Settings(kModeReceiveDisk);
    s.verbose = c.verbose;
    EXPECT_EQ(RunJob(s), JobOutcome::Failed);
    const auto lines = log_.Lines();
    const auto cut = std::find(lines.begin(), lines.end(), "Track   4:");
    ASSERT_NE(cut, lines.end()) << log_.Transcript();
    EXPECT_EQ(lines.back(), kDone);
    for (const std::string& line : lines) EXPECT_FALSE(line.size() > 10 && line.rfind("Track   4:", 0) == 0) << line;
    EXPECT_EQ(LastLinkFailure(), c.linkError);
  }
  verboseOn = false;
}

TEST_F(JobRunnerTest, UploadJobsLogNoEndLineOfTheirOwn) {
  char pattern[] = "/tmp/rz_jobup_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::ofstream("pelko2.bas") << "10 PRINT\r\n";
  sim::SimOptions o = test::SampleSimOptions();
  o.uploadFile = dir + "/received.bin";
  StartSim(o);
  log_.SetFallbackAnswer(Answer::Ok);
  EXPECT_EQ(RunJob(Settings(kModeUploadClient)), JobOutcome::Done);
  EXPECT_EQ(log_.Lines().back(), "完了しました.");
  EXPECT_FALSE(log_.Contains(kDone));
  EXPECT_TRUE(log_.JobEndWasLast());
  ASSERT_EQ(chdir(cwd), 0);
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST_F(JobRunnerTest, AStoppedJobSaysSo) {
  StartSim();
  RequestStop();
  EXPECT_EQ(RunJob(Settings(kModeReceiveRoms)), JobOutcome::Stopped);
  EXPECT_TRUE(log_.JobEndWasLast());
}

}  // namespace
}  // namespace rz
