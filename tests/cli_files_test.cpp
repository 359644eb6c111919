// SPDX-License-Identifier: MIT
// `files` and `get` on N88-DISK BASIC disks: the directory of 2D and 2HD disks in
// aligned columns, each kind of file written as it should be, damaged chains
// written with what could be read and a non-zero exit, outputs that are never
// overwritten unasked nor written outside their folder, and the virtual client's
// sample disk read back and unpacked.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/text_width.h"
#include "support/cli_process.h"
#include "support/d88_builder.h"
#include "support/sim_fixture.h"

namespace rz::test {
namespace {

using Bytes = std::vector<uint8_t>;

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::set<std::string> FolderNames(const std::string& path) {
  std::set<std::string> names;
  if (DIR* d = ::opendir(path.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    ::closedir(d);
  }
  return names;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// An N88-DISK BASIC disk built from its tables up: only the system track and the
// tracks of the files' clusters are formatted.
class FsDisk {
 public:
  explicit FsDisk(bool hd) : hd_(hd), fat_(static_cast<size_t>(hd ? 154 : 160), 0xFF) {
    disk_.media = hd ? 0x20 : 0x00;
    disk_.tracks.resize(hd ? 164 : 84);
    SetFat(SystemCluster(), 0xFE);
    if (!hd) SetFat(SystemCluster() + 1, 0xFE);
    FormatTrack(SystemTrack());
  }

  int SystemTrack() const { return hd_ ? 70 : 37; }
  int SystemCluster() const { return hd_ ? 70 : 74; }
  int SectorsPerCluster() const { return hd_ ? 26 : 8; }
  int ClusterBytes() const { return SectorsPerCluster() * 256; }

  // The bytes a cluster holds until a file is put there.
  Bytes ClusterPattern(int cluster) const {
    Bytes b(static_cast<size_t>(ClusterBytes()));
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(cluster * 11 + i / 256 * 3 + i);
    return b;
  }

  void SetFat(int cluster, uint8_t v) { fat_[static_cast<size_t>(cluster)] = v; }

  // Formats the cluster's track (when not yet) and fills the cluster with its pattern.
  void FormatCluster(int cluster) {
    const int track = hd_ ? cluster : cluster / 2;
    FormatTrack(track);
    const Bytes pattern = ClusterPattern(cluster);
    for (int k = 0; k < SectorsPerCluster(); ++k) {
      BuiltSector& s = Sector(track, FirstR(cluster) + k);
      std::copy(pattern.begin() + k * 256, pattern.begin() + (k + 1) * 256, s.data.begin());
    }
  }

  BuiltSector& ClusterSector(int cluster, int k) {
    return Sector(hd_ ? cluster : cluster / 2, FirstR(cluster) + k);
  }
  void DropClusterSector(int cluster, int k) {
    auto& t = disk_.tracks[static_cast<size_t>(hd_ ? cluster : cluster / 2)];
    const int r = FirstR(cluster) + k;
    t.erase(std::remove_if(t.begin(), t.end(), [&](const BuiltSector& s) { return s.r == r; }), t.end());
  }

  // A file over `chain`: its bytes from the first sector of the first cluster on,
  // the table linking the clusters, the last one marked with the sectors it uses.
  void AddFile(const std::string& name6, const std::string& ext3, uint8_t attribute, const std::vector<int>& chain,
               const Bytes& bytes) {
    size_t at = 0;
    for (size_t i = 0; i < chain.size(); ++i) {
      FormatCluster(chain[i]);
      int used = 0;
      for (int k = 0; k < SectorsPerCluster() && at < bytes.size(); ++k, ++used, at += 256) {
        BuiltSector& s = ClusterSector(chain[i], k);
        std::fill(s.data.begin(), s.data.end(), 0);
        std::copy(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(std::min(bytes.size(), at + 256)),
                  s.data.begin());
      }
      SetFat(chain[i], i + 1 < chain.size() ? static_cast<uint8_t>(chain[i + 1]) : static_cast<uint8_t>(0xC0 + used));
    }
    AddEntry(name6, ext3, attribute, chain.front());
  }

  void AddEntry(const std::string& name6, const std::string& ext3, uint8_t attribute, int start) {
    Bytes e(16, 0);
    std::string name = (name6 + "      ").substr(0, 6);
    std::string ext = (ext3 + "   ").substr(0, 3);
    std::copy(name.begin(), name.end(), e.begin());
    std::copy(ext.begin(), ext.end(), e.begin() + 6);
    e[9] = attribute;
    e[10] = static_cast<uint8_t>(start);
    entries_.insert(entries_.end(), e.begin(), e.end());
  }

  Bytes Image() {
    FsDisk copy = *this;
    for (int r = copy.FatFirst(); r < copy.FatFirst() + 3; ++r)
      std::copy(copy.fat_.begin(), copy.fat_.end(), copy.Sector(SystemTrack(), r).data.begin());
    for (size_t i = 0; i < copy.entries_.size(); ++i)
      copy.Sector(SystemTrack(), 1 + static_cast<int>(i / 256)).data[i % 256] = copy.entries_[i];
    return BuildD88Disk(copy.disk_);
  }

 private:
  int FatFirst() const { return hd_ ? 24 : 14; }
  int FirstR(int cluster) const { return hd_ ? 1 : (cluster % 2) * 8 + 1; }

  void FormatTrack(int t) {
    auto& track = disk_.tracks[static_cast<size_t>(t)];
    if (!track.empty()) return;
    track = PatternTrack(t, hd_ ? 26 : 16, 1);
    for (BuiltSector& s : track) std::fill(s.data.begin(), s.data.end(), 0xFF);
  }

  BuiltSector& Sector(int t, int r) {
    for (BuiltSector& s : disk_.tracks[static_cast<size_t>(t)])
      if (s.r == r) return s;
    throw std::runtime_error("no such sector in the fixture");
  }

  bool hd_;
  BuiltDisk disk_;
  Bytes fat_;
  Bytes entries_;
};

// 10 PRINT &H1F:GOTO 10, loaded at 0x8001.
Bytes Program() {
  const Bytes line = {0x91, ' ', 0x0C, 0x1F, 0x00, ':', 0x89, ' ', 0x0E, 10, 0};
  Bytes p = {0, 0, 10, 0};
  p.insert(p.end(), line.begin(), line.end());
  p.push_back(0);
  const uint16_t next = static_cast<uint16_t>(0x8001 + p.size());
  p[0] = static_cast<uint8_t>(next & 0xFF);
  p[1] = static_cast<uint8_t>(next >> 8);
  p.push_back(0);
  p.push_back(0);
  return p;
}
constexpr const char* kProgramText = "10 PRINT &H1F:GOTO 10\n";

const Bytes kCode = {0x00, 0x90, 0x03, 0x90, 0x3E, 0x01, 0xC9, 0x00};  // load 9000, end 9003

// What a file of `bytes` leaves in its sectors: whole sectors, the last one padded.
Bytes Padded(Bytes bytes) {
  bytes.resize(((bytes.size() + 255) / 256) * 256, 0);
  return bytes;
}

// Machine code longer than one cluster of the disk.
Bytes CodeFile(const FsDisk& d) {
  Bytes b = kCode;
  b.resize(static_cast<size_t>(d.ClusterBytes()) + 300, 0x55);
  return b;
}

// Three files (BASIC, ASCII under a name of kana and kanji, machine code) and a
// deleted entry.
FsDisk ThreeFiles(bool hd) {
  FsDisk d(hd);
  d.AddFile("HELLO", "BAS", 0x80, {4}, Program());
  Bytes note = Text("AB\r\nCD\r\n");
  note.push_back(0x1A);
  note.push_back('X');  // after the end mark: not part of the file
  d.AddFile("\xB6\xC5\x88\x9F", "TXT", 0x10 | 0x40, {5}, note);
  d.AddFile("CODE", "BIN", 0x01, {6, 8}, CodeFile(d));
  d.AddEntry(std::string("\0LD", 3), "BAS", 0x80, 7);
  return d;
}

struct Case {
  const char* what;
  Bytes image;
  std::vector<std::string> args;  // after the command; the image is disk.d88
  int exit;
  std::vector<std::string> outHas;
  std::vector<std::string> errHas;
  const char* output;  // the file written in the folder, nullptr: none
  Bytes expect;        // its bytes
};

TEST(CliFiles, ListsAndWritesWhatTheDiskHolds) {
  FsDisk d2 = ThreeFiles(false);
  FsDisk hd = ThreeFiles(true);
  const Bytes image2D = d2.Image();
  const Bytes image2HD = hd.Image();
  const Bytes noFs = BuildD88Disk({"PLAIN", 0, 0x00, [] {
                                     std::vector<std::vector<BuiltSector>> t(84);
                                     t[37] = PatternTrack(37, 16, 1);
                                     return t;
                                   }()});
  Bytes twoDisks = noFs;
  twoDisks.insert(twoDisks.end(), image2D.begin(), image2D.end());
  FsDisk encrypted(false);
  encrypted.AddFile("SECRET", "", 0x80 | 0x20, {10}, Bytes{0x9A, 0x41, 0x22, 0x13});
  const Bytes encryptedImage = encrypted.Image();

  const Case cases[] = {
      {"2D directory", image2D, {"files", "disk.d88"}, 0,
       {"N88-DISK BASIC (2D), 3 files", "HELLO.BAS", "ｶﾅ亜.TXT", "CODE.BIN", "BASIC", "ASCII", "machine code",
        "PV", "4 (&H9000-&H9003)", "空き 154 ｸﾗｽﾀ (315392 ﾊﾞｲﾄ)"},
       {}, nullptr, {}},
      {"2HD directory", image2HD, {"files", "disk.d88"}, 0,
       {"N88-DISK BASIC (2HD), 3 files", "HELLO.BAS", "ｶﾅ亜.TXT", "CODE.BIN", "空き 149 ｸﾗｽﾀ (991744 ﾊﾞｲﾄ)"},
       {}, nullptr, {}},
      {"the second disk of a file", twoDisks, {"files", "disk.d88", "--disk", "2"}, 0, {"CODE.BIN"}, {}, nullptr, {}},
      {"a disk without the file system", noFs, {"files", "disk.d88"}, 1, {},
       {"ディスク 1 には N88-DISK BASIC のファイルシステムがありません"}, nullptr, {}},
      {"get without the file system", noFs, {"get", "disk.d88", "X"}, 1, {},
       {"N88-DISK BASIC のファイルシステムがありません"}, nullptr, {}},
      {"a name not on the disk", image2D, {"get", "disk.d88", "OLD.BAS"}, 1, {}, {"OLD.BAS is not on disk 1"},
       nullptr, {}},
      {"ASCII up to its end mark", image2D, {"get", "disk.d88", "ｶﾅ亜.txt"}, 0, {"ASCII, 8 bytes"}, {}, "ｶﾅ亜.TXT",
       Text("AB\r\nCD\r\n")},
      {"ASCII as text", image2D, {"get", "disk.d88", "ｶﾅ亜.TXT", "--text"}, 0, {}, {}, "ｶﾅ亜.TXT.txt",
       Text("AB\nCD\n")},
      {"machine code whole, addresses shown", image2D, {"get", "disk.d88", "code.bin", "-o", "c.bin"}, 0,
       {"load &H9000, end &H9003"}, {}, "c.bin", Padded(CodeFile(d2))},
      {"machine code on 2HD", image2HD, {"get", "disk.d88", "CODE.BIN"}, 0, {"load &H9000"}, {}, "CODE.BIN",
       Padded(CodeFile(hd))},
      {"BASIC as stored", image2D, {"get", "disk.d88", "HELLO.BAS"}, 0, {"BASIC"}, {}, "HELLO.BAS",
       Padded(Program())},
      {"BASIC as text", image2HD, {"get", "disk.d88", "HELLO.BAS", "--text"}, 0, {"1 lines"}, {}, "HELLO.BAS.txt",
       Text(kProgramText)},
      {"an encrypted program refused as text", encryptedImage, {"get", "disk.d88", "SECRET", "--text"}, 1, {},
       {"SECRET: the program is saved encrypted"}, nullptr, {}},
      {"an encrypted program as stored", encryptedImage, {"get", "disk.d88", "SECRET"}, 0, {}, {}, "SECRET",
       Padded(Bytes{0x9A, 0x41, 0x22, 0x13})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    WriteBytes(dir.File("disk.d88"), c.image);
    const CliResult r = RunCli(c.args, dir.path());
    EXPECT_EQ(r.exitCode, c.exit) << r.out << r.err;
    for (const auto& s : c.outHas) EXPECT_TRUE(Has(r.out, s)) << s << "\n" << r.out;
    for (const auto& s : c.errHas) EXPECT_TRUE(Has(r.err, s)) << s << "\n" << r.err;
    std::set<std::string> expected = {"disk.d88"};
    if (c.output) {
      expected.insert(c.output);
      EXPECT_EQ(ReadBytes(dir.File(c.output)), c.expect);
    }
    EXPECT_EQ(FolderNames(dir.path()), expected);
  }
}

// The rows of `files` keep their columns whatever bytes the names take in UTF-8.
TEST(CliFiles, DirectoryColumnsLineUp) {
  TempFolder dir;
  WriteBytes(dir.File("disk.d88"), ThreeFiles(false).Image());
  const CliResult r = RunCli({"files", "disk.d88"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  std::map<std::string, int> kindColumn;
  while (std::getline(lines, line)) {
    for (const char* kind : {"BASIC", "ASCII", "machine code"}) {
      const size_t at = line.find(kind);
      if (at != std::string::npos && !Has(line, "N88-DISK")) kindColumn[line.substr(0, 4)] = cli::DisplayWidth(line.substr(0, at));
    }
  }
  ASSERT_EQ(kindColumn.size(), 3u) << r.out;
  for (const auto& [row, column] : kindColumn) EXPECT_EQ(column, kindColumn.begin()->second) << row << "\n" << r.out;
}

// Each kind of damage: the file is written with what could be read, a line names
// what is missing, the exit status is 1, and nothing is read outside the image.
TEST(CliFiles, DamagedChainsAreWrittenWithWhatCouldBeRead) {
  struct Damage {
    const char* what;
    std::function<void(FsDisk&)> make;  // puts DAMAGE.BAS (BASIC, as stored) on the disk
    const char* says;
    std::function<Bytes(const FsDisk&)> expect;
  };
  auto cat = [](const FsDisk& d, std::vector<int> clusters) {
    Bytes b;
    for (int c : clusters) {
      const Bytes p = d.ClusterPattern(c);
      b.insert(b.end(), p.begin(), p.end());
    }
    return b;
  };
  const Damage cases[] = {
      {"a chain that loops",
       [](FsDisk& d) {
         d.FormatCluster(20), d.FormatCluster(21);
         d.SetFat(20, 21), d.SetFat(21, 20);
         d.AddEntry("DAMAGE", "BAS", 0x80, 20);
       },
       "the chain loops back to cluster 20", [&](const FsDisk& d) { return cat(d, {20, 21}); }},
      {"a cluster outside the disk",
       [](FsDisk& d) { d.AddEntry("DAMAGE", "BAS", 0x80, 200); },
       "cluster 200, outside the disk", [](const FsDisk&) { return Bytes{}; }},
      {"an entry at a reserved cluster", [](FsDisk& d) { d.AddEntry("DAMAGE", "BAS", 0x80, 74); },
       "reserved cluster 74", [](const FsDisk&) { return Bytes{}; }},
      {"a sector of the chain missing",
       [](FsDisk& d) {
         d.FormatCluster(21);
         d.SetFat(21, 0xC8);
         d.DropClusterSector(21, 2);
         d.AddEntry("DAMAGE", "BAS", 0x80, 21);
       },
       "sectors missing: 11",
       [&](const FsDisk& d) {
         Bytes b = cat(d, {21});
         std::fill(b.begin() + 512, b.begin() + 768, 0);
         return b;
       }},
      {"a sector read with an error",
       [](FsDisk& d) {
         d.FormatCluster(22);
         d.SetFat(22, 0xC8);
         d.ClusterSector(22, 7).status = 0xB0;
         d.AddEntry("DAMAGE", "BAS", 0x80, 22);
       },
       "sectors read with an error: 8", [&](const FsDisk& d) { return cat(d, {22}); }},
      {"machine code whose addresses ask for more than the file holds",
       [](FsDisk& d) { d.AddFile("DAMAGE", "BAS", 0x01, {23}, Bytes{0x00, 0x00, 0xFF, 0xFF, 0xC9}); },
       "the addresses &H0000-&HFFFF say 65536 bytes, but the file holds 252; 65284 bytes are missing",
       [](const FsDisk&) { return Padded(Bytes{0x00, 0x00, 0xFF, 0xFF, 0xC9}); }},
      {"machine code that ends before it starts",
       [](FsDisk& d) { d.AddFile("DAMAGE", "BAS", 0x01, {23}, Bytes{0x00, 0x90, 0xFF, 0x8F, 0xC9}); },
       "the end address &H8FFF is below the load address &H9000",
       [](const FsDisk&) { return Padded(Bytes{0x00, 0x90, 0xFF, 0x8F, 0xC9}); }},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    FsDisk d(false);
    c.make(d);
    TempFolder dir;
    WriteBytes(dir.File("disk.d88"), d.Image());
    const CliResult listing = RunCli({"files", "disk.d88"}, dir.path());
    EXPECT_EQ(listing.exitCode, 1) << listing.out;
    EXPECT_TRUE(Has(listing.out, "DAMAGE.BAS: ")) << listing.out;
    EXPECT_TRUE(Has(listing.out, c.says)) << listing.out;
    const CliResult r = RunCli({"get", "disk.d88", "DAMAGE.BAS"}, dir.path());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, c.says)) << r.err;
    ASSERT_TRUE(Exists(dir.File("DAMAGE.BAS")));
    EXPECT_EQ(ReadBytes(dir.File("DAMAGE.BAS")), c.expect(d));
  }
}

TEST(CliFiles, AnExistingOutputIsKeptUnlessForced) {
  TempFolder dir;
  WriteBytes(dir.File("disk.d88"), ThreeFiles(false).Image());
  WriteBytes(dir.File("HELLO.BAS"), Text("mine"));
  CliResult r = RunCli({"get", "disk.d88", "HELLO.BAS"}, dir.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Has(r.err, "already exists")) << r.err;
  EXPECT_EQ(ReadBytes(dir.File("HELLO.BAS")), Text("mine"));
  r = RunCli({"get", "disk.d88", "--all", ".", "--text"}, dir.path());  // the others are written
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Exists(dir.File("HELLO.BAS.txt")));
  EXPECT_EQ(ReadBytes(dir.File("HELLO.BAS")), Text("mine"));
  r = RunCli({"get", "disk.d88", "--all", "."}, dir.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReadBytes(dir.File("HELLO.BAS")), Text("mine"));
  EXPECT_TRUE(Exists(dir.File("CODE.BIN")));
  r = RunCli({"get", "disk.d88", "HELLO.BAS", "--force"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir.File("HELLO.BAS")), Padded(Program()));
}

// Names from the disk become one name inside the folder, whatever their bytes.
TEST(CliFiles, NamesFromTheDiskStayInsideTheFolder) {
  FsDisk d(false);
  const Bytes one = {'1'};
  struct Named {
    std::string name6, ext3;
    std::string host;
  };
  const Named names[] = {
      {"../EVI", "", "..%2FEVI"}, {"..", "", "%2E%2E"}, {"A/B", "C", "A%2FB.C"}, {"100%", "", "100%25"},
      {std::string("T\x01", 2), "", "T%01"}, {"\x1B[2J", "", "%1B[2J"}, {"SAME", "", "SAME"},
      {"SAME", "", "SAME~2"}, {"\x88\x9F/", "", "亜%2F"}, {"\xF8Z", "", "%F8Z"},
  };
  int cluster = 20;
  for (const Named& n : names) d.AddFile(n.name6, n.ext3, 0x00, {cluster++}, one);
  TempFolder dir;
  WriteBytes(dir.File("disk.d88"), d.Image());
  const CliResult r = RunCli({"get", "disk.d88", "--all", "out"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::set<std::string> expected;
  for (const Named& n : names) expected.insert(n.host);
  EXPECT_EQ(FolderNames(dir.File("out")), expected);
  EXPECT_EQ(FolderNames(dir.path()), (std::set<std::string>{"disk.d88", "out"}));
  // What is printed of the names moves no cursor: control characters as \xNN.
  EXPECT_TRUE(Has(r.out, "\\x1B[2J: ASCII")) << r.out;
  EXPECT_TRUE(Has(r.out, "out/%1B[2J")) << r.out;
  EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << r.out;
  const CliResult listing = RunCli({"files", "disk.d88"}, dir.path());
  EXPECT_TRUE(Has(listing.out, "\\x1B[2J")) << listing.out;
  EXPECT_EQ(listing.out.find('\x1B'), std::string::npos) << listing.out;
}

// A forced output replaces a symbolic link of its name, never the file the link
// points at, which may lie outside the folder.
TEST(CliFiles, AForcedOutputReplacesALinkNotItsTarget) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* link;
  } cases[] = {
      {"--all into a folder holding a link", {"get", "disk.d88", "--all", "out", "--force"}, "out/HELLO.BAS"},
      {"-o naming a link", {"get", "disk.d88", "HELLO.BAS", "-o", "out/link", "--force"}, "out/link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    WriteBytes(dir.File("disk.d88"), ThreeFiles(false).Image());
    ASSERT_EQ(::mkdir(dir.File("outside").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(dir.File("out").c_str(), 0777), 0);
    WriteBytes(dir.File("outside/target"), Text("not yours"));
    ASSERT_EQ(::symlink("../outside/target", dir.File(c.link).c_str()), 0);
    const CliResult r = RunCli(c.args, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(ReadBytes(dir.File("outside/target")), Text("not yours"));
    struct stat st {};
    ASSERT_EQ(::lstat(dir.File(c.link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadBytes(dir.File(c.link)), Padded(Program()));
    EXPECT_EQ(FolderNames(dir.File("outside")), std::set<std::string>{"target"});
  }
}

// An output name that no file can take is refused as what it is, not as a file
// that --force would replace.
TEST(CliFiles, AnOutputThatIsNoFileIsNamedAsWhatItIs) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"get", "disk.d88", "HELLO.BAS", "-o", "folder", "--force"}, "folder はフォルダです."},
      {{"get", "disk.d88", "HELLO.BAS", "-o", "/dev/full", "--force"}, "/dev/full は通常のファイルではありません."},
      {{"get", "disk.d88", "HELLO.BAS", "-o", "folder"}, "folder はフォルダです."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[4] + (c.args.size() > 5 ? " --force" : ""));
    TempFolder dir;
    WriteBytes(dir.File("disk.d88"), ThreeFiles(false).Image());
    ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0777), 0);
    const CliResult r = RunCli(c.args, dir.path());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, c.says)) << r.err;
    EXPECT_EQ(FolderNames(dir.File("folder")), std::set<std::string>{});
  }
}

// A signal stops `files` and `get` as it stops `read`, and no output is replaced.
TEST(CliFiles, ASignalStopsFilesAndGetAsItStopsARead) {
  const struct {
    std::vector<std::string> args;
    int signal;
    const char* says;
  } cases[] = {
      {{"get", "disk.d88", "--all", "out", "--force"}, SIGINT, "get stopped by Ctrl-C (disk.d88)"},
      {{"get", "disk.d88", "HELLO.BAS", "-o", "out/HELLO.BAS", "--force"}, SIGTERM, "get stopped by SIGTERM"},
      {{"files", "disk.d88"}, SIGHUP, "files stopped by SIGHUP (disk.d88)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + std::to_string(c.signal));
    TempFolder dir;
    WriteBytes(dir.File("disk.d88"), ThreeFiles(false).Image());
    ASSERT_EQ(::mkdir(dir.File("out").c_str(), 0777), 0);
    WriteBytes(dir.File("out/HELLO.BAS"), Text("mine"));
    const CliResult r = RunCliWithPendingSignal(c.args, dir.path(), c.signal);
    EXPECT_EQ(r.exitCode, 128 + c.signal) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, c.says)) << r.err;
    EXPECT_EQ(FolderNames(dir.File("out")), std::set<std::string>{"HELLO.BAS"});
    EXPECT_EQ(ReadBytes(dir.File("out/HELLO.BAS")), Text("mine"));
  }
}

// The headings of `files` keep a blank between them in English too.
TEST(CliFiles, EnglishHeadingsStayApart) {
  TempFolder dir;
  WriteBytes(dir.File("disk.d88"), ThreeFiles(false).Image());
  const CliResult r = RunCli({"--lang", "en", "files", "disk.d88"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "Clusters Bytes")) << r.out;
}

class CliFilesSim : public SimFixture {};

// The sample disk read through the virtual client carries a program, a text and
// machine code; its deleted entry is not written.
TEST_F(CliFilesSim, SampleDiskReadAndUnpacked) {
  StartSim();
  TempFolder dir;
  CliResult r = RunCli({"read", "sample.d88", "--device", device(), "--yes", "--no-map"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  StopSim();
  r = RunCli({"files", "sample.d88"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.out;
  r = RunCli({"get", "sample.d88", "--all", "files"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FolderNames(dir.File("files")), (std::set<std::string>{"HELLO.BAS", "README.TXT", "BEEP.BIN"}));
  const Bytes beep = ReadBytes(dir.File("files/BEEP.BIN"));
  ASSERT_GE(beep.size(), 4u);
  EXPECT_EQ(Bytes(beep.begin(), beep.begin() + 4), (Bytes{0x00, 0xC0, 0x05, 0xC0}));
  r = RunCli({"get", "sample.d88", "HELLO.BAS", "--text", "-o", "-"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "10 ' RUDAZEZU2 SAMPLE DISK\n"
            "20 PRINT \"HELLO, PC-8801\"\n"
            "30 FOR I=1 TO 10:PRINT I;:NEXT\n"
            "40 IF INKEY$=\"\" THEN 40\n"
            "50 END\n");
  r = RunCli({"get", "sample.d88", "README.TXT", "--text", "-o", "-"}, dir.path());
  EXPECT_TRUE(Has(r.out, "RUDAZEZU2 SAMPLE DISK\nHELLO.BAS")) << r.out;
}

}  // namespace
}  // namespace rz::test
