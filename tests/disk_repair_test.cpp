// SPDX-License-Identifier: MIT
// Repairing a stored disk from the floppy: only that disk changes, and every refusal
// or stop leaves the file byte-identical.
#include <gtest/gtest.h>
#include <signal.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/d88.h"
#include "jobs/job_runner.h"
#include "log/log_bridge.h"
#include "support/cli_process.h"
#include "support/d88_builder.h"
#include "support/sim_fixture.h"

namespace rz::test {
namespace {

BuiltDisk Floppy() {
  BuiltDisk disk;
  disk.nameSjis = "FLOPPY";
  disk.tracks.resize(kTracks2D);
  for (int t = 0; t < 6; ++t) disk.tracks[static_cast<size_t>(t)] = PatternTrack(t, 16, 1);
  return disk;
}

// The floppy as an earlier read stored it: another label, and tracks 1 and 4 with
// errors (a data CRC sector with other data, an ID CRC sector without data).
BuiltDisk StoredWithErrors() {
  BuiltDisk disk = Floppy();
  disk.nameSjis = "OLD";
  disk.writeProtect = 0x10;
  BuiltSector& a = disk.tracks[1][2];
  a.status = kStatusDataCrc;
  a.data[0] = static_cast<uint8_t>(a.data[0] ^ 0x5A);
  BuiltSector& b = disk.tracks[4][7];
  b.status = kStatusIdCrc;
  b.data.clear();
  return disk;
}

BuiltDisk Other(const char* name, int seed) {
  BuiltDisk disk;
  disk.nameSjis = name;
  disk.tracks.resize(kTracks2D);
  disk.tracks[0] = PatternTrack(seed, 4, 2);
  return disk;
}

std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& disks) {
  std::vector<uint8_t> out;
  for (const auto& d : disks) out.insert(out.end(), d.begin(), d.end());
  return out;
}

int FilesIn(const std::string& folder) {
  int n = 0;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.' ? 1 : 0;
    closedir(d);
  }
  return n;
}

class DiskRepairTest : public SimFixture {};

TEST_F(DiskRepairTest, RepairsTheMiddleDiskOfThreeAndLeavesTheOthers) {
  TempFolder dir;
  const auto first = BuildD88Disk(Other("A", 50));
  const auto third = BuildD88Disk(Other("C", 60));
  WriteBytes(dir.File("three.d88"), Join({first, BuildD88Disk(StoredWithErrors()), third}));
  sim::SimOptions o = SampleSimOptions();
  o.drives[0].disk = BuildD88Disk(Floppy());
  StartSim(o);
  const CliResult r = RunCli({"read", "three.d88", "--repair", "2", "--device", device(), "--no-map"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  BuiltDisk want = Floppy();
  want.nameSjis = "OLD";
  want.writeProtect = 0x10;
  EXPECT_EQ(ReadBytes(dir.File("three.d88")), Join({first, BuildD88Disk(want), third}));
  // Only the two tracks with errors were read.
  const auto& codes = sim().stats().commandCodes;
  EXPECT_EQ(std::count(codes.begin(), codes.end(), uint8_t{5}) + std::count(codes.begin(), codes.end(), uint8_t{4}), 2);
  EXPECT_EQ(FilesIn(dir.path()), 1);
}

TEST_F(DiskRepairTest, ListedTracksAreReadEvenWhenClean) {
  TempFolder dir;
  BuiltDisk stored = Floppy();
  stored.tracks[2][0].data[5] = static_cast<uint8_t>(stored.tracks[2][0].data[5] ^ 1);  // wrong, yet no error status
  stored.tracks[3][1].status = kStatusDataCrc;
  WriteBytes(dir.File("one.d88"), BuildD88Disk(stored));
  sim::SimOptions o = SampleSimOptions();
  o.drives[0].disk = BuildD88Disk(Floppy());
  StartSim(o);
  const CliResult r =
      RunCli({"read", "one.d88", "--repair", "1", "--tracks", "2-3", "--device", device(), "--no-map"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // Track 2 had no error status, but was asked for: its clean read replaces it.
  EXPECT_EQ(ReadBytes(dir.File("one.d88")), BuildD88Disk(Floppy()));
}

struct Refusal {
  std::string name;
  std::vector<std::string> args;  // after "read FILE"
  int floppyMedia;                // media byte of the floppy in the drive
  int exitCode;
};

class RepairRefusalTest : public SimFixture, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RepairRefusalTest, LeavesTheFileByteIdentical) {
  const Refusal& c = GetParam();
  TempFolder dir;
  std::vector<uint8_t> bytes = Join({BuildD88Disk(Other("A", 50)), BuildD88Disk(StoredWithErrors())});
  // An unfinished disk behind the two.
  std::vector<uint8_t> unfinished = BuildD88Disk(Other("U", 70));
  PutLe32(unfinished.data() + 0x1C, kUnfinishedDiskMarker);
  bytes.insert(bytes.end(), unfinished.begin(), unfinished.end());
  WriteBytes(dir.File("f.d88"), bytes);
  sim::SimOptions o = SampleSimOptions();
  BuiltDisk floppy = Floppy();
  floppy.media = static_cast<uint8_t>(c.floppyMedia);
  o.drives[0].disk = BuildD88Disk(floppy);
  StartSim(o);
  std::vector<std::string> args = {"read", "f.d88", "--device", device(), "--no-map"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const CliResult r = RunCli(args, dir.path());
  EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
  EXPECT_EQ(ReadBytes(dir.File("f.d88")), bytes);
  EXPECT_EQ(FilesIn(dir.path()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RepairRefusalTest,
    ::testing::Values(Refusal{"NoSuchDisk", {"--repair", "5"}, 0x00, 1},
                      Refusal{"UnfinishedDisk", {"--repair", "3"}, 0x00, 1},
                      Refusal{"FloppyOfAnotherMedia", {"--repair", "2"}, 0x10, 1},
                      Refusal{"TrackBeyondTheMedia", {"--repair", "2", "--tracks", "0-3,84"}, 0x00, 2},
                      Refusal{"TrackListMalformed", {"--repair", "2", "--tracks", "3-1"}, 0x00, 2},
                      Refusal{"TracksWithoutRepair", {"--tracks", "1"}, 0x00, 2},
                      Refusal{"RepairOfDiskZero", {"--repair", "0"}, 0x00, 2}),
    [](const ::testing::TestParamInfo<Refusal>& p) { return p.param.name; });

TEST_F(DiskRepairTest, AStopDuringTheRepairLeavesTheFileByteIdentical) {
  TempFolder dir;
  BuiltDisk stored = StoredWithErrors();
  for (int t = 0; t < 6; ++t) stored.tracks[static_cast<size_t>(t)][0].status = kStatusDataCrc;
  const std::vector<uint8_t> bytes = Join({BuildD88Disk(Other("A", 50)), BuildD88Disk(stored)});
  WriteBytes(dir.File("s.d88"), bytes);
  sim::SimOptions o = SampleSimOptions();
  o.drives[0].disk = BuildD88Disk(Floppy());
  o.trackReadMillis = 400;
  StartSim(o);
  CliChild child({"read", "s.d88", "--repair", "2", "--device", device(), "--no-map"}, dir.path());
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.WaitForOutput("Track   1:"));
  child.Signal(SIGINT);
  const CliResult r = child.Finish();
  EXPECT_EQ(r.exitCode, 130) << r.out << r.err;
  EXPECT_EQ(ReadBytes(dir.File("s.d88")), bytes);
  EXPECT_EQ(FilesIn(dir.path()), 1);
}

// Failures of the file system under a repair, made in a child process of its own
// (with its own virtual client): the child runs the repair job and reports how it
// ended, the parent checks the folder afterwards.
struct WriteFailure {
  std::string name;
  // In the parent, on the folder holding the file.
  void (*prepare)(const std::string& folder, const std::string& file);
  // In the child, before the job; false when the failure cannot be set up.
  bool (*limit)(size_t fileSize);
};

void PrintTo(const WriteFailure& c, std::ostream* os) { *os << c.name; }

class RepairWriteFailureTest : public ::testing::TestWithParam<WriteFailure> {};

// Keeps what the job says, and answers its questions with OK.
class LogCollector : public LogReceiver {
 public:
  void Deliver(LogKind, const std::string& text) override { text_ += text; }
  Answer Ask(const std::string& text) override {
    text_ += text;
    return Answer::Ok;
  }
  void ShowError(const std::string& text) override { text_ += text; }
  void JobEnded() override {}
  bool AnswersAutomatically() const override { return true; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Exit codes of the child.
constexpr int kNamedTheFile = 0, kDidNotFail = 1, kFileNotNamed = 2, kNoSetup = 100;

TEST_P(RepairWriteFailureTest, LeavesTheFileByteIdenticalAndNamesIt) {
  const WriteFailure& c = GetParam();
  TempFolder dir;
  const std::string file = dir.File("three.d88");
  const std::vector<uint8_t> bytes =
      Join({BuildD88Disk(Other("A", 50)), BuildD88Disk(StoredWithErrors()), BuildD88Disk(Other("C", 60))});
  WriteBytes(file, bytes);
  c.prepare(dir.path(), file);

  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!c.limit(bytes.size())) ::_exit(kNoSetup);
    sim::SimOptions o = SampleSimOptions();
    o.drives[0].disk = BuildD88Disk(Floppy());
    SimSession session(o);
    if (!session.started()) ::_exit(kNoSetup);
    LogCollector log;
    SetLogTarget(&log);
    JobSettings s;
    s.mode = kModeReceiveDisk;
    s.imageFile = file;
    s.device = session.device();
    s.repairDisk = 2;
    const JobOutcome outcome = RunJob(s);
    SetLogTarget(nullptr);
    std::fprintf(stderr, "%s", log.text().c_str());
    if (outcome != JobOutcome::Failed) ::_exit(kDidNotFail);
    ::_exit(log.text().find(file) != std::string::npos ? kNamedTheFile : kFileNotNamed);
  }
  ASSERT_GT(pid, 0);
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::chmod(dir.path().c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), kNoSetup) << "the failure could not be set up";
  EXPECT_EQ(WEXITSTATUS(status), kNamedTheFile);
  EXPECT_EQ(ReadBytes(file), bytes);
  EXPECT_EQ(FilesIn(dir.path()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    FileSystem, RepairWriteFailureTest,
    ::testing::Values(
        // Like a full file system: the file size limit stops the new file part way.
        WriteFailure{"NoSpace", [](const std::string&, const std::string&) {},
                     [](size_t fileSize) {
                       ::signal(SIGXFSZ, SIG_IGN);
                       const rlimit lim{fileSize / 2, fileSize / 2};
                       return ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
                     }},
        // A folder that cannot be written; root is made an ordinary user for it.
        WriteFailure{"ReadOnlyFolder",
                     [](const std::string& folder, const std::string& file) {
                       ::chmod(file.c_str(), 0644);
                       ::chmod(folder.c_str(), 0555);
                     },
                     [](size_t) { return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0); }}),
    [](const ::testing::TestParamInfo<WriteFailure>& p) { return p.param.name; });

}  // namespace
}  // namespace rz::test
