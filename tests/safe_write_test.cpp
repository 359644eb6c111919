// SPDX-License-Identifier: MIT
// Replacing a file through a temporary file beside it: the target changes only as
// a whole, and every failure leaves it byte for byte as it was, with no temporary
// file left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "image/safe_write.h"
#include "support/d88_builder.h"
#include "support/work_folder.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;
using Mode = SafeFileWriter::Mode;

Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 31);
  return b;
}

void Put(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Names in the folder, so that a temporary file left behind shows up.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs `body` in a child process (for limits and privileges that must not touch
// the test process) and returns its exit status, or -1 when it did not exit.
int InChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// ---------------------------------------------------------------------------

struct OutcomeCase {
  const char* name;
  Mode mode;
  bool targetThere;
  SafeWriteFault fault;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class SafeWriteOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(SafeWriteOutcome, TargetIsNewWhenAcceptedAndUntouchedWhenRefused) {
  const OutcomeCase& c = GetParam();
  test::WorkFolder folder("rz_safe_");
  ASSERT_TRUE(folder.ok());
  const std::string target = folder.path() + "/image.d88";
  const Bytes old = Pattern(3000, 1), fresh = Pattern(5000, 2);
  if (c.targetThere) Put(target, old);

  const SafeWriteResult r = WriteFileSafely(target, fresh, c.mode);
  EXPECT_EQ(r.fault, c.fault);
  if (c.fault == SafeWriteFault::None) {
    EXPECT_EQ(test::ReadWholeFile(target), fresh);
  } else if (c.targetThere) {
    EXPECT_EQ(test::ReadWholeFile(target), old);
  } else {
    EXPECT_FALSE(std::filesystem::exists(target));
  }
  EXPECT_EQ(Entries(folder.path()), c.targetThere || c.fault == SafeWriteFault::None
                                        ? std::vector<std::string>{"image.d88"}
                                        : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeWriteOutcome,
    ::testing::Values(OutcomeCase{"ReplaceExisting", Mode::Replace, true, SafeWriteFault::None},
                      OutcomeCase{"ReplaceMissing", Mode::Replace, false, SafeWriteFault::TargetMissing},
                      OutcomeCase{"CreateNewFile", Mode::CreateNew, false, SafeWriteFault::None},
                      OutcomeCase{"CreateOverExisting", Mode::CreateNew, true, SafeWriteFault::OutputExists},
                      OutcomeCase{"OverwriteExisting", Mode::Overwrite, true, SafeWriteFault::None},
                      OutcomeCase{"OverwriteMissing", Mode::Overwrite, false, SafeWriteFault::None}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SafeWrite, ReplacedFileKeepsItsPermissionBits) {
  test::WorkFolder folder("rz_safe_");
  ASSERT_TRUE(folder.ok());
  const std::string target = folder.path() + "/image.d88";
  Put(target, Pattern(100, 1));
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileSafely(target, Pattern(200, 2), Mode::Replace).ok());
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SafeWrite, SymbolicLinkStaysALinkAndItsDestinationChanges) {
  test::WorkFolder folder("rz_safe_");
  ASSERT_TRUE(folder.ok());
  const std::string real = folder.path() + "/real.d88", link = folder.path() + "/link.d88";
  Put(real, Pattern(100, 1));
  ASSERT_EQ(::symlink("real.d88", link.c_str()), 0);
  ASSERT_TRUE(WriteFileSafely(link, Pattern(300, 2), Mode::Replace).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(test::ReadWholeFile(real), Pattern(300, 2));
}

// A forced output replaces a link by its name and never writes through it: what the
// link points at, even outside the folder, stays byte for byte. A folder, a device
// or a pipe under the output's name is refused as what it is.
TEST(SafeWrite, ForcedOutputReplacesALinkAndRefusesWhatIsNoFile) {
  test::WorkFolder folder("rz_safe_");
  ASSERT_TRUE(folder.ok());
  ASSERT_EQ(::mkdir((folder.path() + "/outside").c_str(), 0777), 0);
  ASSERT_EQ(::mkdir((folder.path() + "/out").c_str(), 0777), 0);
  const std::string outside = folder.path() + "/outside/target", link = folder.path() + "/out/link.d88";
  Put(outside, Pattern(100, 1));
  ASSERT_EQ(::symlink("../outside/target", link.c_str()), 0);
  ASSERT_TRUE(WriteFileSafely(link, Pattern(300, 2), Mode::Overwrite).ok());
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ(test::ReadWholeFile(link), Pattern(300, 2));
  EXPECT_EQ(test::ReadWholeFile(outside), Pattern(100, 1));
  EXPECT_EQ(Entries(folder.path() + "/out"), std::vector<std::string>{"link.d88"});

  const struct {
    const char* path;
    SafeWriteFault fault;
    int error;
  } refused[] = {{"/out", SafeWriteFault::NotAFile, EISDIR}, {"/dev/null", SafeWriteFault::NotAFile, 0}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path);
    const std::string path = c.path[1] == 'o' ? folder.path() + c.path : c.path;
    const SafeWriteResult r = WriteFileSafely(path, Pattern(10, 3), Mode::Overwrite);
    EXPECT_EQ(r.fault, c.fault);
    EXPECT_EQ(r.error, c.error);
  }
}

TEST(SafeWrite, StopOrCancelBeforeTheRenameLeavesTheTargetAndNoTemporaryFile) {
  test::WorkFolder folder("rz_safe_");
  ASSERT_TRUE(folder.ok());
  const std::string target = folder.path() + "/image.d88";
  const Bytes old = Pattern(1000, 1);
  Put(target, old);

  std::atomic<bool> stop{false};
  {
    SafeFileWriter w(target, Mode::Replace, &stop);
    ASSERT_TRUE(w.Open().ok());
    ASSERT_TRUE(w.Write(Pattern(70000, 2).data(), 70000).ok());
    const std::string temp = w.TempPath();
    EXPECT_FALSE(temp.empty());
    EXPECT_TRUE(std::filesystem::exists(temp));
    stop = true;
    EXPECT_EQ(w.Write(Pattern(10, 3).data(), 10).fault, SafeWriteFault::Stopped);
    // Gone at once, not only when the writer goes: a stopping program may not get that far.
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_TRUE(w.TempPath().empty());
    EXPECT_EQ(w.Commit().fault, SafeWriteFault::NotOpen);
  }
  EXPECT_EQ(test::ReadWholeFile(target), old);
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"image.d88"});

  stop = false;
  {
    SafeFileWriter w(target, Mode::Replace, &stop);
    ASSERT_TRUE(w.Open().ok());
    ASSERT_TRUE(w.Write(Pattern(500, 4).data(), 500).ok());
    const std::string temp = w.TempPath();
    stop = true;  // raised after the last write: the rename must still not happen
    EXPECT_EQ(w.Commit().fault, SafeWriteFault::Stopped);
    EXPECT_FALSE(std::filesystem::exists(temp));
  }
  EXPECT_EQ(test::ReadWholeFile(target), old);
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"image.d88"});

  {
    SafeFileWriter w(target, Mode::Replace);
    ASSERT_TRUE(w.Open().ok());
    ASSERT_TRUE(w.Write(Pattern(500, 4).data(), 500).ok());
    const std::string temp = w.TempPath();
    w.Cancel();
    EXPECT_FALSE(std::filesystem::exists(temp));
  }
  EXPECT_EQ(test::ReadWholeFile(target), old);
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"image.d88"});
}

TEST(SafeWrite, NewOutputMadeByAnotherMeanwhileIsNotOverwritten) {
  test::WorkFolder folder("rz_safe_");
  ASSERT_TRUE(folder.ok());
  const std::string target = folder.path() + "/out.d88";
  SafeFileWriter w(target, Mode::CreateNew);
  ASSERT_TRUE(w.Open().ok());
  ASSERT_TRUE(w.Write(Pattern(100, 1).data(), 100).ok());
  Put(target, Pattern(50, 9));  // someone else takes the name before the rename
  EXPECT_EQ(w.Commit().fault, SafeWriteFault::OutputExists);
  EXPECT_EQ(test::ReadWholeFile(target), Pattern(50, 9));
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"out.d88"});
}

// Failures of the file system itself, injected in a child process: the child
// reports the write's fault, the parent checks the folder afterwards.
struct InjectedCase {
  const char* name;
  std::function<void(const std::string& folder)> prepare;  // in the parent
  std::function<bool()> limit;                              // in the child, before writing
  SafeWriteFault fault;
};

constexpr size_t kOldSize = 20000;
constexpr size_t kNewSize = 60000;

std::vector<InjectedCase> InjectedCases() {
  return {
      // Like a full disk: the file size limit stops the write part way.
      {"WriteStopsPartWay", [](const std::string&) {},
       [] {
         ::signal(SIGXFSZ, SIG_IGN);
         const rlimit lim{kNewSize / 2, kNewSize / 2};
         return ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
       },
       SafeWriteFault::WriteFailed},
      // A folder that cannot be written; root is made an ordinary user for it.
      {"ReadOnlyFolder",
       [](const std::string& folder) {
         ::chmod(folder.c_str(), 0555);
         ::chmod((folder + "/image.d88").c_str(), 0666);
         ::chmod(std::filesystem::path(folder).parent_path().c_str(), 0755);
       },
       [] { return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0); },
       SafeWriteFault::CannotCreate},
  };
}

void PrintTo(const InjectedCase& c, std::ostream* os) { *os << c.name; }

class SafeWriteInjected : public ::testing::TestWithParam<InjectedCase> {};

TEST_P(SafeWriteInjected, FailureLeavesTheTargetByteIdenticalAndNoTemporaryFile) {
  const InjectedCase& c = GetParam();
  test::WorkFolder work("rz_safe_");
  ASSERT_TRUE(work.ok());
  const std::string folder = work.path() + "/images";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::string target = folder + "/image.d88";
  const Bytes old = Pattern(kOldSize, 1);
  Put(target, old);
  c.prepare(folder);

  const int status = InChild([&] {
    if (!c.limit()) return 100;
    return static_cast<int>(WriteFileSafely(target, Pattern(kNewSize, 2), Mode::Replace).fault);
  });
  ::chmod(folder.c_str(), 0755);
  ASSERT_NE(status, 100) << "the failure could not be set up";
  EXPECT_EQ(status, static_cast<int>(c.fault));
  EXPECT_EQ(test::ReadWholeFile(target), old);
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"image.d88"});
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeWriteInjected, ::testing::ValuesIn(InjectedCases()),
                         [](const auto& p) { return std::string(p.param.name); });

// A really full file system: a small tmpfs mounted in a mount namespace of the
// child's own, so that nothing outlives the test. Needs the right to mount.
TEST(SafeWrite, FullFileSystemLeavesTheTargetByteIdentical) {
  test::WorkFolder work("rz_safe_");
  ASSERT_TRUE(work.ok());
  const std::string folder = work.path() + "/small";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  // Exit codes: 0 all as expected, 77 no right to mount, others name the check that failed.
  const int status = InChild([&] {
    if (::unshare(CLONE_NEWNS) != 0) return 77;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) return 77;
    const std::string target = folder + "/image.d88";
    const Bytes old = Pattern(40000, 1);
    Put(target, old);
    if (test::ReadWholeFile(target) != old) return 1;
    const SafeWriteResult r = WriteFileSafely(target, Pattern(40000, 2), Mode::Replace);
    if (r.fault != SafeWriteFault::WriteFailed || r.error != ENOSPC) return 2;
    if (test::ReadWholeFile(target) != old) return 3;
    if (Entries(folder) != std::vector<std::string>{"image.d88"}) return 4;
    return 0;
  });
  if (status == 77) GTEST_SKIP() << "no right to mount a small tmpfs here";
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace rz
