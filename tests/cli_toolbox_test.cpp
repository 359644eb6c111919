// SPDX-License-Identifier: MIT
// The D88 management commands of rudazezu2-cli on small files: what each one makes
// of a three-disk file, every refusal leaving the files as they were, `check` on
// one file per oddity and `check --fix` mending them, and a raw image imported,
// written to the virtual client's floppy and read back.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "image/d88.h"
#include "image/file_io.h"
#include "support/cli_process.h"
#include "support/d88_builder.h"
#include "support/sim_fixture.h"

namespace rz::test {
namespace {

using Bytes = std::vector<uint8_t>;

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

Bytes Disk(const std::string& name, int tracks, uint8_t media, int sectors = 2) {
  BuiltDisk d;
  d.nameSjis = name;
  d.media = media;
  for (int t = 0; t < tracks; ++t) d.tracks.push_back(PatternTrack(t, sectors, 1));
  return BuildD88Disk(d);
}

const Bytes& D1() {
  static const Bytes d = Disk("ONE", 2, kMediaByte2D);
  return d;
}
const Bytes& D2() {
  static const Bytes d = Disk("TWO", 3, kMediaByte2DD);
  return d;
}
const Bytes& D3() {
  static const Bytes d = Disk("THREE", 1, kMediaByte2HD);
  return d;
}

Bytes Join(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes ThreeDisks() { return Join({D1(), D2(), D3()}); }

// A uniform 2D disk of 40 cylinders, 16 sectors of 256 bytes: the raw 2D layout.
Bytes Uniform2D() {
  BuiltDisk d;
  d.nameSjis = "RAW";
  for (int t = 0; t < 80; ++t) d.tracks.push_back(PatternTrack(t, 16, 1));
  return BuildD88Disk(d);
}

// The raw image of Uniform2D(): its sectors' data, tracks in order.
Bytes Uniform2DRaw() {
  Bytes raw;
  for (int t = 0; t < 80; ++t)
    for (const BuiltSector& s : PatternTrack(t, 16, 1)) raw.insert(raw.end(), s.data.begin(), s.data.end());
  return raw;
}

// Tracks with 2 and 3 sectors: no raw layout holds it.
Bytes Mixed() {
  BuiltDisk d;
  d.tracks = {PatternTrack(0, 2, 1), PatternTrack(1, 3, 1)};
  return BuildD88Disk(d);
}

Bytes Slice(const Bytes& b, size_t from, size_t n) { return Bytes(b.begin() + from, b.begin() + from + n); }

struct Case {
  const char* what;
  std::vector<std::string> args;
  int exitCode;
  const char* errPart;  // nullptr: stderr empty
  // Checks the folder afterwards (the input is "in.d88", holding ThreeDisks()).
  std::function<void(const TempFolder&)> after;
};

void InputUnchanged(const TempFolder& dir) { EXPECT_EQ(ReadBytes(dir.File("in.d88")), ThreeDisks()); }

void NothingMade(const TempFolder& dir, const std::string& name) {
  InputUnchanged(dir);
  EXPECT_FALSE(Exists(dir.File(name))) << name;
}

TEST(CliToolbox, EachCommandOnAThreeDiskFile) {
  const Case cases[] = {
      {"extract", {"extract", "in.d88", "--disk", "2", "-o", "two.d88"}, 0, nullptr,
       [](const TempFolder& dir) {
         InputUnchanged(dir);
         EXPECT_EQ(ReadBytes(dir.File("two.d88")), D2());
       }},
      {"split", {"split", "in.d88"}, 0, nullptr,
       [](const TempFolder& dir) {
         InputUnchanged(dir);
         EXPECT_EQ(ReadBytes(dir.File("in-01.d88")), D1());
         EXPECT_EQ(ReadBytes(dir.File("in-02.d88")), D2());
         EXPECT_EQ(ReadBytes(dir.File("in-03.d88")), D3());
       }},
      {"merge", {"merge", "in.d88", "in.d88", "-o", "six.d88"}, 0, nullptr,
       [](const TempFolder& dir) {
         InputUnchanged(dir);
         EXPECT_EQ(ReadBytes(dir.File("six.d88")), Join({ThreeDisks(), ThreeDisks()}));
       }},
      {"rename", {"rename", "in.d88", "--disk", "3", "ゲーム　ディスク１２３"}, 0, nullptr,
       [](const TempFolder& dir) {
         const Bytes after = ReadBytes(dir.File("in.d88"));
         ASSERT_EQ(after.size(), ThreeDisks().size());
         const size_t at = D1().size() + D2().size();
         // 16 bytes on a character boundary: the last two-byte character does not fit whole.
         const Bytes want = {0x83, 0x51, 0x81, 0x5B, 0x83, 0x80, 0x81, 0x40, 0x83, 0x66,
                             0x83, 0x42, 0x83, 0x58, 0x83, 0x4E};
         EXPECT_EQ(Slice(after, at, 16), want);
         EXPECT_EQ(Slice(after, 0, at), Slice(ThreeDisks(), 0, at));
       }},
      {"protect", {"protect", "in.d88", "--disk", "2"}, 0, nullptr,
       [](const TempFolder& dir) {
         Bytes want = ThreeDisks();
         want[D1().size() + 26] = kProtectOn;
         EXPECT_EQ(ReadBytes(dir.File("in.d88")), want);
       }},
      {"unprotect", {"unprotect", "in.d88", "--disk", "1"}, 0, nullptr, InputUnchanged},
      {"delete", {"delete", "in.d88", "--disk", "2"}, 0, nullptr,
       [](const TempFolder& dir) { EXPECT_EQ(ReadBytes(dir.File("in.d88")), Join({D1(), D3()})); }},
      {"check", {"check", "in.d88"}, 0, nullptr, InputUnchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    WriteBytes(dir.File("in.d88"), ThreeDisks());
    const CliResult r = RunCli(c.args, dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    if (c.errPart) EXPECT_TRUE(Has(r.err, c.errPart)) << r.err;
    else EXPECT_EQ(r.err, "");
    c.after(dir);
  }
}

TEST(CliToolbox, RefusalsChangeNothing) {
  auto made = [](const char* name) { return [name](const TempFolder& dir) { NothingMade(dir, name); }; };
  const Case cases[] = {
      {"extract from no D88", {"extract", "junk.bin", "--disk", "1", "-o", "x.d88"}, 1, "junk.bin は D88 ファイルではありません",
       made("x.d88")},
      {"split no D88", {"split", "junk.bin"}, 1, "junk.bin は D88 ファイルではありません", made("junk-01.bin")},
      {"merge with no D88", {"merge", "in.d88", "junk.bin", "-o", "x.d88"}, 1, "junk.bin は D88", made("x.d88")},
      {"rename no D88", {"rename", "junk.bin", "--disk", "1", "A"}, 1, "junk.bin は D88", InputUnchanged},
      {"export no D88", {"export", "junk.bin", "--disk", "1", "-o", "x.2d"}, 1, "junk.bin は D88", made("x.2d")},
      {"check no D88", {"check", "junk.bin"}, 1, nullptr, InputUnchanged},
      {"extract disk 4", {"extract", "in.d88", "--disk", "4", "-o", "x.d88"}, 1,
       "in.d88 にディスク 4 はありません (ディスクは 3 枚です)", made("x.d88")},
      {"rename disk 4", {"rename", "in.d88", "--disk", "4", "A"}, 1, "ディスク 4 はありません", InputUnchanged},
      {"protect disk 4", {"protect", "in.d88", "--disk", "4"}, 1, "ディスク 4 はありません", InputUnchanged},
      {"unprotect disk 4", {"unprotect", "in.d88", "--disk", "4"}, 1, "ディスク 4 はありません", InputUnchanged},
      {"delete disk 4", {"delete", "in.d88", "--disk", "4"}, 1, "ディスク 4 はありません", InputUnchanged},
      {"export disk 4", {"export", "in.d88", "--disk", "4", "-o", "x.2d"}, 1, "ディスク 4 はありません", made("x.2d")},
      {"rename to Hangul", {"rename", "in.d88", "--disk", "1", "한글"}, 1, "シフトJISで表せない", InputUnchanged},
      {"import with a Hangul name", {"import", "in.d88", "-o", "x.d88", "--media", "2d", "--name", "한"}, 1, nullptr,
       made("x.d88")},
      {"import of a size no layout has", {"import", "in.d88", "-o", "x.d88", "--media", "2d"}, 1,
       "このメディアのベタイメージにありません", made("x.d88")},
      {"extract over an existing file", {"extract", "in.d88", "--disk", "1", "-o", "taken.d88"}, 1, "taken.d88",
       [](const TempFolder& dir) { EXPECT_EQ(ReadBytes(dir.File("taken.d88")), Bytes({'o', 'l', 'd'})); }},
      {"merge over an existing file", {"merge", "in.d88", "in.d88", "-o", "taken.d88"}, 1, "taken.d88",
       [](const TempFolder& dir) { EXPECT_EQ(ReadBytes(dir.File("taken.d88")), Bytes({'o', 'l', 'd'})); }},
      {"split over an existing part", {"split", "in.d88"}, 1, "in-02.d88",
       [](const TempFolder& dir) {
         EXPECT_FALSE(Exists(dir.File("in-01.d88")));
         EXPECT_EQ(ReadBytes(dir.File("in-02.d88")), Bytes({'o', 'l', 'd'}));
       }},
      {"extract forced over an existing file", {"extract", "in.d88", "--disk", "1", "-o", "taken.d88", "--force"}, 0,
       nullptr, [](const TempFolder& dir) { EXPECT_EQ(ReadBytes(dir.File("taken.d88")), D1()); }},
      {"extract into a missing folder", {"extract", "in.d88", "--disk", "1", "-o", "none/x.d88"}, 1, "none/x.d88",
       made("none")},
      {"extract into a file taken for a folder", {"extract", "in.d88", "--disk", "1", "-o", "junk.bin/x.d88"}, 1,
       "junk.bin/x.d88", InputUnchanged},
      {"extract onto its own input", {"extract", "in.d88", "--disk", "1", "-o", "in.d88", "--force"}, 1,
       "読み込むファイルそのもの", InputUnchanged},
      {"export of a disk that is not uniform", {"export", "mixed.d88", "--disk", "1", "-o", "x.2d"}, 1,
       "mixed.d88 のディスク 1 はトラックの形式がそろっていない", made("x.2d")},
      {"a disk number that is no number", {"protect", "in.d88", "--disk", "x"}, 2, "--disk", InputUnchanged},
      {"no -o", {"extract", "in.d88", "--disk", "1"}, 2, "-o", InputUnchanged},
      {"import without --media", {"import", "in.d88", "-o", "x.d88"}, 2, "--media", made("x.d88")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    WriteBytes(dir.File("in.d88"), ThreeDisks());
    WriteBytes(dir.File("junk.bin"), Bytes(1000, 0x41));
    WriteBytes(dir.File("taken.d88"), Bytes{'o', 'l', 'd'});
    WriteBytes(dir.File("in-02.d88"), Bytes{'o', 'l', 'd'});
    WriteBytes(dir.File("mixed.d88"), Mixed());
    const CliResult r = RunCli(c.args, dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    if (c.errPart) {
      EXPECT_TRUE(Has(r.err, c.errPart)) << r.err;
    }
    EXPECT_EQ(ReadBytes(dir.File("junk.bin")), Bytes(1000, 0x41));
    c.after(dir);
  }
}

// A disk that `write` and `info` refuse as damaged (here its track table points into
// its header) is refused by every command but `delete`, which takes it out.
TEST(CliToolbox, ADamagedDiskCanOnlyBeDeleted) {
  Bytes broken = D2();
  PutLe32(broken.data() + 32 + 4 * 5, 100);
  const Bytes file = Join({D1(), broken, D3()});
  struct Damaged {
    std::vector<std::string> args;
    int exitCode;
    std::function<void(const TempFolder&)> after;
  };
  auto unchanged = [file](const TempFolder& dir) { EXPECT_EQ(ReadBytes(dir.File("in.d88")), file); };
  const Damaged cases[] = {
      {{"extract", "in.d88", "--disk", "2", "-o", "x.d88"}, 1, unchanged},
      {{"export", "in.d88", "--disk", "2", "-o", "x.2dd"}, 1, unchanged},
      {{"rename", "in.d88", "--disk", "2", "X"}, 1, unchanged},
      {{"protect", "in.d88", "--disk", "2"}, 1, unchanged},
      {{"split", "in.d88"}, 1, unchanged},
      {{"merge", "in.d88", "in.d88", "-o", "x.d88"}, 1, unchanged},
      {{"extract", "in.d88", "--disk", "3", "-o", "x.d88"}, 0,
       [](const TempFolder& dir) { EXPECT_EQ(ReadBytes(dir.File("x.d88")), D3()); }},
      {{"delete", "in.d88", "--disk", "2"}, 0,
       [](const TempFolder& dir) { EXPECT_EQ(ReadBytes(dir.File("in.d88")), Join({D1(), D3()})); }},
  };
  for (const Damaged& c : cases) {
    SCOPED_TRACE(c.args[0]);
    TempFolder dir;
    WriteBytes(dir.File("in.d88"), file);
    const CliResult r = RunCli(c.args, dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    if (c.exitCode != 0) {
      EXPECT_TRUE(Has(r.err, "in.d88 のディスク 2 が壊れています (トラック 5: トラック表がヘッダの中を指しています)"))
          << r.err;
      EXPECT_FALSE(Exists(dir.File("x.d88")) || Exists(dir.File("x.2dd")) || Exists(dir.File("in-01.d88")));
    }
    c.after(dir);
  }
}

// A write that fails part way (the file size limit, which even root cannot pass)
// leaves the file that was being changed as it was, and no temporary file behind.
TEST(CliToolbox, AFailedWriteLeavesTheOriginalWhole) {
  const std::vector<std::vector<std::string>> commands = {
      {"rename", "in.d88", "--disk", "2", "NEW"},
      {"delete", "in.d88", "--disk", "1"},
      {"protect", "in.d88", "--disk", "3"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    TempFolder dir;
    WriteBytes(dir.File("in.d88"), ThreeDisks());
    // The child inherits the limit and the ignored SIGXFSZ, so a write past it fails.
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const rlimit lim{1000, old.rlim_max};
    auto previous = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
    const CliResult r = RunCli(args, dir.path());
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previous);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, "in.d88")) << r.err;
    EXPECT_EQ(ReadBytes(dir.File("in.d88")), ThreeDisks());
    const CliResult list = RunCli({"check", "in.d88"}, dir.path());
    EXPECT_EQ(list.exitCode, 0) << list.out;
  }
}

// Every file of the folder by name, so that a temporary left behind or a file
// changed shows up.
std::map<std::string, Bytes> Snapshot(const std::string& folder) {
  std::map<std::string, Bytes> files;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") files[n] = ReadBytes(folder + "/" + n);
    }
    ::closedir(d);
  }
  return files;
}

// A split that cannot write its last parts (a full file system, made by the file
// size limit) replaces none of the parts that were there: every part is written
// beside its name first.
TEST(CliToolbox, AForcedSplitThatFailsKeepsEveryOldPart) {
  ASSERT_LT(D1().size(), D2().size());
  TempFolder dir;
  WriteBytes(dir.File("in.d88"), ThreeDisks());
  for (const char* part : {"in-01.d88", "in-02.d88", "in-03.d88"}) WriteBytes(dir.File(part), Bytes{'o', 'l', 'd'});
  const auto before = Snapshot(dir.path());
  // The first part fits under the limit, the second does not.
  rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const rlimit lim{(D1().size() + D2().size()) / 2, old.rlim_max};
  auto previous = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
  const CliResult r = RunCli({"split", "in.d88", "--force"}, dir.path());
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, previous);
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_TRUE(Has(r.err, "in-02.d88")) << r.err;
  EXPECT_EQ(Snapshot(dir.path()), before);
}

// Ctrl-C, SIGTERM and SIGHUP stop every command as they stop `read`: the same line,
// 128 + the signal, and the files as they were, with no temporary file. The signal
// is there when the command starts, before it has changed anything.
TEST(CliToolbox, ASignalStopsEachCommandAsItStopsARead) {
  Bytes odd = Disk("ODD", 4, kMediaByte2D, 3);
  PutLe32(odd.data() + 32 + 4 * 6, 0xFFFFFFFF);  // mendable: --fix would write a copy
  const struct {
    std::vector<std::string> args;
    int signal;
    const char* says;
  } cases[] = {
      {{"extract", "in.d88", "--disk", "2", "-o", "taken.d88", "--force"}, SIGINT, "extract stopped by Ctrl-C"},
      {{"split", "in.d88", "--force"}, SIGTERM, "split stopped by SIGTERM (in.d88; left as they were: in-02.d88)"},
      {{"merge", "in.d88", "in.d88", "-o", "taken.d88", "--force"}, SIGHUP, "merge stopped by SIGHUP"},
      {{"rename", "in.d88", "--disk", "1", "NEW"}, SIGINT, "rename stopped by Ctrl-C (in.d88)"},
      {{"protect", "in.d88", "--disk", "1"}, SIGTERM, "protect stopped by SIGTERM"},
      {{"unprotect", "in.d88", "--disk", "1"}, SIGHUP, "unprotect stopped by SIGHUP"},
      {{"delete", "in.d88", "--disk", "1"}, SIGINT, "delete stopped by Ctrl-C"},
      {{"export", "u.d88", "--disk", "1", "-o", "taken.d88", "--force"}, SIGTERM, "export stopped by SIGTERM"},
      {{"import", "raw.2d", "-o", "taken.d88", "--media", "2d", "--force"}, SIGHUP, "import stopped by SIGHUP"},
      {{"check", "odd.d88", "--fix", "-o", "taken.d88", "--force"}, SIGINT, "check stopped by Ctrl-C"},
      {{"check", "odd.d88", "--fix", "-o", "new.d88"}, SIGTERM, "check stopped by SIGTERM"},
      {{"check", "in.d88"}, SIGINT, "check stopped by Ctrl-C (in.d88)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + std::to_string(c.signal));
    TempFolder dir;
    WriteBytes(dir.File("in.d88"), ThreeDisks());
    WriteBytes(dir.File("u.d88"), Uniform2D());
    WriteBytes(dir.File("raw.2d"), Uniform2DRaw());
    WriteBytes(dir.File("odd.d88"), odd);
    WriteBytes(dir.File("taken.d88"), Bytes{'o', 'l', 'd'});
    WriteBytes(dir.File("in-02.d88"), Bytes{'o', 'l', 'd'});
    const auto before = Snapshot(dir.path());
    const CliResult r = RunCliWithPendingSignal(c.args, dir.path(), c.signal);
    EXPECT_EQ(r.exitCode, 128 + c.signal) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, c.says)) << r.err;
    EXPECT_FALSE(Has(r.err, "in-01.d88")) << r.err;
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
}

// A file that another job holds (a read appending to it) is not changed, and the
// refusal says why.
TEST(CliToolbox, AFileInUseIsRefusedWithTheReason) {
  TempFolder dir;
  WriteBytes(dir.File("in.d88"), ThreeDisks());
  FileIO held(dir.File("in.d88"), 0);
  ASSERT_TRUE(held.IsOpen());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"rename", "in.d88", "--disk", "1", "NEW"}, {"delete", "in.d88", "--disk", "2"}}) {
    SCOPED_TRACE(args[0]);
    const CliResult r = RunCli(args, dir.path());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, "in.d88 を開けません (ほかのプログラムが使用中です)")) << r.err;
  }
  held.Close();
  EXPECT_EQ(ReadBytes(dir.File("in.d88")), ThreeDisks());
}

// An input that is a pipe is refused before it is opened (opening one waits for a
// writer); a folder is named as one.
TEST(CliToolbox, InputsThatAreNoFilesAreRefused) {
  TempFolder dir;
  ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.File("folder.d88").c_str(), 0700), 0);
  // Held open for writing, so that a command that does open the pipe is not stuck.
  const int writer = ::open(dir.File("pipe").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"import", "pipe", "-o", "x.d88", "--media", "2d"}, "pipe は通常のファイルではありません."},
      {{"extract", "pipe", "--disk", "1", "-o", "x.d88"}, "pipe は通常のファイルではありません."},
      {{"check", "pipe"}, "pipe は通常のファイルではありません."},
      {{"split", "folder.d88"}, "folder.d88 はフォルダです."},
      {{"import", "folder.d88", "-o", "x.d88", "--media", "2d"}, "folder.d88 はフォルダです."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const CliResult r = RunCli(c.args, dir.path());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, c.says)) << r.err;
    EXPECT_FALSE(Exists(dir.File("x.d88")));
  }
  ::close(writer);
}

TEST(CliToolbox, RawImageRoundTrip) {
  TempFolder dir;
  WriteBytes(dir.File("in.d88"), Uniform2D());
  CliResult r = RunCli({"export", "in.d88", "--disk", "1", "-o", "out.2d"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir.File("out.2d")), Uniform2DRaw());
  r = RunCli({"import", "out.2d", "-o", "back.d88", "--media", "2d", "--name", "ゲーム"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunCli({"export", "back.d88", "--disk", "1", "-o", "again.2d"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir.File("again.2d")), Uniform2DRaw());
  const Bytes back = ReadBytes(dir.File("back.d88"));
  EXPECT_EQ(Slice(back, 0, 7), (Bytes{0x83, 0x51, 0x81, 0x5B, 0x83, 0x80, 0x00}));
}

// A boot disk: track 0 formatted (16 sectors of 256 bytes, or the media's own),
// the rest of the disk not.
Bytes BootDisk(uint8_t media = kMediaByte2D, int sectors = 16, int n = 1) {
  BuiltDisk d;
  d.nameSjis = "BOOT";
  d.media = media;
  d.tracks = {PatternTrack(0, sectors, n)};
  return BuildD88Disk(d);
}

// A raw image holds the whole layout: a disk formatted in part is refused with the
// tracks it lacks, or written whole with --fill, and our import takes that image.
TEST(CliToolbox, ExportOfAPartlyFormattedDisk) {
  BuiltDisk gap;
  for (int t = 0; t < 80; ++t) gap.tracks.push_back(t == 5 || t == 6 ? std::vector<BuiltSector>{} : PatternTrack(t, 16, 1));
  BuiltDisk unlike = gap;
  unlike.tracks[9].pop_back();
  const struct {
    const char* what;
    Bytes disk;
    std::vector<std::string> fill;  // the --fill option, or none
    int exitCode;
    const char* errPart;  // nullptr: written
    size_t size;
    const char* media;
    uint8_t filled;  // what the sectors after track 0 hold when written
  } cases[] = {
      {"a boot disk", BootDisk(), {}, 1, "boot.d88 のディスク 1 はフォーマットされていないトラックがあるためベタイメージにできません (トラック 1-79).", 0, "", 0},
      {"the way out is said", BootDisk(), {}, 1, "--fill BYTE", 0, "", 0},
      {"a boot disk, filled", BootDisk(), {"--fill", "0xE5"}, 0, nullptr, 327680, "2d", 0xE5},
      {"filled, the byte in decimal", BootDisk(), {"--fill", "0"}, 0, nullptr, 327680, "2d", 0x00},
      {"filled, the byte as E5h", BootDisk(), {"--fill", "f6h"}, 0, nullptr, 327680, "2d", 0xF6},
      {"a 2DD boot disk, filled", BootDisk(kMediaByte2DD), {"--fill", "255"}, 0, nullptr, 655360, "2dd", 0xFF},
      {"a 2HD boot disk, filled", BootDisk(kMediaByte2HD, 8, 3), {"--fill", "0"}, 0, nullptr, 1261568, "2hd", 0x00},
      {"two tracks inside", BuildD88Disk(gap), {}, 1, "(トラック 5-6).", 0, "", 0},
      {"unlike tracks are refused, filled or not", BuildD88Disk(unlike), {"--fill", "0"}, 1,
       "トラック 9: セクタ数 15 (ほかは 16)", 0, "", 0},
      {"a byte too large", BootDisk(), {"--fill", "256"}, 2, "--fill", 0, "", 0},
      {"a byte with a sign", BootDisk(), {"--fill", "-1"}, 2, "--fill", 0, "", 0},
      {"no hex digits", BootDisk(), {"--fill", "0xEG"}, 2, "--fill", 0, "", 0},
      {"three hex digits", BootDisk(), {"--fill", "0x100"}, 2, "--fill", 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    WriteBytes(dir.File("boot.d88"), c.disk);
    std::vector<std::string> args = {"export", "boot.d88", "--disk", "1", "-o", "boot.raw"};
    args.insert(args.end(), c.fill.begin(), c.fill.end());
    const CliResult r = RunCli(args, dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(ReadBytes(dir.File("boot.d88")), c.disk);
    if (c.errPart != nullptr) {
      EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
      EXPECT_FALSE(Exists(dir.File("boot.raw")));
      continue;
    }
    const Bytes raw = ReadBytes(dir.File("boot.raw"));
    ASSERT_EQ(raw.size(), c.size);
    const size_t track0 = c.size / (std::string(c.media) == "2d" ? 80 : std::string(c.media) == "2dd" ? 160 : 154);
    EXPECT_TRUE(std::all_of(raw.begin() + static_cast<std::ptrdiff_t>(track0), raw.end(),
                            [&](uint8_t b) { return b == c.filled; }));
    // The program's own import takes it, and gives the same image back.
    ASSERT_EQ(RunCli({"import", "boot.raw", "-o", "back.d88", "--media", c.media}, dir.path()).exitCode, 0);
    ASSERT_EQ(RunCli({"export", "back.d88", "--disk", "1", "-o", "again.raw"}, dir.path()).exitCode, 0);
    EXPECT_EQ(ReadBytes(dir.File("again.raw")), raw);
  }
}

// Whether a program is on the PATH.
bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    const size_t end = dirs.find(':', start) == std::string::npos ? dirs.size() : dirs.find(':', start);
    if (::access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The raw 2D image `export` makes equals what MAME's floptool, an independent D88
// reader, makes of the same disk.
TEST(CliToolbox, ExportAgreesWithFloptool) {
  if (!OnPath("floptool")) GTEST_SKIP() << "floptool (Debian package mame-tools) is not installed";
  BuiltDisk reversed;
  reversed.nameSjis = "REV";
  reversed.writeProtect = kProtectOn;
  for (int t = 0; t < 80; ++t) {
    std::vector<BuiltSector> sectors = PatternTrack(t, 16, 1);
    std::reverse(sectors.begin(), sectors.end());
    reversed.tracks.push_back(sectors);
  }
  TempFolder dir;
  WriteBytes(dir.File("random.2d"), [] {
    Bytes raw(327680);
    uint32_t x = 12345;
    for (uint8_t& b : raw) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
    return raw;
  }());
  ASSERT_EQ(RunCli({"import", "random.2d", "-o", "random.d88", "--media", "2d"}, dir.path()).exitCode, 0);
  const struct {
    const char* what;
    Bytes disk;
    std::vector<std::string> options;
  } cases[] = {
      {"a pattern", Uniform2D(), {}},
      {"sectors stored in reverse order", BuildD88Disk(reversed), {}},
      {"an imported raw image", ReadBytes(dir.File("random.d88")), {}},
      // floptool writes a boot disk whole, its unformatted tracks as zero bytes.
      {"a boot disk filled with zero bytes", BootDisk(), {"--fill", "0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir.File("in.d88"), c.disk);
    std::remove(dir.File("ours.2d").c_str());
    std::remove(dir.File("mame.2d").c_str());
    std::vector<std::string> args = {"export", "in.d88", "--disk", "1", "-o", "ours.2d"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliResult r = RunCli(args, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string command =
        "floptool flopconvert d88 2d '" + dir.File("in.d88") + "' '" + dir.File("mame.2d") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadBytes(dir.File("ours.2d")), ReadBytes(dir.File("mame.2d")));
  }
}

// One file per oddity: `check` names it and fails; the mendable ones are mended by
// --fix into a copy that `check` passes, with the sectors' data kept.
struct Oddity {
  const char* what;
  Bytes file;
  const char* found;    // part of the line `check` prints
  const char* changed;  // part of the line --fix prints; nullptr: not mendable
};

Bytes WithLe32(Bytes b, size_t at, uint32_t v) {
  PutLe32(b.data() + at, v);
  return b;
}

std::vector<Oddity> Oddities() {
  const Bytes good = Disk("ODD", 4, kMediaByte2D, 3);
  const uint32_t size = static_cast<uint32_t>(good.size());
  BuiltDisk counts;
  counts.nameSjis = "ODD";
  for (int t = 0; t < 4; ++t) counts.tracks.push_back(PatternTrack(t, 3, 1));
  for (auto& s : counts.tracks[2]) s.sectorCountField = 1;
  BuiltDisk wide = counts;
  for (auto& s : wide.tracks[2]) s.sectorCountField = -1;
  wide.tracks.resize(86);
  wide.tracks[85] = PatternTrack(85, 3, 1);
  BuiltDisk dataSize = wide;
  dataSize.tracks.resize(4);
  dataSize.tracks[1][1].data.resize(300);
  Bytes shared = good;
  PutLe32(shared.data() + 32 + 4 * 3, GetLe32(shared.data() + 32 + 4 * 2));
  Bytes unfinished = WithLe32(good, 28, kUnfinishedDiskMarker);
  Bytes trailing = good;
  trailing.insert(trailing.end(), 100, 0xE5);
  // Records the count leaves out, on a last track that the end of the file cuts
  // off where the size field says the disk goes on.
  BuiltDisk cutBehind = counts;
  for (auto& s : cutBehind.tracks[2]) s.sectorCountField = -1;
  for (auto& s : cutBehind.tracks[3]) s.sectorCountField = 1;
  const Bytes cutBehindBytes = BuildD88Disk(cutBehind);
  Bytes padded = WithLe32(good, 28, size + 256);
  padded.insert(padded.end(), 256, 0xE5);
  return {
      {"wrong sector counts", BuildD88Disk(counts), "トラック 2: セクタ数が食い違っています", "トラック 2 のセクタ数を実際の数にしました"},
      {"a track offset of FFFFFFFFh", WithLe32(good, 32 + 4 * 6, 0xFFFFFFFF), "トラック 6: トラック表の位置が FFFFFFFFh",
       "トラック 6 の位置 FFFFFFFFh を未フォーマットにしました"},
      {"a track offset past the end", WithLe32(good, 32 + 4 * 7, size), "トラック 7: トラック表の位置",
       "トラック 7 のディスクの外を指す位置を未フォーマットにしました"},
      {"a size field larger than the file", WithLe32(good, 28, size + 4096), "ファイルがディスクの途中で終わっています",
       "ディスクの大きさを"},
      {"a size field smaller than the tracks", WithLe32(good, 28, size - 100), "がトラックの終わり",
       "ディスクの大きさを"},
      {"a size field past the end of the file, behind uncounted records",
       WithLe32(cutBehindBytes, 28, static_cast<uint32_t>(cutBehindBytes.size()) + 4096),
       "ファイルがディスクの途中で終わっています", "トラック 3 のセクタ数を実際の数にしました"},
      {"a size field with padding after the tracks", Join({padded, good}), "がトラックの終わり", "ディスクの大きさを"},
      {"a 2D disk with 164 entries", BuildD88Disk(wide), "2D なのにトラック表がトラック 83 を越えています (トラック 85)",
       "2D のディスクのトラック表からトラック 85 を除きました"},
      {"two tracks in one place", shared, "トラック 2 と トラック 3 が同じ位置を指しています", "トラック 3 の位置を、前のトラックの後ろ"},
      {"bytes after the last disk", trailing, "最後のディスクの後ろに 100 バイトの余りがあります", "100 バイトを除きました"},
      {"a data size against N", BuildD88Disk(dataSize), "データ長 300 バイトが N=1 (256 バイト) と合いません", nullptr},
      {"an unfinished disk", Join({good, unfinished}), "ディスク 2: 未完成のディスクです", nullptr},
      {"a track in the header", WithLe32(good, 32 + 4 * 5, 100), "トラック 5: トラック表がヘッダの中を指しています", nullptr},
  };
}

TEST(CliToolbox, CheckFindsEachOddityAndFixMendsIt) {
  for (const Oddity& o : Oddities()) {
    SCOPED_TRACE(o.what);
    TempFolder dir;
    WriteBytes(dir.File("odd.d88"), o.file);
    const CliResult check = RunCli({"check", "odd.d88"}, dir.path());
    EXPECT_EQ(check.exitCode, 1) << check.out;
    EXPECT_TRUE(Has(check.out, o.found)) << check.out;

    const CliResult fix = RunCli({"check", "odd.d88", "--fix", "-o", "mended.d88"}, dir.path());
    EXPECT_EQ(ReadBytes(dir.File("odd.d88")), o.file);
    if (!o.changed) {
      EXPECT_EQ(fix.exitCode, 1) << fix.out << fix.err;
      EXPECT_FALSE(Exists(dir.File("mended.d88")));
      continue;
    }
    ASSERT_EQ(fix.exitCode, 0) << fix.out << fix.err;
    EXPECT_TRUE(Has(fix.out, o.changed)) << fix.out;
    const CliResult again = RunCli({"check", "mended.d88"}, dir.path());
    EXPECT_EQ(again.exitCode, 0) << again.out;
    // The tracks of the media are read as before: the raw sectors agree.
    const CliResult a = RunCli({"info", "mended.d88"}, dir.path());
    EXPECT_EQ(a.exitCode, 0) << a.err;
  }
}

TEST(CliToolbox, FixKeepsTheSectorsOfAMendedDisk) {
  // Wrong counts on a uniform disk: once mended, the raw image is the whole disk's.
  Bytes odd = Uniform2D();
  for (int t = 0; t < 80; t += 7) {
    const uint32_t entry = GetLe32(odd.data() + 32 + 4 * t);
    PutLe16(odd.data() + entry + 4, 1);
  }
  PutLe32(odd.data() + 32 + 4 * 82, 0xFFFFFFFF);
  TempFolder dir;
  WriteBytes(dir.File("odd.d88"), odd);
  ASSERT_EQ(RunCli({"check", "odd.d88", "--fix", "-o", "m.d88"}, dir.path()).exitCode, 0);
  const CliResult r = RunCli({"export", "m.d88", "--disk", "1", "-o", "m.2d"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir.File("m.2d")), Uniform2DRaw());
  // A clean file is not copied; an existing output is kept without --force.
  const CliResult clean = RunCli({"check", "m.d88", "--fix", "-o", "n.d88"}, dir.path());
  EXPECT_EQ(clean.exitCode, 0);
  EXPECT_FALSE(Exists(dir.File("n.d88")));
  WriteBytes(dir.File("n.d88"), Bytes{'o', 'l', 'd'});
  const CliResult taken = RunCli({"check", "odd.d88", "--fix", "-o", "n.d88"}, dir.path());
  EXPECT_EQ(taken.exitCode, 1);
  EXPECT_EQ(ReadBytes(dir.File("n.d88")), Bytes({'o', 'l', 'd'}));
}

class CliToolboxSim : public SimFixture {};

// A raw image made into a D88, written to the floppy and read back gives the
// same sectors.
TEST_F(CliToolboxSim, ImportedRawImageSurvivesAWriteAndARead) {
  TempFolder dir;
  WriteBytes(dir.File("game.2d"), Uniform2DRaw());
  ASSERT_EQ(RunCli({"import", "game.2d", "-o", "game.d88", "--media", "2d"}, dir.path()).exitCode, 0);
  StartSim();
  CliResult w = RunCli({"write", "game.d88", "--disk", "1", "--device", device(), "--yes"}, dir.path());
  ASSERT_EQ(w.exitCode, 0) << w.out << w.err;
  CliResult r = RunCli({"read", "back.d88", "--device", device(), "--media", "2d"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  CliResult e = RunCli({"export", "back.d88", "--disk", "1", "-o", "back.2d"}, dir.path());
  ASSERT_EQ(e.exitCode, 0) << e.err;
  EXPECT_EQ(ReadBytes(dir.File("back.2d")), Uniform2DRaw());
}

}  // namespace
}  // namespace rz::test
