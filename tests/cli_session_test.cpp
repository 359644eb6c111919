// SPDX-License-Identifier: MIT
// The CLI binary against the virtual PC-8801 client: hello, a read / list / write
// round trip, refusals, prompts without a terminal, uploads, ROMs and Ctrl-C.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "image/d88.h"
#include "link/commands.h"
#include "support/cli_process.h"
#include "support/d88_builder.h"
#include "support/sim_fixture.h"

namespace rz::test {
namespace {

std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  auto nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

class CliSessionTest : public SimFixture {};

TEST_F(CliSessionTest, HelloShowsWhatTheClientReportedAndEndsTheSession) {
  struct Case {
    const char* what;
    std::function<void(sim::SimOptions&)> tune;
    std::vector<std::string> extra;
    int exitCode;
    std::vector<std::string> outParts;
  } cases[] = {
      {"a 2HD machine with a variable-rate port", [](sim::SimOptions&) {}, {}, 0,
       {"通信ポート 1, 19200 bps で接続します.", "client version: 2.06", "drives:         2HD",
        "mask 00: none of the optional ROMs", "serial port:    variable rate", "fast reception: yes"}},
      {"a 2D machine with every optional ROM at 9600",
       [](sim::SimOptions& o) {
         o.hdDrives = 0;
         o.romMask = 0x0F;
         o.versionMinor = 255;
       },
       {"--rate", "9600", "--port", "5"}, 0,
       {"通信ポート 5, 9600 bps で接続します.", "client version: 2.255", "drives:         2D (2D media only)",
        "mask 0f: 漢字1 (kanji1.rom), 漢字2 (kanji2.rom), 辞書 (jisyo.rom), CD (cdbios.rom)",
        "fast reception: no (needs --rate 19200)"}},
      {"a fixed-rate port", [](sim::SimOptions& o) { o.variableRate = 0; }, {}, 0,
       {"serial port:    fixed rate", "fast reception: no (the client's serial port has a fixed rate)"}},
      {"fast transfer not wanted", [](sim::SimOptions&) {}, {"--no-fast"}, 0, {"fast reception: no (--no-fast)"}},
      {"verbose lines", [](sim::SimOptions&) {}, {"--verbose"}, 0, {"pelko88: version is 2.06"}},
  };
  for (const auto& c : cases) {
    sim::SimOptions o = SampleSimOptions();
    c.tune(o);
    StartSim(o);
    std::vector<std::string> args = {"hello", "--device", device()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    CliResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.out << r.err;
    for (const auto& part : c.outParts) EXPECT_TRUE(Has(r.out, part)) << c.what << ": " << part << "\n" << r.out;
    // The hello command, then the end command as a completed operation sends it.
    EXPECT_EQ(sim().stats().commandCodes, (std::vector<uint8_t>{CMD_HELLO, CMD_END})) << c.what;
  }
}

TEST_F(CliSessionTest, HelloToAClientOfAnotherVersionFails) {
  for (uint8_t major : {uint8_t{1}, uint8_t{3}}) {
    sim::SimOptions o = SampleSimOptions();
    o.versionMajor = major;
    StartSim(o);
    CliResult r = RunCli({"hello", "--device", device()});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_TRUE(Has(r.out, "88 側のバージョンが一致しません.")) << r.out;
    EXPECT_TRUE(Has(r.out, "通信デバイスの初期化に失敗しました(-3).")) << r.out;
    EXPECT_TRUE(Has(r.err, device())) << r.err;
    EXPECT_TRUE(Has(r.err, "code -3")) << r.err;
    EXPECT_FALSE(Has(r.out, "client version:")) << r.out;
  }
}

// A small 2D disk: `formatted` tracks of `count` sectors of size code `n`.
std::vector<uint8_t> SmallDisk(int formatted, int count, int n) {
  BuiltDisk disk;
  disk.tracks.resize(kTracks2D);
  for (int t = 0; t < formatted; ++t) disk.tracks[static_cast<size_t>(t)] = PatternTrack(t, count, n);
  return BuildD88Disk(disk);
}

TEST_F(CliSessionTest, ReadListAndWriteBackRoundTrip) {
  TempFolder dir;
  sim::SimOptions o = SampleSimOptions();
  o.drives[0].disk = SmallDisk(4, 16, 1);
  StartSim(o);
  // "games" names no file: the reception writes games.D88.
  CliResult first = RunCli({"read", "games", "--device", device(), "--name", "GAME", "--protect"}, dir.path());
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  EXPECT_EQ(LastLine(first.out), "終了しました。");
  EXPECT_EQ(first.err, "");
  std::vector<uint8_t> file = ReadBytes(dir.File("games.D88"));
  ASSERT_EQ(file.size(), o.drives[0].disk.size());
  EXPECT_TRUE(std::equal(file.begin() + kDiskHeaderSize, file.end(), o.drives[0].disk.begin() + kDiskHeaderSize))
      << "the received disk differs from the floppy";

  // A second disk with other contents, named in Japanese.
  BuiltDisk other;
  other.nameSjis = "\x83\x51\x81\x5B\x83\x80";  // ゲーム
  other.tracks.resize(kTracks2D);
  for (int t = 0; t < 6; ++t) other.tracks[static_cast<size_t>(t)] = PatternTrack(t + 40, 8, 2);
  for (int t = 0; t < 6; ++t)
    for (auto& sector : other.tracks[static_cast<size_t>(t)]) {
      sector.c = static_cast<uint8_t>(t / 2);
      sector.h = static_cast<uint8_t>(t % 2);
    }
  const std::vector<uint8_t> second = BuildD88Disk(other);
  file.insert(file.end(), second.begin(), second.end());
  WriteBytes(dir.File("games.D88"), file);

  CliResult list = RunCli({"list", "games"}, dir.path());
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_TRUE(Has(list.out, "  1  GAME              ON      2D\n")) << list.out;
  EXPECT_TRUE(Has(list.out, "  2  ゲーム                    2D\n")) << list.out;

  // Disk 2 goes to the floppy; read again, the floppy gives disk 2's tracks.
  CliResult write = RunCli({"write", "games.D88", "--disk", "2", "--device", device(), "--yes"}, dir.path());
  ASSERT_EQ(write.exitCode, 0) << write.out << write.err;
  EXPECT_EQ(LastLine(write.out), "終了しました。");
  CliResult reread = RunCli({"read", "again.d88", "--device", device(), "--media", "2d"}, dir.path());
  ASSERT_EQ(reread.exitCode, 0) << reread.out << reread.err;
  const std::vector<uint8_t> again = ReadBytes(dir.File("again.d88"));
  ASSERT_EQ(again.size(), second.size());
  EXPECT_TRUE(std::equal(again.begin() + kDiskHeaderSize, again.end(), second.begin() + kDiskHeaderSize))
      << "the written-back disk reads back differently";
}

TEST_F(CliSessionTest, RefusedAndImpossibleOperationsExitNonZero) {
  TempFolder dir;
  StartSim();
  ASSERT_EQ(RunCli({"read", "one.d88", "--device", device(), "--name", "ONE"}, dir.path()).exitCode, 0);

  sim::SimOptions protectedDisk = SampleSimOptions();
  protectedDisk.drives[0].writeProtected = true;
  struct Case {
    const char* what;
    sim::SimOptions options;
    std::vector<std::string> args;
    const char* logPart;
    bool endsWithDone;  // the log still ends with "終了しました。"
    const char* errPart;
  } cases[] = {
      {"a write-protected floppy", protectedDisk, {"write", "one.d88", "--disk", "1", "--yes"}, nullptr, true,
       "one.d88"},
      {"a disk number beyond the file", SampleSimOptions(), {"write", "one.d88", "--disk", "2"},
       "指定されたディスクがありません.", false, "disk 2"},
      {"a file that does not exist", SampleSimOptions(), {"write", "none.d88", "--disk", "1"}, "ファイルを開けません.",
       false, "none.d88"},
  };
  for (const auto& c : cases) {
    StartSim(c.options);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--device", device()});
    CliResult r = RunCli(args, dir.path());
    EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.out << r.err;
    if (c.logPart) {
      EXPECT_TRUE(Has(r.out, c.logPart)) << c.what << "\n" << r.out;
    }
    EXPECT_EQ(LastLine(r.out) == "終了しました。", c.endsWithDone) << c.what << "\n" << r.out;
    EXPECT_TRUE(Has(r.err, c.errPart)) << c.what << "\n" << r.err;
    EXPECT_TRUE(Has(r.err, device())) << c.what << "\n" << r.err;
  }
}

TEST_F(CliSessionTest, APromptWithoutATerminalIsCancelledUnlessYesIsGiven) {
  struct Case {
    bool yes;
    int exitCode;
    const char* answerLine;
    bool diskAdded;
  } cases[] = {
      {false, 1, "-> Cancel (no terminal to ask on; pass --yes to answer OK)", false},
      {true, 0, "-> OK (--yes)", true},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    sim::SimOptions o = SampleSimOptions();
    o.drives[0].insertAfterPrompts = 1;  // "no disk" once: the reception asks
    StartSim(o);
    std::vector<std::string> args = {"read", "d.d88", "--device", device()};
    if (c.yes) args.emplace_back("--yes");
    CliResult r = RunCli(args, dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, std::string(c.answerLine) + "\n")) << r.out;
    EXPECT_EQ(LastLine(r.out), "終了しました。") << r.out;
    EXPECT_EQ(!ReadBytes(dir.File("d.d88")).empty(), c.diskAdded);
  }
}

TEST_F(CliSessionTest, UploadsSendTheFileExactly) {
  struct Case {
    const char* command;
    const char* fileName;
    bool explicitFile;
    size_t size;
  } cases[] = {
      {"upload-client", "PELKO2.BAS", false, 1000},  // found in any letter case
      {"upload-client", "client.bas", true, 700},
      {"upload-loader", "mivota.bas", false, 5},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    std::vector<uint8_t> bytes(c.size);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>('A' + i % 26);
    WriteBytes(dir.File(c.fileName), bytes);
    sim::SimOptions o = SampleSimOptions();
    o.uploadFile = dir.File("received.bin");
    o.uploadIdleMillis = 300;
    StartSim(o);
    std::vector<std::string> args = {c.command, "--device", device(), "--yes"};
    if (c.explicitFile) args.insert(args.end(), {"--file", c.fileName});
    CliResult r = RunCli(args, dir.path());
    EXPECT_EQ(r.exitCode, 0) << c.command << "\n" << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "完了しました.")) << r.out;
    // The port drains before it closes; the client may still be storing the last bytes.
    while (sim().UploadedBytes().size() < bytes.size())
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(sim().UploadedBytes(), bytes) << c.command;
  }
}

// Our own client comes with the program: an upload without a file of the user's
// finds it beside the program (the build tree) and sends it as it is.
TEST_F(CliSessionTest, TheClientThatComesWithTheProgramIsFoundAndSent) {
  TempFolder dir;
  sim::SimOptions o = SampleSimOptions();
  o.uploadFile = dir.File("received.bin");
  StartSim(o);
  CliResult r = RunCli({"upload-client", "--yes", "--device", device()}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "完了しました.")) << r.out;
  const std::string cli = RZ_CLI_PATH;
  const std::vector<uint8_t> ours = ReadBytes(cli.substr(0, cli.rfind('/')) + "/pelko2.bas");
  ASSERT_FALSE(ours.empty());
  while (sim().UploadedBytes().size() < ours.size()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(sim().UploadedBytes(), ours);
}

TEST_F(CliSessionTest, AnUploadWithoutItsFileOrWithoutConsentSendsNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* logPart;
    bool loaderInFolder;
  } cases[] = {
      // The client comes with the program; the loader does not.
      {{"upload-loader", "--yes"}, "MIVOTA.BASが見つかりません.", false},
      {{"upload-loader", "--yes", "--file", "absent.bas"}, "absent.basが見つかりません.", true},
      {{"upload-client", "--file", "nonexist.bas"}, "nonexist.basが見つかりません.", true},
      {{"upload-loader"}, "-> Cancel (no terminal", true},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    if (c.loaderInFolder) WriteBytes(dir.File("mivota.bas"), {'1', '0'});
    sim::SimOptions o = SampleSimOptions();
    o.uploadFile = dir.File("received.bin");
    StartSim(o);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--device", device()});
    CliResult r = RunCli(args, dir.path());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, c.logPart)) << r.out;
    EXPECT_TRUE(sim().UploadedBytes().empty());
  }
}

TEST_F(CliSessionTest, RomsGoIntoTheOutputFolder) {
  TempFolder dir;
  StartSim();
  CliResult r = RunCli({"roms", "--out", "sub/roms", "--device", device()}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(LastLine(r.out), "終了しました。");
  EXPECT_EQ(ReadBytes(dir.File("sub/roms/n88.rom")).size(), 32768u);
  EXPECT_EQ(ReadBytes(dir.File("sub/roms/disk.rom")).size(), 8192u);
  EXPECT_EQ(ReadBytes(dir.File("n88.rom")).size(), 0u);
}

// A device named relative to the starting folder is still the same device after roms
// went into its output folder.
TEST_F(CliSessionTest, ARelativeDevicePathSurvivesTheChangeOfFolder) {
  TempFolder dir;
  StartSim();
  ASSERT_EQ(::symlink(device().c_str(), dir.File("pc88").c_str()), 0);
  struct Case {
    std::vector<std::string> args;
    const char* file;
  } cases[] = {
      {{"roms", "--out", "roms", "--device", "pc88"}, "roms/n88.rom"},
      {{"roms", "--out=sub/roms", "--device=./pc88"}, "sub/roms/n88.rom"},
  };
  for (const auto& c : cases) {
    CliResult r = RunCli(c.args, dir.path());
    ASSERT_EQ(r.exitCode, 0) << c.file << "\n" << r.out << r.err;
    EXPECT_EQ(ReadBytes(dir.File(c.file)).size(), 32768u);
  }
}

// A device that another program holds is named as busy, after the usual line.
TEST_F(CliSessionTest, ADeviceInUseIsSaidToBeInUse) {
  StartSim();
  const int fd = ::open(device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"hello", "--device", device()}, {"roms", "--out", "r", "--device", device()}}) {
    TempFolder dir;
    CliResult r = RunCli(args, dir.path());
    EXPECT_EQ(r.exitCode, 1) << args[0] << "\n" << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "通信デバイスの初期化に失敗しました(-1).\nデバイス " + device() +
                               " はほかのプログラムが使用中です.\n"))
        << args[0] << "\n" << r.out;
  }
  ::close(fd);
}

TEST_F(CliSessionTest, CtrlCStopsAReadCleanlyAndLeavesTheDiskUnfinished) {
  TempFolder dir;
  WriteBytes(dir.File("slow.d88"), {});
  sim::SimOptions o = SampleSimOptions();
  o.paceRate = 19200;
  o.trackReadMillis = 30;
  StartSim(o);
  CliChild child({"read", "slow.d88", "--device", device(), "--name", "SLOW"}, dir.path());
  ASSERT_TRUE(child.started());
  if (!child.WaitForOutput("Track   2:")) {
    CliResult early = child.Finish();
    FAIL() << "the read ended before track 2: " << early.out << early.err;
  }
  child.Signal(SIGINT);
  CliResult r = child.Finish();
  EXPECT_EQ(r.exitCode, 130) << r.out << r.err;
  EXPECT_TRUE(Has(r.err, "stopped by Ctrl-C")) << r.err;
  EXPECT_FALSE(Has(r.out, "Track  83:")) << "the read went on to the end";

  CliResult list = RunCli({"list", "slow.d88"}, dir.path());
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_TRUE(Has(list.out, "(disk 1 is unfinished")) << list.out;
}

TEST_F(CliSessionTest, YesDoesNotAnswerAnEmptyDriveForEver) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"read", {"read", "nd.d88"}},
      {"write", {"write", "disk.d88", "--disk", "1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    WriteBytes(dir.File("disk.d88"), SmallDisk(2, 4, 1));
    sim::SimOptions o = SampleSimOptions();
    // Empty for ten requests: the answers in advance run out long before.
    o.drives[0].insertAfterPrompts = 10;
    StartSim(o);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--device", device(), "--yes"});
    CliResult r = RunCli(args, dir.path());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "PC88 のドライブ 1 にディスクが入っていないため中止しました (自動の応答ではディスクを入れられません).\n"))
        << r.out;
    // The write-back's first prompt comes before the drive is asked.
    int answered = 0;
    for (size_t at = r.out.find("-> OK (--yes)"); at != std::string::npos; at = r.out.find("-> OK (--yes)", at + 1))
      ++answered;
    EXPECT_EQ(answered, c.args[0] == "write" ? 4 : 3) << r.out;
    EXPECT_TRUE(Has(r.err, "did not complete")) << r.err;
    const auto codes = sim().stats().commandCodes;
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CMD_READ_START), 0);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CMD_WRITE_TRACK), 0);
    // A reception into a new file leaves no file behind.
    if (c.args[0] == "read") {
      EXPECT_EQ(access(dir.File("nd.d88").c_str(), F_OK), -1);
    }
  }
}

TEST_F(CliSessionTest, TermAndHangUpStopAJobCleanlyAsCtrlCDoes) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* waitFor;    // output after which the signal is sent
    int signal;
    int exitCode;
    const char* stopWords;  // in the summary on stderr
    const char* logLine;    // the job's own stop line
  } cases[] = {
      {"read, SIGTERM", {"read", "slow.d88"}, "Track   2:", SIGTERM, 143, "stopped by SIGTERM", "の後で中断しました."},
      {"read, SIGHUP", {"read", "slow.d88"}, "Track   2:", SIGHUP, 129, "stopped by SIGHUP", "の後で中断しました."},
      {"write, SIGTERM", {"write", "disk.d88", "--disk", "1", "--yes"}, "Track   2:", SIGTERM, 143,
       "stopped by SIGTERM", "の後で中断しました."},
      {"roms, SIGTERM", {"roms"}, "ROM データを受信中 (2/", SIGTERM, 143, "stopped by SIGTERM",
       "kanji1.rom を受信できませんでした."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    WriteBytes(dir.File("slow.d88"), {});
    WriteBytes(dir.File("disk.d88"), SmallDisk(20, 16, 1));
    sim::SimOptions o = SampleSimOptions();
    o.paceRate = 19200;
    o.trackReadMillis = 30;
    o.romMask = 0x01;  // kanji1.rom first: 32 blocks
    StartSim(o);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--device", device()});
    CliChild child(args, dir.path());
    ASSERT_TRUE(child.started());
    if (!child.WaitForOutput(c.waitFor)) {
      CliResult early = child.Finish();
      FAIL() << "the job ended early: " << early.out << early.err;
    }
    child.Signal(c.signal);
    CliResult r = child.Finish();
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, c.stopWords)) << r.err;
    EXPECT_TRUE(Has(r.out, c.logLine)) << r.out;
    // Nothing half done is left under any name.
    EXPECT_EQ(access(dir.File("kanji1.rom.tmp").c_str(), F_OK), -1);
    EXPECT_EQ(access(dir.File("kanji1.rom").c_str(), F_OK), -1);
  }
}

TEST_F(CliSessionTest, AFailureSummaryNamesTheLinkErrorThatEndedTheJob) {
  struct Case {
    const char* what;
    sim::Fault fault;
    const char* words;
  } cases[] = {
      // Commands: hello, media, read start, then one per track: the 8th asks for track 4.
      {"the client hangs up", {sim::FaultKind::HangUp, 8}, "link error -2: no answer from the client (line failure)"},
      {"the client refuses the command", {sim::FaultKind::RefuseCommand, 8, 0, 3},
       "link error -4: protocol error (the client's reply was not what was expected)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    sim::SimOptions o = SampleSimOptions();
    o.faults = {c.fault};
    StartSim(o);
    CliResult r = RunCli({"read", "cut.d88", "--device", device()}, dir.path());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "\nTrack   4:\n終了しました。\n")) << r.out;
    EXPECT_TRUE(Has(r.err, c.words)) << r.err;
  }
}

}  // namespace
}  // namespace rz::test
