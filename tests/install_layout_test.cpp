// SPDX-License-Identifier: MIT
// What `cmake --install` puts where: the three programs and nothing else in bin/,
// the desktop entry and the icon it names, the manual pages compressed and carrying
// the program's version. Installs this build folder into a temporary prefix.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "jobs/uploads.h"
#include "rz_version.h"
#include "support/cli_process.h"

namespace rz::test {
namespace {

// The build folder is where the command line program was built.
std::string BuildFolder() {
  std::string cli = RZ_CLI_PATH;
  return cli.substr(0, cli.rfind('/'));
}

bool Exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    ::closedir(d);
  }
  return names;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a shell command and returns its standard output.
std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

class InstallLayout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    prefix_ = folder_->path() + "/usr";
    const std::string cmd = "cmake --install '" + BuildFolder() + "' --prefix '" + prefix_ +
                            "' >'" + folder_->File("install.log") + "' 2>&1";
    installStatus_ = std::system(cmd.c_str());
    windowBuilt_ = Exists(BuildFolder() + "/ui/rudazezu2");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(installStatus_, 0) << ReadText(folder_->File("install.log"));
  }

  static inline TempFolder* folder_ = nullptr;
  static inline std::string prefix_;
  static inline int installStatus_ = -1;
  static inline bool windowBuilt_ = false;
};

TEST_F(InstallLayout, BinHoldsTheProgramsAndNothingElse) {
  std::set<std::string> expected = {"rudazezu2-cli", "rudazezu2-sim"};
  if (windowBuilt_) expected.insert("rudazezu2");
  // Tests, benchmarks and the GUI stall measurement must not leak into bin/.
  EXPECT_EQ(Entries(prefix_ + "/bin"), expected);
  for (const auto& name : expected) {
    EXPECT_TRUE(IsExecutableFile(prefix_ + "/bin/" + name)) << name;
  }
}

TEST_F(InstallLayout, DesktopEntryStartsTheWindowWithOurIcon) {
  if (!windowBuilt_) GTEST_SKIP() << "the window is not built";
  const std::string entry = ReadText(prefix_ + "/share/applications/rudazezu2.desktop");
  ASSERT_FALSE(entry.empty());
  const char* const lines[] = {
      "[Desktop Entry]\n", "\nType=Application\n", "\nExec=rudazezu2\n",
      "\nIcon=rudazezu2\n", "\nTerminal=false\n", "\nName=RUDAZEZU2\n",
      "\nName[ja]=",        "\nGenericName=",      "\nGenericName[ja]=",
      "\nComment=",         "\nComment[ja]=",
  };
  for (const char* line : lines) EXPECT_NE(entry.find(line), std::string::npos) << line;
  // Icon=rudazezu2 is looked up in the icon theme under this name.
  const std::string icon = ReadText(prefix_ + "/share/icons/hicolor/scalable/apps/rudazezu2.svg");
  EXPECT_NE(icon.find("<svg"), std::string::npos);
  EXPECT_NE(icon.find("</svg>"), std::string::npos);
}

// The first line of a manual page that is not a comment (a licence line may come first).
std::string TitleLine(const std::string& page) {
  size_t at = 0;
  while (page.compare(at, 3, ".\\\"") == 0 && page.find('\n', at) != std::string::npos) {
    at = page.find('\n', at) + 1;
  }
  return page.substr(at, page.find('\n', at) - at);
}

TEST_F(InstallLayout, ManualPagesAreCompressedAndCarryTheVersion) {
  const struct {
    const char* file;
    const char* title;
    const char* program;
    bool windowOnly;
  } pages[] = {
      {"rudazezu2-cli.1.gz", ".TH RUDAZEZU2-CLI 1 ", "rudazezu2-cli", false},
      {"rudazezu2-sim.1.gz", ".TH RUDAZEZU2-SIM 1 ", "rudazezu2-sim", false},
      {"rudazezu2.1.gz", ".TH RUDAZEZU2 1 ", "rudazezu2", true},
  };
  for (const auto& p : pages) {
    if (p.windowOnly && !windowBuilt_) continue;
    const std::string path = prefix_ + "/share/man/man1/" + p.file;
    ASSERT_TRUE(Exists(path)) << path;
    const std::string head = TitleLine(Capture("gzip -dc '" + path + "'"));
    EXPECT_EQ(head.rfind(p.title, 0), 0u) << head;
    // A version bump that forgets the manual pages shows here.
    EXPECT_NE(head.find(std::string("\"") + p.program + " " + RZ_VERSION + "\""), std::string::npos)
        << head;
  }
}

TEST_F(InstallLayout, DesktopConventionsAreWhereTheSystemLooks) {
  const struct {
    const char* path;
    const char* holds;
    bool windowOnly;
  } files[] = {
      // udev reads <prefix>/lib/udev/rules.d, never a multiarch library folder.
      {"/lib/udev/rules.d/60-rudazezu2-ftdi-latency.rules", "ATTR{latency_timer}=\"1\"", false},
      {"/share/bash-completion/completions/rudazezu2-cli", "complete -F _rudazezu2_cli rudazezu2-cli", false},
      {"/share/metainfo/example.rudazezu2.rudazezu2.metainfo.xml", "<launchable type=\"desktop-id\">rudazezu2.desktop<",
       true},
  };
  for (const auto& f : files) {
    if (f.windowOnly && !windowBuilt_) continue;
    EXPECT_NE(ReadText(prefix_ + f.path).find(f.holds), std::string::npos) << f.path;
  }
  const std::string page = TitleLine(Capture("gzip -dc '" + prefix_ + "/share/man/ja/man1/rudazezu2-cli.1.gz'"));
  EXPECT_EQ(page.rfind(std::string(".TH RUDAZEZU2-CLI 1 \"2026\" \"rudazezu2-cli ") + RZ_VERSION + "\"", 0), 0u)
      << page;
}

// Debian's place for the licence and the history: the machine-readable copyright file
// naming the MIT licence, and the changelog whose newest entry is this version.
TEST_F(InstallLayout, CopyrightAndChangelogAreInTheDocumentFolder) {
  const std::string doc = prefix_ + "/share/doc/rudazezu2/";
  const std::string copyright = ReadText(doc + "copyright");
  // The format's URI as the machine's own packages give it (the repository names no host).
  const std::string format = Capture(
      "grep -h '^Format: ' /usr/share/doc/*/copyright | sed 's/[[:space:]]*$//' | grep '/copyright-format/1.0/$'"
      " | sort | uniq -c | sort -rn | awk 'NR == 1 { print $2, $3 }'");
  ASSERT_EQ(format.rfind("Format: http", 0), 0u) << format;
  EXPECT_EQ(copyright.rfind(format, 0), 0u) << copyright.substr(0, 200);
  EXPECT_NE(copyright.find("\nFiles: *\n"), std::string::npos);
  EXPECT_NE(copyright.find("\nLicense: MIT\n Permission is hereby granted"), std::string::npos);
  const std::string changelog = Capture("gzip -dc '" + doc + "changelog.gz'");
  EXPECT_EQ(changelog.rfind(std::string("rudazezu2 (") + RZ_VERSION + ") ", 0), 0u)
      << changelog.substr(0, changelog.find('\n'));
  EXPECT_NE(Capture("gzip -dc '" + doc + "README.md.gz'").find("# RUDAZEZU2\n"), std::string::npos);
}

// Our PC-8801 client goes into the data folder, where the uploads of the installed
// programs look for it (relative to their own folder).
TEST_F(InstallLayout, ClientProgramIsWhereTheUploadsLook) {
  const std::string installed = rz::InstalledDataFolder(prefix_ + "/bin") + "/pelko2.bas";
  EXPECT_EQ(installed, prefix_ + "/share/rudazezu2/pelko2.bas");
  ASSERT_TRUE(Exists(installed)) << installed;
  EXPECT_EQ(ReadText(installed), ReadText(BuildFolder() + "/pelko2.bas"));
  EXPECT_EQ(Entries(prefix_ + "/share/rudazezu2"), std::set<std::string>{"pelko2.bas"});
}

// The English catalogue goes where gettext looks below the prefix, and the installed
// program finds it there (beside itself: ../share/locale).
TEST_F(InstallLayout, EnglishCatalogueIsInstalledUnderTheLocaleFolder) {
  const std::string mo = prefix_ + "/share/locale/en/LC_MESSAGES/rudazezu2.mo";
  ASSERT_TRUE(Exists(mo)) << mo;
  EXPECT_EQ(ReadText(mo), ReadText(BuildFolder() + "/locale/en/LC_MESSAGES/rudazezu2.mo"));
  const std::string out = Capture("'" + prefix_ + "/bin/rudazezu2-cli' --lang en check '" + folder_->File("none.d88") +
                                  "' 2>&1");
  EXPECT_NE(out.find("Cannot open"), std::string::npos) << out;
}

}  // namespace
}  // namespace rz::test
