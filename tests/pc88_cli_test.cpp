// SPDX-License-Identifier: MIT
// The command line against the emulated PC-8801 running our own client, uploaded by
// upload-client as a real machine would take it: standard disks read and written
// back exactly (a blank floppy formatted first), bad and non-standard tracks reported
// plainly and never imaged as clean, writes the client must refuse refused, the ROMs
// equal to the machine's, at both bit rates; and a PC at another rate than the
// machine's gets no client at all.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "image/d88.h"
#include "pc88/floppy.h"
#include "pc88/synthetic_roms.h"
#include "support/cli_process.h"
#include "support/d88_builder.h"

namespace {

using rz::pc88::Floppy;
using rz::test::BuildD88Disk;
using rz::test::BuiltDisk;
using rz::test::BuiltSector;
using rz::test::CliResult;
using rz::test::PatternTrack;
using rz::test::RunCli;
using rz::test::TempFolder;

// rudazezu2-pc88 as a child process, stopped with SIGTERM (it records then).
class Pc88Process {
 public:
  explicit Pc88Process(std::vector<std::string> args) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      std::vector<char*> argv;
      static char path[] = RZ_PC88_PATH;
      argv.push_back(path);
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(path, argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // The device line says it is ready.
    std::string text;
    char c;
    while (text.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1) text += c;
    ready_ = text.rfind("device: ", 0) == 0;
    ::close(out[0]);
  }
  ~Pc88Process() { Stop(); }
  bool ready() const { return ready_; }
  int Stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

BuiltDisk StandardDisk(int salt) {
  BuiltDisk d;
  d.nameSjis = "STD";
  d.tracks.resize(80);
  for (int t = 0; t < 80; ++t) {
    d.tracks[t] = PatternTrack(t, 16, 1);
    for (auto& s : d.tracks[t]) {
      for (auto& b : s.data) b = static_cast<uint8_t>(b + salt);
    }
  }
  return d;
}

Floppy LoadFloppy(const std::vector<uint8_t>& bytes) {
  Floppy f;
  std::string error;
  EXPECT_TRUE(f.Load(bytes, error)) << error;
  return f;
}

// What a read made of the floppy served: standard tracks exactly as served; every
// other track with each of its sectors flagged, none passed off as clean.
void ExpectImagedFaithfully(const Floppy& served, const Floppy& read, const std::string& what) {
  for (int t = 0; t < Floppy::kTracks; ++t) {
    const auto& got = read.tracks()[t];
    const auto& want = served.tracks()[t];
    bool clean = served.IsStandardTrack(t);
    for (const auto& s : want) clean = clean && s.status == rz::kStatusOk;
    if (clean) {
      ASSERT_EQ(got.size(), want.size()) << what << " track " << t;
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].r, want[i].r) << what << " track " << t;
        EXPECT_EQ(got[i].status, rz::kStatusOk) << what << " track " << t;
        EXPECT_EQ(got[i].data, want[i].data) << what << " track " << t << " sector " << int(want[i].r);
      }
      continue;
    }
    // A sector reported clean must be one that is there, clean, with these bytes.
    for (const auto& s : got) {
      if (s.status != rz::kStatusOk) continue;
      bool matches = false;
      for (const auto& w : want) {
        matches = matches || (w.r == s.r && w.n == 1 && w.status == rz::kStatusOk && w.deleted == 0 && w.data == s.data);
      }
      EXPECT_TRUE(matches && served.IsStandardTrack(t)) << what << " track " << t << " sector " << int(s.r)
                                                        << " is reported clean";
    }
    EXPECT_FALSE(got.empty()) << what << " track " << t << " is missing from the image";
  }
}

struct Session {
  TempFolder dir;
  std::string link;
  Session() : link(dir.File("pc88")) {}
};

class Pc88Cli : public ::testing::TestWithParam<int> {
 protected:
  int rate() const { return GetParam(); }
  std::vector<std::string> Line(const std::string& link) const {
    return {"--device", link, "--rate", std::to_string(rate()), "--yes"};
  }
  // Starts the machine with `disk` in drive 1 and uploads the client to it.
  bool Start(Session& s, const std::vector<uint8_t>& disk, std::unique_ptr<Pc88Process>& pc88,
             const std::vector<std::string>& extra = {}) {
    rz::test::WriteBytes(s.dir.File("served.d88"), disk);
    std::vector<std::string> args = {"--link", s.link, "--disk", s.dir.File("served.d88"), "--rate",
                                     std::to_string(rate())};
    args.insert(args.end(), extra.begin(), extra.end());
    pc88 = std::make_unique<Pc88Process>(args);
    if (!pc88->ready()) return false;
    std::vector<std::string> up = {"upload-client"};
    const auto line = Line(s.link);
    up.insert(up.end(), line.begin(), line.end());
    const CliResult r = RunCli(up, s.dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    if (r.exitCode != 0) return false;
    // As a user waits for BASIC to take the whole program and start it: the machine
    // takes the upload at the line's rate, which on a busy test machine can outlast
    // one connection's patience. The command under test comes once the client answers.
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (Cli(s, {"hello"}).exitCode == 0) return true;
    }
    ADD_FAILURE() << "the client did not answer after its upload";
    return false;
  }
  CliResult Cli(Session& s, std::vector<std::string> args) {
    const auto line = Line(s.link);
    args.insert(args.end(), line.begin(), line.end());
    return RunCli(args, s.dir.path());
  }
};

TEST_P(Pc88Cli, ReadsAStandardDiskAsServed) {
  Session s;
  std::unique_ptr<Pc88Process> pc88;
  const std::vector<uint8_t> disk = BuildD88Disk(StandardDisk(0));
  ASSERT_TRUE(Start(s, disk, pc88));
  const CliResult hello = Cli(s, {"hello"});
  EXPECT_EQ(hello.exitCode, 0) << hello.out << hello.err;
  const CliResult r = Cli(s, {"read", "out.d88"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const Floppy read = LoadFloppy(rz::test::ReadBytes(s.dir.File("out.d88")));
  ExpectImagedFaithfully(LoadFloppy(disk), read, "standard");
  for (int t = 0; t < Floppy::kTracks; ++t) EXPECT_TRUE(read.IsStandardTrack(t)) << t;
}

TEST_P(Pc88Cli, ReadsTheSecondDrive) {
  Session s;
  std::unique_ptr<Pc88Process> pc88;
  const std::vector<uint8_t> second = BuildD88Disk(StandardDisk(41));
  rz::test::WriteBytes(s.dir.File("second.d88"), second);
  ASSERT_TRUE(Start(s, BuildD88Disk(StandardDisk(0)), pc88, {"--disk2", s.dir.File("second.d88")}));
  const CliResult r = Cli(s, {"read", "out.d88", "--drive", "2"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  ExpectImagedFaithfully(LoadFloppy(second), LoadFloppy(rz::test::ReadBytes(s.dir.File("out.d88"))), "drive 2");
}

// Disks the client cannot image as they are: each bad track must show as bad.
struct BadDisk {
  const char* name;
  void (*spoil)(BuiltDisk&);
};

const BadDisk kBadDisks[] = {
    {"data CRC error", [](BuiltDisk& d) { d.tracks[5][2].status = rz::kStatusDataCrc; }},
    {"mixed sizes", [](BuiltDisk& d) {
       d.tracks[2] = PatternTrack(2, 8, 2);
       d.tracks[3].resize(15);
       d.tracks[3].push_back(PatternTrack(3, 16, 2)[15]);
     }},
    {"deleted data", [](BuiltDisk& d) { d.tracks[4][0].deleted = rz::kDeletedMark; }},
    {"missing sectors", [](BuiltDisk& d) {
       d.tracks[6].erase(d.tracks[6].begin() + 8);
       d.tracks[7].clear();
     }},
};

TEST_P(Pc88Cli, ReportsBadAndNonStandardTracksPlainly) {
  Session s;
  std::unique_ptr<Pc88Process> pc88;
  BuiltDisk built = StandardDisk(3);
  for (const BadDisk& b : kBadDisks) b.spoil(built);
  const std::vector<uint8_t> disk = BuildD88Disk(built);
  ASSERT_TRUE(Start(s, disk, pc88));
  const CliResult r = Cli(s, {"read", "out.d88", "--map"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // The six spoilt tracks, said so in the map's summary; the four past the unit's last
  // cylinder unformatted.
  EXPECT_TRUE(rz::test::Has(r.out, "good 74 (0 with deleted data), errors 6, unformatted 4")) << r.out;
  const Floppy served = LoadFloppy(disk);
  const Floppy read = LoadFloppy(rz::test::ReadBytes(s.dir.File("out.d88")));
  ExpectImagedFaithfully(served, read, "damaged");
  for (int t : {2, 3, 4, 5, 6, 7}) {
    bool flagged = false;
    for (const auto& sector : read.tracks()[t]) flagged = flagged || sector.status != rz::kStatusOk;
    EXPECT_TRUE(flagged) << "track " << t << " is imaged as if it were clean";
  }
  // The sector with the data error comes with the bytes the unit read.
  const auto& bad = read.tracks()[5];
  ASSERT_EQ(bad.size(), 16u);
  EXPECT_NE(bad[2].status, rz::kStatusOk);
  EXPECT_EQ(bad[2].data, built.tracks[5][2].data);
  for (int i : {0, 1, 3, 15}) EXPECT_EQ(bad[i].status, rz::kStatusOk) << i;
}

TEST_P(Pc88Cli, WritesAStandardDiskBackAndVerifiesIt) {
  Session s;
  std::unique_ptr<Pc88Process> pc88;
  const std::vector<uint8_t> served = BuildD88Disk(StandardDisk(0));
  const std::vector<uint8_t> image = BuildD88Disk(StandardDisk(77));
  rz::test::WriteBytes(s.dir.File("image.d88"), image);
  ASSERT_TRUE(Start(s, served, pc88, {"--record", s.dir.File("floppy.d88")}));
  const CliResult w = Cli(s, {"write", "image.d88", "--disk", "1", "--verify"});
  ASSERT_EQ(w.exitCode, 0) << w.out << w.err;
  EXPECT_EQ(pc88->Stop(), 0);
  const Floppy floppy = LoadFloppy(rz::test::ReadBytes(s.dir.File("floppy.d88")));
  ExpectImagedFaithfully(LoadFloppy(image), floppy, "written");
}

TEST_P(Pc88Cli, FormatsABlankFloppyForAStandardImage) {
  Session s;
  std::unique_ptr<Pc88Process> pc88;
  BuiltDisk blank;
  blank.tracks.resize(80);  // every track unformatted
  const std::vector<uint8_t> image = BuildD88Disk(StandardDisk(5));
  rz::test::WriteBytes(s.dir.File("image.d88"), image);
  ASSERT_TRUE(Start(s, BuildD88Disk(blank), pc88, {"--record", s.dir.File("floppy.d88")}));
  const CliResult w = Cli(s, {"write", "image.d88", "--disk", "1", "--verify"});
  ASSERT_EQ(w.exitCode, 0) << w.out << w.err;
  EXPECT_EQ(pc88->Stop(), 0);
  ExpectImagedFaithfully(LoadFloppy(image), LoadFloppy(rz::test::ReadBytes(s.dir.File("floppy.d88"))), "formatted");
}

TEST_P(Pc88Cli, RefusesToWriteAProtectedFloppy) {
  Session s;
  std::unique_ptr<Pc88Process> pc88;
  BuiltDisk served = StandardDisk(0);
  served.writeProtect = rz::kProtectOn;
  const std::vector<uint8_t> before = BuildD88Disk(served);
  rz::test::WriteBytes(s.dir.File("image.d88"), BuildD88Disk(StandardDisk(9)));
  ASSERT_TRUE(Start(s, before, pc88, {"--record", s.dir.File("floppy.d88")}));
  const CliResult w = Cli(s, {"write", "image.d88", "--disk", "1", "--verify"});
  EXPECT_NE(w.exitCode, 0) << w.out << w.err;
  EXPECT_EQ(pc88->Stop(), 0);
  ExpectImagedFaithfully(LoadFloppy(before), LoadFloppy(rz::test::ReadBytes(s.dir.File("floppy.d88"))), "protected");
}

TEST_P(Pc88Cli, RefusesANonStandardTrackAndWritesTheOthers) {
  Session s;
  std::unique_ptr<Pc88Process> pc88;
  const std::vector<uint8_t> before = BuildD88Disk(StandardDisk(0));
  BuiltDisk image = StandardDisk(9);
  image.tracks[3] = PatternTrack(3, 8, 2);
  rz::test::WriteBytes(s.dir.File("image.d88"), BuildD88Disk(image));
  ASSERT_TRUE(Start(s, before, pc88, {"--record", s.dir.File("floppy.d88")}));
  const CliResult w = Cli(s, {"write", "image.d88", "--disk", "1", "--verify"});
  EXPECT_NE(w.exitCode, 0) << w.out << w.err;
  EXPECT_EQ(pc88->Stop(), 0);
  const Floppy floppy = LoadFloppy(rz::test::ReadBytes(s.dir.File("floppy.d88")));
  const Floppy was = LoadFloppy(before);
  // The refused track holds nothing of the image (the unit formats the whole floppy
  // at once, so it is either as it was or blank); the standard ones are written.
  ASSERT_TRUE(floppy.IsStandardTrack(3));
  for (size_t i = 0; i < 16; ++i) {
    const auto& data = floppy.tracks()[3][i].data;
    EXPECT_TRUE(data == was.tracks()[3][i].data || data == std::vector<uint8_t>(256, 0xFF)) << i;
  }
  const Floppy wanted = LoadFloppy(BuildD88Disk(image));
  for (int t : {0, 2, 4, 79}) {
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(floppy.tracks()[t][i].data, wanted.tracks()[t][i].data) << t;
  }
}

TEST_P(Pc88Cli, SavesTheMachinesRoms) {
  Session s;
  std::unique_ptr<Pc88Process> pc88;
  ASSERT_TRUE(Start(s, BuildD88Disk(StandardDisk(0)), pc88));
  const CliResult r = Cli(s, {"roms", "--out", "roms"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  using rz::pc88::RomId;
  const struct {
    const char* file;
    RomId id;
  } files[] = {{"n88.rom", RomId::N88},       {"n80.rom", RomId::N80},       {"n88_0.rom", RomId::N88Ext0},
               {"n88_1.rom", RomId::N88Ext1}, {"n88_2.rom", RomId::N88Ext2}, {"n88_3.rom", RomId::N88Ext3},
               {"disk.rom", RomId::Disk},     {"kanji1.rom", RomId::Kanji1}, {"kanji2.rom", RomId::Kanji2}};
  for (const auto& f : files) {
    EXPECT_EQ(rz::test::ReadBytes(s.dir.File(std::string("roms/") + f.file)), rz::pc88::SyntheticRom(f.id)) << f.file;
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, Pc88Cli, ::testing::Values(9600, 19200),
                         [](const ::testing::TestParamInfo<int>& i) { return "at" + std::to_string(i.param); });

struct RateMismatch {
  int machine, pc;
};

class Pc88CliRate : public ::testing::TestWithParam<RateMismatch> {};

TEST_P(Pc88CliRate, APcAtAnotherRateGetsNoClient) {
  const RateMismatch c = GetParam();
  TempFolder dir;
  rz::test::WriteBytes(dir.File("served.d88"), BuildD88Disk(StandardDisk(0)));
  Pc88Process pc88({"--link", dir.File("pc88"), "--disk", dir.File("served.d88"), "--rate", std::to_string(c.machine)});
  ASSERT_TRUE(pc88.ready());
  const std::vector<std::string> line = {"--device", dir.File("pc88"), "--rate", std::to_string(c.pc), "--yes"};
  std::vector<std::string> up = {"upload-client"};
  up.insert(up.end(), line.begin(), line.end());
  EXPECT_EQ(RunCli(up, dir.path()).exitCode, 0);  // the PC cannot tell: nothing answers an upload
  std::vector<std::string> hello = {"hello"};
  hello.insert(hello.end(), line.begin(), line.end());
  const CliResult r = RunCli(hello, dir.path());
  EXPECT_NE(r.exitCode, 0) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Mismatches, Pc88CliRate, ::testing::Values(RateMismatch{9600, 19200}, RateMismatch{19200, 9600}),
                         [](const ::testing::TestParamInfo<RateMismatch>& i) {
                           return "machine" + std::to_string(i.param.machine) + "pc" + std::to_string(i.param.pc);
                         });

}  // namespace
