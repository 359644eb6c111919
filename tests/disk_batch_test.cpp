// SPDX-License-Identifier: MIT
// Jobs of several floppies against the virtual client: a batch of floppies read into
// one file or a file each, its end at a Cancel or a line failure, and a range of disks
// written to successive floppies.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "image/d88.h"
#include "jobs/disk_batch.h"
#include "jobs/job_files.h"
#include "jobs/job_runner.h"
#include "log/log_bridge.h"
#include "support/cli_process.h"
#include "support/d88_builder.h"
#include "support/recording_receiver.h"
#include "support/sim_fixture.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;
using test::RecordingReceiver;

TEST(DiskBatchNamesTest, NumbersFilesAndRanges) {
  struct NameCase {
    const char* nameTemplate;
    int n;
    const char* expected;
  } names[] = {
      {"GAME{n}", 1, "GAME01"}, {"GAME{n}", 12, "GAME12"}, {"{n}-{n}", 3, "03-03"},
      {"GAME", 2, "GAME"},      {"{N}{n", 1, "{N}{n"},     {"", 5, ""},
      // Shift-JIS: the second byte of a double-byte character is no "{".
      {"\x83\x7Bn}", 1, "\x83\x7Bn}"}, {"\x83\x51{n}", 2, "\x83\x51" "02"},
  };
  for (const auto& c : names) EXPECT_EQ(ExpandDiskName(c.nameTemplate, c.n), c.expected) << c.nameTemplate;

  struct FileCase {
    const char* file;
    int n;
    const char* expected;
  } files[] = {
      {"FILE.D88", 1, "FILE-01.D88"},
      {"dir/games.d88", 2, "dir/games-02.d88"},
      {"noext", 3, "noext-03"},
      {"a.b/x.D88", 10, "a.b/x-10.D88"},
  };
  for (const auto& c : files) EXPECT_EQ(SplitFileName(c.file, c.n), c.expected) << c.file;

  struct RangeCase {
    const char* field;
    bool isRange, valid;
    int first, last;
  } ranges[] = {
      {"1-3", true, true, 1, 3}, {"2-2", true, true, 2, 2}, {"3-1", true, false, 0, 0},
      {"0-2", true, false, 0, 0}, {"2", false, true, 2, 2}, {"1-", true, false, 0, 0},
      {"x-3", false, false, 0, 0}, {"-1", false, false, 0, 0},
  };
  for (const auto& c : ranges) {
    int first = 0, last = 0;
    EXPECT_EQ(IsDiskRange(c.field), c.isRange) << c.field;
    EXPECT_EQ(ParseDiskRange(c.field, first, last), c.valid) << c.field;
    if (c.valid) {
      EXPECT_EQ(first, c.first) << c.field;
      EXPECT_EQ(last, c.last) << c.field;
    }
  }
}

// A small 2D disk whose four formatted tracks differ from those of every other `k`.
Bytes FloppyOf(int k) {
  test::BuiltDisk disk;
  disk.tracks.resize(kTracks2D);
  for (int t = 0; t < 4; ++t) disk.tracks[static_cast<size_t>(t)] = test::PatternTrack(t + 10 * k, 8, 1);
  for (int t = 0; t < 4; ++t)
    for (auto& s : disk.tracks[static_cast<size_t>(t)]) {
      s.c = static_cast<uint8_t>(t / 2);
      s.h = static_cast<uint8_t>(t % 2);
    }
  return test::BuildD88Disk(disk);
}

struct StoredDisk {
  std::string name;
  uint32_t size = 0;
  Bytes body;  // everything behind the header
};

std::vector<StoredDisk> DisksOf(const Bytes& file) {
  std::vector<StoredDisk> out;
  size_t offset = 0;
  while (offset + kDiskHeaderSize <= file.size()) {
    StoredDisk d;
    d.size = GetLe32(file.data() + offset + kDiskSizeOffset);
    const char* name = reinterpret_cast<const char*>(file.data() + offset);
    d.name.assign(name, strnlen(name, 16));
    if (d.size == kUnfinishedDiskMarker || d.size < kDiskHeaderSize || offset + d.size > file.size()) {
      d.size = kUnfinishedDiskMarker;
      out.push_back(d);
      break;
    }
    d.body.assign(file.begin() + static_cast<std::ptrdiff_t>(offset + kDiskHeaderSize),
                  file.begin() + static_cast<std::ptrdiff_t>(offset + d.size));
    out.push_back(d);
    offset += d.size;
  }
  return out;
}

Bytes Body(const Bytes& disk) { return Bytes(disk.begin() + kDiskHeaderSize, disk.end()); }

class DiskBatchTest : public test::SimFixture {
 protected:
  void SetUp() override { ClearStop(); }
  void TearDown() override {
    SimFixture::TearDown();
    ClearStop();
  }
  // Three floppies in drive 1, changed as a person (or a changer) would.
  void StartWithFloppies(int insertAfter = 0, const std::function<void(sim::SimOptions&)>& tune = {}) {
    sim::SimOptions o = test::SampleSimOptions();
    o.drives[0].disk = FloppyOf(1);
    o.laterDisks = {FloppyOf(2), FloppyOf(3)};
    o.changeFloppies = true;
    o.drives[0].insertAfterPrompts = insertAfter;
    if (tune) tune(o);
    StartSim(o);
  }
  JobSettings ReadBatch(const std::string& file) const {
    JobSettings s;
    s.mode = kModeReceiveDisk;
    s.imageFile = file;
    s.device = device();
    s.fast = false;
    s.batch = true;
    s.diskField = "GAME{n}";
    return s;
  }

  test::TempFolder dir_;
  RecordingReceiver log_;
};

TEST_F(DiskBatchTest, ThreeFloppiesIntoOneFileOrAFileEach) {
  for (bool split : {false, true}) {
    SCOPED_TRACE(split ? "split" : "one file");
    StartWithFloppies();
    log_.Clear();
    log_.ScriptAnswers({Answer::Ok, Answer::Ok, Answer::Cancel});
    JobSettings s = ReadBatch(dir_.File(split ? "set.D88" : "games.D88"));
    s.split = split;
    s.reportFile = dir_.File(split ? "set.json" : "games.json");
    ASSERT_EQ(RunJob(s), JobOutcome::Done) << log_.Transcript();
    EXPECT_EQ(log_.Prompts(), (std::vector<std::string>{
                                  "PC88 のドライブ 1 に 2 枚目のディスクを入れてキーを押してください.",
                                  "PC88 のドライブ 1 に 3 枚目のディスクを入れてキーを押してください.",
                                  "PC88 のドライブ 1 に 4 枚目のディスクを入れてキーを押してください."}));
    std::vector<StoredDisk> disks;
    if (split) {
      for (int k = 1; k <= 3; ++k) {
        const std::vector<StoredDisk> one = DisksOf(test::ReadWholeFile(dir_.File("set-0" + std::to_string(k) + ".D88")));
        ASSERT_EQ(one.size(), 1u) << k;
        disks.push_back(one[0]);
      }
      EXPECT_FALSE(test::ReadWholeFile(dir_.File("set-04.D88")).size() > 0);
    } else {
      disks = DisksOf(test::ReadWholeFile(s.imageFile));
    }
    ASSERT_EQ(disks.size(), 3u);
    for (int k = 1; k <= 3; ++k) {
      const StoredDisk& d = disks[static_cast<size_t>(k - 1)];
      EXPECT_EQ(d.name, "GAME0" + std::to_string(k));
      EXPECT_EQ(d.body, Body(FloppyOf(k))) << "disk " << k << " differs from its floppy";
    }
    // The table in the log, and a report entry per disk.
    EXPECT_TRUE(log_.Contains("連続読み込みを終了します (3 枚)."));
    EXPECT_TRUE(log_.Contains("番号 名前              メディア 正常 エラー 未フォーマット 時間"));
    EXPECT_TRUE(log_.Contains("   3 GAME03            2D          4      0             80 "));
    std::ifstream in(s.reportFile);
    const nlohmann::json report = nlohmann::json::parse(in);
    EXPECT_EQ(report["operation"], "read");
    EXPECT_EQ(report["complete"], true);
    ASSERT_EQ(report["disks"].size(), 3u);
    EXPECT_EQ(report["disks"][1]["summary"]["name"], "GAME02");
    EXPECT_EQ(report["disks"][1]["summary"]["tracks_good"], 4);
    EXPECT_EQ(report["disks"][2]["summary"]["tracks_unformatted"], 80);
    EXPECT_EQ(report["disks"][2]["file"], split ? dir_.File("set-03.D88") : s.imageFile);
  }
}

// Cancel at the prompt for the next floppy, or at the insert-disk prompt that follows
// an empty drive, ends the batch with the disks it has: a success.
TEST_F(DiskBatchTest, ACancelForTheNextFloppyEndsTheBatchWithItsDisks) {
  struct Case {
    const char* what;
    int insertAfter;
    std::vector<Answer> answers;
  } cases[] = {
      {"at the next-floppy prompt", 0, {Answer::Cancel}},
      {"at the insert prompt of an empty drive", 1, {Answer::Ok, Answer::Ok, Answer::Cancel}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir_.File(std::string("cancel") + std::to_string(c.insertAfter) + ".D88");
    StartWithFloppies(c.insertAfter);
    log_.Clear();
    log_.ScriptAnswers(c.answers);
    EXPECT_EQ(RunJob(ReadBatch(file)), JobOutcome::Done) << log_.Transcript();
    const std::vector<StoredDisk> disks = DisksOf(test::ReadWholeFile(file));
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(disks[0].name, "GAME01");
    EXPECT_EQ(disks[0].body, Body(FloppyOf(1)));
    EXPECT_TRUE(log_.Contains("連続読み込みを終了します (1 枚)."));
  }
}

TEST_F(DiskBatchTest, ALineFailureOnTheSecondDiskLeavesTheFirstIntact) {
  // Disk 1 takes 88 commands (hello, media, start, 84 tracks, end); the client hangs
  // up in the middle of disk 2's tracks.
  StartWithFloppies(0, [](sim::SimOptions& o) { o.faults.push_back({sim::FaultKind::HangUp, 100}); });
  const std::string file = dir_.File("cut.D88");
  log_.ScriptAnswers({Answer::Ok, Answer::Ok});
  EXPECT_EQ(RunJob(ReadBatch(file)), JobOutcome::Failed) << log_.Transcript();
  const std::vector<StoredDisk> disks = DisksOf(test::ReadWholeFile(file));
  ASSERT_EQ(disks.size(), 2u);
  EXPECT_EQ(disks[0].name, "GAME01");
  EXPECT_EQ(disks[0].body, Body(FloppyOf(1)));
  EXPECT_EQ(disks[1].size, kUnfinishedDiskMarker) << "disk 2 stays unfinished";
  EXPECT_TRUE(log_.Contains("連続読み込みを終了します (1 枚)."));
}

// With line retries, each disk of the batch gets past a failure as a single read does.
TEST_F(DiskBatchTest, LineRetriesCarryEachDiskPastAFailure) {
  StartWithFloppies(0, [](sim::SimOptions& o) { o.faults.push_back({sim::FaultKind::Restart, 100}); });
  const std::string file = dir_.File("retried.D88");
  log_.ScriptAnswers({Answer::Ok, Answer::Ok, Answer::Cancel});
  JobSettings s = ReadBatch(file);
  s.lineRetries = 2;
  EXPECT_EQ(RunJob(s), JobOutcome::Done) << log_.Transcript();
  const std::vector<StoredDisk> disks = DisksOf(test::ReadWholeFile(file));
  ASSERT_EQ(disks.size(), 3u) << log_.Transcript();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(disks[static_cast<size_t>(k)].body, Body(FloppyOf(k + 1))) << k;
  EXPECT_TRUE(log_.Contains("接続し直して続けました")) << log_.Transcript();
  EXPECT_FALSE(PathExists(file + ".resume"));
}

// A floppy whose type cannot be found does not end the batch: the same number is
// asked for again, and the job reports the failure in the end.
TEST_F(DiskBatchTest, ARefusedFloppyIsAskedForAgainUnderItsNumber) {
  StartWithFloppies(0, [](sim::SimOptions& o) { o.drives[0].unreadable = true; });
  const std::string file = dir_.File("refused.D88");
  log_.ScriptAnswers({Answer::Ok, Answer::Cancel});
  EXPECT_EQ(RunJob(ReadBatch(file)), JobOutcome::Failed) << log_.Transcript();
  EXPECT_EQ(log_.Prompts(), (std::vector<std::string>{
                                "PC88 のドライブ 1 に 1 枚目のディスクを入れてキーを押してください.",
                                "PC88 のドライブ 1 に 1 枚目のディスクを入れてキーを押してください."}));
  EXPECT_EQ(log_.Count("1 枚目のディスクは読み込めませんでした."), 2);
  EXPECT_TRUE(test::ReadWholeFile(file).empty());
}

// Answers given in advance put no floppy in: the batch goes on only while the drive
// was empty before the next floppy showed (a changer), and ends when it stays empty
// or when the floppy just read is still in it.
TEST_F(DiskBatchTest, AnswersGivenInAdvanceEndTheBatchWhenNoNewFloppyComes) {
  struct Case {
    const char* what;
    int insertAfter;
    int disks;
    const char* endLine;
  } cases[] = {
      {"a changer that takes a moment", 1, 3, "PC88 のドライブ 1 にディスクが入っていないため中止しました"},
      {"the same floppy still in", 0, 1, "PC88 のドライブ 1 のディスクが入れ替えられていないため連続読み込みを終了します"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir_.File(std::string("auto") + std::to_string(c.insertAfter) + ".D88");
    StartWithFloppies(c.insertAfter);
    log_.Clear();
    log_.SetAnswersAutomatically(true);
    log_.SetFallbackAnswer(Answer::Ok);
    EXPECT_EQ(RunJob(ReadBatch(file)), JobOutcome::Done) << log_.Transcript();
    const std::vector<StoredDisk> disks = DisksOf(test::ReadWholeFile(file));
    ASSERT_EQ(static_cast<int>(disks.size()), c.disks);
    for (int k = 1; k <= c.disks; ++k) EXPECT_EQ(disks[static_cast<size_t>(k - 1)].body, Body(FloppyOf(k)));
    EXPECT_TRUE(log_.Contains(c.endLine)) << log_.Transcript();
  }
}

TEST_F(DiskBatchTest, ASplitBatchNeverOverwritesAFile) {
  StartWithFloppies();
  test::WriteBytes(dir_.File("keep-02.D88"), {1, 2, 3});
  log_.ScriptAnswers({Answer::Ok, Answer::Ok});
  JobSettings s = ReadBatch(dir_.File("keep.D88"));
  s.split = true;
  EXPECT_EQ(RunJob(s), JobOutcome::Failed) << log_.Transcript();
  EXPECT_EQ(test::ReadWholeFile(dir_.File("keep-02.D88")), (Bytes{1, 2, 3}));
  EXPECT_EQ(DisksOf(test::ReadWholeFile(dir_.File("keep-01.D88"))).size(), 1u);
  EXPECT_TRUE(log_.Contains("は既にあります. 上書きしないため読み込みを終えます.")) << log_.Transcript();

  // The first file there already: refused before the line is touched.
  StartWithFloppies();
  log_.Clear();
  EXPECT_EQ(RunJob(s), JobOutcome::Failed);
  EXPECT_TRUE(sim().stats().commandCodes.empty());
}

class DiskSetTest : public DiskBatchTest {
 protected:
  // A file of three disks and an unfinished fourth.
  std::string ThreeDiskFile() {
    Bytes bytes;
    for (int k = 1; k <= 3; ++k) {
      const Bytes d = FloppyOf(k);
      bytes.insert(bytes.end(), d.begin(), d.end());
    }
    Bytes unfinished = FloppyOf(4);
    PutLe32(unfinished.data() + kDiskSizeOffset, kUnfinishedDiskMarker);
    bytes.insert(bytes.end(), unfinished.begin(), unfinished.end());
    const std::string file = dir_.File("set.D88");
    test::WriteBytes(file, bytes);
    return file;
  }
  JobSettings WriteSet(const std::string& file, const std::string& range) const {
    JobSettings s;
    s.mode = kModeSendDisk;
    s.imageFile = file;
    s.device = device();
    s.fast = false;
    s.diskField = range;
    return s;
  }
};

TEST_F(DiskSetTest, EachDiskOfTheRangeGoesToAFloppyOfItsOwn) {
  const std::string file = ThreeDiskFile();
  sim::SimOptions o = test::SampleSimOptions();
  o.drives[0].disk = sim::VirtualClient::BlankDisk(0);
  o.laterDisks = {sim::VirtualClient::BlankDisk(0), sim::VirtualClient::BlankDisk(0)};
  o.changeFloppies = true;
  o.drives[0].insertAfterPrompts = 1;  // a changer takes a moment: the drive is empty first
  StartSim(o);
  log_.SetAnswersAutomatically(true);
  log_.SetFallbackAnswer(Answer::Ok);
  JobSettings s = WriteSet(file, "1-3");
  s.verify = true;
  ASSERT_EQ(RunJob(s), JobOutcome::Done) << log_.Transcript();
  const std::vector<Bytes> floppies = sim().Floppies();
  ASSERT_EQ(floppies.size(), 3u);
  for (int k = 1; k <= 3; ++k)
    EXPECT_EQ(Body(floppies[static_cast<size_t>(k - 1)]), Body(FloppyOf(k))) << "floppy " << k;
  // Each floppy: its prompt, and the prompt again after the drive's one empty report.
  EXPECT_EQ(log_.Count("PC88 のドライブ 1 に新しいディスクを入れてキーを押してください."), 6);
  EXPECT_TRUE(log_.Contains("ディスク 3 (3 / 3 枚目) を書き戻します.")) << log_.Transcript();
  EXPECT_TRUE(log_.Contains("書き戻しを終了します (3 / 3 枚).")) << log_.Transcript();
}

// With answers given in advance and no changer, the floppy written first stays in the
// drive: the next disk of the range must not be written over it.
TEST_F(DiskSetTest, AnswersGivenInAdvanceWriteNoDiskOverTheFloppyJustWritten) {
  const std::string file = ThreeDiskFile();
  sim::SimOptions o = test::SampleSimOptions();
  o.drives[0].disk = sim::VirtualClient::BlankDisk(0);
  StartSim(o);
  log_.SetAnswersAutomatically(true);
  log_.SetFallbackAnswer(Answer::Ok);
  EXPECT_EQ(RunJob(WriteSet(file, "1-3")), JobOutcome::Failed) << log_.Transcript();
  EXPECT_EQ(Body(sim().DiskImage(0)), Body(FloppyOf(1)));
  EXPECT_TRUE(log_.Contains("PC88 のドライブ 1 のディスクが入れ替えられていないため書き戻しを終了します")) << log_.Transcript();
  EXPECT_TRUE(log_.Contains("書き戻しを終了します (1 / 3 枚).")) << log_.Transcript();
  EXPECT_FALSE(log_.Contains("ディスク 3 (3 / 3 枚目) を書き戻します.")) << log_.Transcript();
}

// A floppy refused as usual (write-protected here) leaves the choice to the user: OK
// goes on with the next disk, Cancel stops; either way the set is not complete.
TEST_F(DiskSetTest, AfterARefusedFloppyTheUserSaysWhetherToGoOn) {
  const std::string file = ThreeDiskFile();
  sim::SimOptions o = test::SampleSimOptions();
  o.drives[0].writeProtected = true;
  StartSim(o);
  log_.ScriptAnswers({Answer::Ok, Answer::Ok, Answer::Ok, Answer::Cancel});
  EXPECT_EQ(RunJob(WriteSet(file, "1-3")), JobOutcome::Failed) << log_.Transcript();
  EXPECT_EQ(log_.Count("ディスクはライトプロテクトされています."), 2);
  EXPECT_EQ(log_.Count("次のディスクに進みますか?"), 2);
  EXPECT_TRUE(log_.Contains("ディスク 2 (2 / 3 枚目) を書き戻します."));
  EXPECT_FALSE(log_.Contains("ディスク 3 (3 / 3 枚目) を書き戻します."));
  EXPECT_TRUE(log_.Contains("書き戻しを終了します (0 / 3 枚)."));
}

TEST_F(DiskSetTest, ARangeThatCannotBeWrittenWholeIsRefusedBeforeTheLineIsTouched) {
  struct Case {
    const char* range;
    const char* line;
  } cases[] = {
      {"2-5", "ディスク 4 は読み込みが終わっていないため書き戻しできません."},
      {"3-4", "ディスク 4 は読み込みが終わっていないため書き戻しできません."},
      {"3-1", "ディスクの範囲 3-1 が正しくありません"},
      {"0-2", "ディスクの範囲 0-2 が正しくありません"},
  };
  const std::string file = ThreeDiskFile();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    StartSim();
    log_.Clear();
    EXPECT_EQ(RunJob(WriteSet(file, c.range)), JobOutcome::Failed);
    EXPECT_TRUE(log_.Contains(c.line)) << log_.Transcript();
    EXPECT_TRUE(sim().stats().commandCodes.empty()) << "nothing may reach the client";
  }
  // A file whose disks end before the range does.
  Bytes two = FloppyOf(1);
  const Bytes d2 = FloppyOf(2);
  two.insert(two.end(), d2.begin(), d2.end());
  test::WriteBytes(dir_.File("two.D88"), two);
  StartSim();
  log_.Clear();
  EXPECT_EQ(RunJob(WriteSet(dir_.File("two.D88"), "1-3")), JobOutcome::Failed);
  EXPECT_TRUE(log_.Contains("指定されたディスクがありません. (ディスク 3)")) << log_.Transcript();
  EXPECT_TRUE(sim().stats().commandCodes.empty());

  // A track to go on from belongs to one disk, not to a set.
  StartSim();
  log_.Clear();
  JobSettings fromTrack = WriteSet(file, "1-2");
  fromTrack.fromTrack = 3;
  EXPECT_EQ(RunJob(fromTrack), JobOutcome::Failed);
  EXPECT_TRUE(log_.Contains("途中のトラックからの書き戻しは 1 枚ずつしかできません.")) << log_.Transcript();
  EXPECT_TRUE(sim().stats().commandCodes.empty());
}

// The command line: a batch that nobody is there to continue ends with its first disk
// and exit status 0; options that cannot go together are usage errors.
TEST_F(DiskBatchTest, CommandLineBatchAndItsUsageErrors) {
  StartWithFloppies();
  test::CliResult r = test::RunCli({"read", "cli", "--batch", "--name", "GAME{n}", "--device", device()}, dir_.path());
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("-> Cancel"), std::string::npos) << r.out;
  const std::vector<StoredDisk> disks = DisksOf(test::ReadWholeFile(dir_.File("cli.D88")));
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_EQ(disks[0].name, "GAME01");

  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"read", "x.D88", "--split"}, "--split goes with --batch"},
      {{"read", "x.D88", "--batch", "--repair", "1"}, "--batch and --repair do not go together"},
      {{"write", "x.D88", "--disks", "3-1"}, "--disks takes a range"},
      {{"write", "x.D88", "--disks", "1-2", "--disk", "1"}, "not both"},
      {{"read", "have.D88", "--batch", "--split"}, "have-01.D88 exists; --split never overwrites a file"},
      {{"read", "x.D88", "--batch", "--resume"}, "--resume does not go with --batch"},
      {{"write", "x.D88", "--disks", "1-2", "--from-track", "3"}, "--from-track goes with --disk N"},
  };
  test::WriteBytes(dir_.File("have-01.D88"), {7});
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--device", device()});
    const test::CliResult u = test::RunCli(args, dir_.path());
    EXPECT_EQ(u.exitCode, 2) << c.message << "\n" << u.err;
    EXPECT_NE(u.err.find(c.message), std::string::npos) << u.err;
  }
}

}  // namespace
}  // namespace rz
