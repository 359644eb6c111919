// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "log/log_bridge.h"
#include "jobs/uploads.h"
#include "link/sio.h"
#include "support/recording_receiver.h"
#include "support/sim_fixture.h"
#include "support/work_folder.h"

#include <memory>

namespace rz {
namespace {

// The line naming the current folder as the place a BASIC file was looked for.
std::string LookedInHere() {
  // Falls back to "." if the folder cannot be read. The closing slash is part of the expected log
  // line.
  char cwd[4096];
  return std::string("探した場所: ") + (::getcwd(cwd, sizeof cwd) ? cwd : ".") + "/";
}

using Bytes = std::vector<uint8_t>;
using test::RecordingReceiver;

// 37 is odd, so i * 37 passes through all 256 remainders before repeating. The sequence starts 11,
// 48, 85, and the first NUL is at i = 145; a shorter pattern therefore holds none.
Bytes Pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 37 + 11) & 0xFF);  // all byte values, NUL too
  return b;
}

// A bare name lands in the current folder. The stream closes on return, so the bytes are on disk
// before an upload looks for them; binary mode keeps them unchanged.
void WriteFile(const std::string& name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each test in a folder of its own: the BASIC files are looked up in the current one.
class UploadTest : public test::SimFixture {
 protected:
  // The folder comes first because the other helpers build on dir_. The fallback answer lets a
  // test that scripts no answers get past the prompt.
  void SetUp() override {
    work_ = std::make_unique<test::WorkFolder>("rz_upload_");
    ASSERT_TRUE(work_->ok());
    dir_ = work_->path();
    ClearStop();
    log_.SetFallbackAnswer(Answer::Ok);
  }
  // The base class is torn down while the folder still exists, since the simulator's received.bin
  // lies in it; the folder is released afterwards.
  void TearDown() override {
    SimFixture::TearDown();
    work_.reset();
  }

  // With the defaults the simulator is given no XOFF hold. A test of flow control passes the
  // number of bytes after which XOFF is sent and how long it lasts.
  void StartUploadSim(int xoffAfter = 0, int xoffMillis = 0) {
    sim::SimOptions o = test::SampleSimOptions();
    o.uploadFile = dir_ + "/received.bin";
    o.uploadIdleMillis = 300;
    o.xoffAfterBytes = xoffAfter;
    o.xoffMillis = xoffMillis;
    StartSim(o);
  }

  // What the other machine received, once `n` bytes are there (or the guard passes);
  // with `n` 0, what came within a short while.
  Bytes Received(size_t n) {
    // Polls every 10 ms, at most 2000 times, so a transfer that stalls ends the wait after about
    // 20 seconds and fails in the caller's comparison instead of hanging.
    for (int i = 0; i < 2000 && n > 0 && sim().UploadedBytes().size() < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(n > 0 ? 50 : 200));  // nothing more may come
    return sim().UploadedBytes();
  }

  // Keeps the log order and drops the other kinds, so a test can compare the percentages as a list
  // without the surrounding messages.
  std::vector<std::string> ProgressLines() const {
    std::vector<std::string> out;
    for (const auto& e : log_.Entries())
      if (e.kind == LogKind::Progress) out.push_back(e.text);
    return out;
  }

  // A pointer so that TearDown can choose the moment the folder goes, after the simulator.
  std::unique_ptr<test::WorkFolder> work_;
  std::string dir_;
  RecordingReceiver log_;
};

// A row describes the file on disk, the user's answer and what must follow. A null fileName and a
// size of 0 are both expected to end as "not found".
struct ClientCase {
  const char* what;
  const char* fileName;  // on disk; nullptr: none
  size_t size;
  Answer answer;
  bool sent;
  // One line per write, logged with the share sent before that write, so 100% does not appear.
  std::vector<std::string> progress;
  const char* lastLine;  // nullptr: nothing logged
};

// Writes are 512 bytes at most and the percentage is cut, not rounded: 512 of 1000 gives 51, 512
// of 700 gives 73. A file of exactly 512 bytes takes one write and shows 0% alone. The name is
// matched without regard to case, while the message uses the default name in capitals.
TEST_F(UploadTest, ClientUploadSendsTheFileAsItIs) {
  const ClientCase cases[] = {
      {"1000 bytes in 512 and 488", "pelko2.bas", 1000, Answer::Ok, true, {"転送中 (0%).", "転送中 (51%)."},
       "完了しました."},
      {"exactly one write", "pelko2.bas", 512, Answer::Ok, true, {"転送中 (0%)."}, "完了しました."},
      {"name in capitals", "PELKO2.BAS", 700, Answer::Ok, true, {"転送中 (0%).", "転送中 (73%)."}, "完了しました."},
      {"no file", nullptr, 0, Answer::Ok, false, {}, "PELKO2.BASが見つかりません."},
      {"empty file", "pelko2.bas", 0, Answer::Ok, false, {}, "PELKO2.BASが見つかりません."},
      {"cancel", "pelko2.bas", 1000, Answer::Cancel, false, {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both spellings are removed, or the "no file" case would find the file left by the case
    // before it.
    std::system(("rm -f '" + dir_ + "'/*.bas '" + dir_ + "'/*.BAS").c_str());
    log_.Clear();
    log_.ScriptAnswers({c.answer});
    // Generated even when no file is written; it then has size 0 and is not used for the
    // comparison.
    const Bytes content = Pattern(c.size);
    if (c.fileName) WriteFile(c.fileName, content);
    StartUploadSim();
    EXPECT_EQ(UploadClient(1, 19200, device()), c.sent);
    // The user is asked to prepare the machine only when there is a file to send.
    const bool fileThere = c.fileName && c.size > 0;
    // Fatal when the count differs, because the prompt's text is read from index 0 next.
    ASSERT_EQ(log_.Prompts().size(), fileThere ? 1u : 0u);
    if (fileThere) {
      EXPECT_EQ(log_.Prompts()[0],
                "88 にプログラムを転送します。\n88 で load \"COM:N81X\" というコマンドを実行してください。\n\nよろしいですか ?");
    }
    EXPECT_EQ(ProgressLines(), c.progress);
    const auto lines = log_.Lines();
    if (c.lastLine && !fileThere) {
      // A missing file is said with the place looked in.
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[0], c.lastLine);
      EXPECT_EQ(lines[1], LookedInHere());
    } else if (c.lastLine) {
      // Progress lines come before the final message, so the last entry is checked and not the
      // whole list.
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), c.lastLine);
    } else {
      // Cancelling is the user's own choice and leaves no message, not even a progress line.
      EXPECT_TRUE(lines.empty());
    }
    // An unsent case waits a short while with n = 0, to catch bytes that leave the port although
    // the upload returned false.
    EXPECT_EQ(Received(c.sent ? c.size : 0), c.sent ? content : Bytes());
  }
}

TEST_F(UploadTest, LoaderGoesOneBytePerWriteWithAPause) {
  const Bytes content = {'1', '0', '\r'};
  WriteFile("mivota.bas", content);
  StartUploadSim();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(UploadLoader(1, 9600, device()));
  // Three bytes with at least 17 ms for each make 51 ms. The steady clock is used so that a change
  // of the system time cannot upset the result.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3 * 17));
  EXPECT_EQ(log_.Prompts().at(0),
            "80mkII/SR に初期ローダ\"MIVOTA.BAS\"を転送します。\n80mkII/SR で width 80:term a,0,1,0 "
            "というコマンドを実行してください。\n\nよろしいですか ?");
  // Three one-byte writes: 0/3, 1/3 and 2/3, cut to 0, 33 and 66.
  EXPECT_EQ(ProgressLines(), std::vector<std::string>({"転送中 (0%).", "転送中 (33%).", "転送中 (66%)."}));
  const auto lines = log_.Lines();
  // Guards the size() - 2 index below, which would wrap around on a shorter log.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "完了しました.");
  // The key instructions come after the completion message, as the user needs them once the loader
  // has arrived.
  EXPECT_EQ(lines.back(), "GRPH+B，カーソル上 9回，RETURN 8回をキー入力してください.");
  EXPECT_EQ(Received(3), content);
}

// One simulator serves both calls: the first finds no file and sends nothing, so the two bytes
// received at the end belong to the second call alone.
TEST_F(UploadTest, LoaderMissingAndAnExplicitName) {
  StartUploadSim();
  EXPECT_FALSE(UploadLoader(1, 19200, device()));
  EXPECT_EQ(log_.Lines(), std::vector<std::string>({"MIVOTA.BASが見つかりません.", LookedInHere()}));
  log_.Clear();
  WriteFile("other.txt", {'A', 'B'});
  EXPECT_TRUE(UploadLoader(1, 19200, device(), "other.txt"));
  EXPECT_EQ(Received(2), Bytes({'A', 'B'}));
}

TEST_F(UploadTest, PortThatDoesNotOpenAsksNothing) {
  // The upload file has to exist here; otherwise the missing file would be reported before the
  // port is tried.
  WriteFile("pelko2.bas", Pattern(10));
  // An existing ordinary file, to tell "there is no such device" apart from "this is not a serial
  // port".
  WriteFile("plain", Pattern(3));
  const std::string missing = dir_ + "/no-such-device";
  struct Case {
    int port;
    std::string device, cause;
  } cases[] = {
      {0, "", "ポート番号 0 はありません(1〜256)."},
      {1, missing, "デバイス " + missing + " がありません."},
      {1, dir_ + "/plain", dir_ + "/plain はシリアルポートではありません."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    log_.Clear();
    EXPECT_FALSE(UploadClient(c.port, 19200, c.device));
    EXPECT_TRUE(log_.Prompts().empty());
    // The whole log is compared: the general failure first, then the one cause, and nothing after
    // it.
    EXPECT_EQ(log_.Lines(), std::vector<std::string>({"通信デバイスの初期化に失敗しました.", c.cause}));
  }
}

TEST_F(UploadTest, AMissingFileIsNamedBeforeTheLineOrTheUserIsBothered) {
  struct Case {
    const char* file;  // as given; nullptr: the default name
    bool client;
    const char* line;
  } cases[] = {
      {"nonexist.bas", true, "nonexist.basが見つかりません."},
      {"nonexist.bas", false, "nonexist.basが見つかりません."},
      {nullptr, true, "PELKO2.BASが見つかりません."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    log_.Clear();
    // The device does not exist either: the file's absence is what must be said.
    const std::string device = dir_ + "/no-such-device";
    const std::string file = c.file ? c.file : "";
    // Both uploads go through the same check, and the name is reported as given, in its own case;
    // the capitals appear only for the default name.
    EXPECT_FALSE(c.client ? UploadClient(1, 19200, device, file) : UploadLoader(1, 19200, device, file));
    EXPECT_TRUE(log_.Prompts().empty());
    std::vector<std::string> expected = {c.line};
    if (!c.file) expected.push_back(LookedInHere());  // the default name: where it was looked for
    EXPECT_EQ(log_.Lines(), expected);
  }
}

TEST_F(UploadTest, FlowControlHeldPastTheDeadlineFailsAndFreesThePort) {
  // Long enough that the writes reach the line only after the XOFF has.
  WriteFile("pelko2.bas", Pattern(200000));
  // XOFF is sent after the first byte and held for 8 seconds, which must outlast the upload's own
  // deadline for the test to see it fail.
  StartUploadSim(1, 8000);
  EXPECT_FALSE(UploadClient(1, 19200, device()));
  EXPECT_EQ(log_.Lines().back(), "転送できませんでした.");
  EXPECT_FALSE(log_.Contains("完了しました."));
  sio again;
  // Opening the same device again returns 0 only if the failed upload has let go of it.
  EXPECT_EQ(again.Open(1, 19200, device()), 0);
}

// Cuts the file short when the first progress line shows, as another program might.
class ShrinkOnProgress : public RecordingReceiver {
 public:
  // The line is recorded first, so the log is complete even if truncate fails. Later progress
  // lines would cut to the same 100 bytes, which changes nothing more.
  void Deliver(LogKind kind, const std::string& text) override {
    RecordingReceiver::Deliver(kind, text);
    if (kind == LogKind::Progress) {
      if (truncate("pelko2.bas", 100) != 0) ADD_FAILURE() << "truncate";
    }
  }
};

TEST_F(UploadTest, AFileThatShrinksMidwayIsNotPaddedWithGarbage) {
  WriteFile("pelko2.bas", Pattern(1000));
  StartUploadSim();
  // Created after the fixture's log_, and expected to get the messages while it exists, so it
  // needs a fallback answer of its own.
  ShrinkOnProgress shrinker;
  shrinker.SetFallbackAnswer(Answer::Ok);
  EXPECT_FALSE(UploadClient(1, 19200, device()));
  EXPECT_EQ(shrinker.Lines().back(), "転送できませんでした.");
  // The cut happens at the 0% line, before the first write. The 512-byte block can then no longer
  // be filled from 100 bytes, and not even those 100 are sent.
  EXPECT_TRUE(Received(0).empty());
}

TEST(FindFileNoCaseTest, ExactNameFirstThenAnyCase) {
  // A writable array, because mkdtemp puts the final name into it.
  char pattern[] = "/tmp/rz_find_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  WriteFile(dir + "/Pelko2.Bas", {1});
  // The result carries the spelling found on disk, not the one asked for.
  EXPECT_EQ(FindFileNoCase(dir, "pelko2.bas"), dir + "/Pelko2.Bas");
  EXPECT_EQ(FindFileNoCase(dir, "mivota.bas"), "");
  WriteFile(dir + "/pelko2.bas", {2});
  // Both spellings exist now, and the exact one wins whatever order the folder lists them in.
  EXPECT_EQ(FindFileNoCase(dir, "pelko2.bas"), dir + "/pelko2.bas");
  // A folder that does not exist gives the same empty result as a file that is not there.
  EXPECT_EQ(FindFileNoCase(dir + "/missing", "pelko2.bas"), "");
  std::system(("rm -rf '" + dir + "'").c_str());
}

// The installed program's data folder, from its own folder, as a user would type it.
TEST(InstalledDataFolderTest, TakesTheProgramsFolderUpToThePrefix) {
  const struct {
    const char* program;
    const char* data;
  } cases[] = {
      {"/usr/bin", "/usr/share/rudazezu2"},
      {"/opt/rz/bin/", "/opt/rz/share/rudazezu2"},
      {"/bin", "/share/rudazezu2"},
      {"bin", "./share/rudazezu2"},
      {"../bin", "../share/rudazezu2"},
      {"..", "../../share/rudazezu2"},
  };
  for (const auto& c : cases) EXPECT_EQ(InstalledDataFolder(c.program), c.data) << c.program;
}

// The client that comes with the program is looked for after the user's own places,
// so a pelko2.bas of the user's own wins; the output folder comes last.
TEST(InstalledDataFolderTest, ComesAfterTheUsersDataFolder) {
  ::setenv("XDG_DATA_HOME", "/tmp/rz_data_home", 1);
  const std::vector<std::string> folders = UploadSearchFolders({"", "/usr/bin"}, "/work", false, "/usr/bin");
  const std::vector<std::string> expected = {"", "/usr/bin", "/tmp/rz_data_home/rudazezu2", "/usr/share/rudazezu2",
                                             "/work"};
  EXPECT_EQ(folders, expected);
  EXPECT_EQ(UploadSearchFolders({""}, "", false).size(), 2u);  // no program folder: no installed one
  ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace rz
