// SPDX-License-Identifier: MIT
// The disk toolbox on small D88 files: what each operation makes of a three-disk
// file, and that every refusal and every failure leaves the files as they were.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "image/d88_toolbox.h"
#include "image/d88_toolbox_files.h"
#include "image/file_io.h"
#include "jobs/file_texts.h"
#include "support/d88_builder.h"
#include "support/work_folder.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;

// The track number is the first argument to PatternTrack, and tracks run from 0 to tracks - 1. The
// three disks below differ in name, track count and media byte, so a test that compares whole
// files can tell which disk ended up where.
Bytes Disk(const std::string& name, int tracks, uint8_t protect, uint8_t media) {
  test::BuiltDisk d;
  d.nameSjis = name;
  d.writeProtect = protect;
  d.media = media;
  for (int t = 0; t < tracks; ++t) d.tracks.push_back(test::PatternTrack(t, 2, 1));
  return test::BuildD88Disk(d);
}

// Built on the first call and then shared, so the case tables can use it whatever the order of
// static initialisation. Callers that want to alter it copy it first, as the reference is const.
const Bytes& D1() {
  static const Bytes d = Disk("ONE", 2, 0x00, 0x00);
  return d;
}
const Bytes& D2() {
  // The only one of the three that starts write-protected, which gives the cases a disk to
  // unprotect and one where setting protection again must change nothing.
  static const Bytes d = Disk("TWO", 3, 0x10, 0x10);
  return d;
}
const Bytes& D3() {
  static const Bytes d = Disk("THREE", 1, 0x00, 0x20);
  return d;
}

Bytes Join(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Disk numbers in the tests count from 1. Disk 1 starts at offset 0, disk 2 at D1().size(), and
// disk 3 at D1().size() + D2().size().
Bytes ThreeDisks() { return Join({D1(), D2(), D3()}); }

// A reception that did not end: a disk whose size field holds the marker.
Bytes Unfinished() {
  Bytes d = D3();
  // Only the size field changes; the buffer keeps the full length of D3, so the bytes behind the
  // marker are still there to be kept or left out.
  PutLe32(d.data() + kDiskSizeOffset, kUnfinishedDiskMarker);
  return d;
}

// Takes its input by value, so the caller's bytes stay as they are. It overwrites and never grows
// the buffer: at + with.size() must not pass the end.
Bytes Patched(Bytes bytes, size_t at, const Bytes& with) {
  std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

// The 16 name bytes as a rename stores them: the name, then NUL bytes.
Bytes NameField(const std::string& sjis) {
  // The name may have at most 16 bytes, since the copy has no bound of its own. "NEW" gives 3
  // bytes and 13 NULs; a name of 16 bytes leaves no NUL at all.
  Bytes field(16, 0);
  std::copy(sjis.begin(), sjis.end(), field.begin());
  return field;
}

// The assertions need a void function, and a failing one returns from Put alone. The calling test
// is marked as failed but runs on.
void Put(const std::string& path, const Bytes& bytes) {
  FileIO f(path, FileIO::CreateAlways);
  ASSERT_TRUE(f.IsOpen()) << path;
  ASSERT_EQ(f.Write(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // A directory iterator gives no fixed order, so the names are sorted to make the lists
  // comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------------------
// Changes in place: what the file holds afterwards.

struct EditCase {
  // Also becomes the last part of the test's name, so it must be unique in its table and hold only
  // characters that gtest allows there.
  const char* name;
  Bytes input;
  // Handed to EditD88File, which calls it with the contents of the file at the test's path.
  std::function<ToolboxError(D88Contents&)> edit;
  // The whole file after the edit, not just the changed disk, so a stray change anywhere else
  // fails the case.
  Bytes expected;
};

// gtest finds this by argument-dependent lookup and prints the case name in place of a dump of the
// struct. It has to stay in the namespace of the type.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

std::vector<EditCase> EditCases() {
  const size_t s1 = D1().size(), s2 = D2().size();
  Bytes byte16 = D3();
  byte16[16] = 'X';  // a name that fills its 16 bytes ends here; a rename leaves it
  // Expected files are built from the input plus a patch at an absolute offset: offset 26 is the
  // protect byte of disk 1 because that disk starts at 0, while disk 2 needs s1 added. In the
  // boundary case 15 ASCII bytes and a two-byte character would take 17 bytes, so the whole
  // character goes and the 16th byte is NUL. The last two cases show that an unfinished disk is
  // carried over byte for byte, even when no complete disk is left before it.
  return {
      {"DeleteFirst", ThreeDisks(), [](D88Contents& c) { return DeleteDisk(c, 1); }, Join({D2(), D3()})},
      {"DeleteMiddle", ThreeDisks(), [](D88Contents& c) { return DeleteDisk(c, 2); }, Join({D1(), D3()})},
      {"DeleteLast", ThreeDisks(), [](D88Contents& c) { return DeleteDisk(c, 3); }, Join({D1(), D2()})},
      {"DeleteTheOnlyDisk", D2(), [](D88Contents& c) { return DeleteDisk(c, 1); }, Bytes{}},
      {"ProtectFirst", ThreeDisks(), [](D88Contents& c) { return SetWriteProtect(c, 1, true); },
       Patched(ThreeDisks(), 26, {0x10})},
      {"UnprotectSecond", ThreeDisks(), [](D88Contents& c) { return SetWriteProtect(c, 2, false); },
       Patched(ThreeDisks(), s1 + kDiskProtectOffset, {0x00})},
      {"ProtectProtectedChangesNothing", ThreeDisks(), [](D88Contents& c) { return SetWriteProtect(c, 2, true); },
       ThreeDisks()},
      {"RenameAscii", ThreeDisks(), [](D88Contents& c) { return RenameDisk(c, 3, "NEW"); },
       Patched(ThreeDisks(), s1 + s2, NameField("NEW"))},
      {"RenameKanji", ThreeDisks(), [](D88Contents& c) { return RenameDisk(c, 1, "ゲーム"); },
       Patched(ThreeDisks(), 0, NameField("\x83\x51\x81\x5B\x83\x80"))},
      // 15 ASCII bytes and a double-byte character: the character does not fit.
      {"RenameCutsOnACharacterBoundary", ThreeDisks(),
       [](D88Contents& c) { return RenameDisk(c, 2, "ABCDEFGHIJKLMNO漢"); },
       Patched(ThreeDisks(), s1, NameField("ABCDEFGHIJKLMNO"))},
      {"RenameOfSixteenBytesLeavesByte16", byte16, [](D88Contents& c) { return RenameDisk(c, 1, "0123456789ABCDEF"); },
       Patched(byte16, 0, NameField("0123456789ABCDEF"))},
      {"RenameToNothingClearsTheName", ThreeDisks(), [](D88Contents& c) { return RenameDisk(c, 3, ""); },
       Patched(ThreeDisks(), s1 + s2, NameField(""))},
      {"UnfinishedDiskAfterTheChainIsKept", Join({D1(), D2(), Unfinished()}),
       [](D88Contents& c) { return SetWriteProtect(c, 1, true); },
       Patched(Join({D1(), D2(), Unfinished()}), 26, {0x10})},
      {"DeleteBeforeAnUnfinishedDisk", Join({D1(), Unfinished()}), [](D88Contents& c) { return DeleteDisk(c, 1); },
       Unfinished()},
  };
}

class ToolboxEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(ToolboxEdit, FileHoldsTheChangedDisks) {
  const EditCase& c = GetParam();
  test::WorkFolder folder("rz_tool_");
  ASSERT_TRUE(folder.ok());
  const std::string path = folder.path() + "/GAME.D88";
  Put(path, c.input);
  const ToolboxError e = EditD88File(path, c.edit);
  // Stops here on an error, since the comparisons below mean something only after a successful
  // edit.
  ASSERT_TRUE(e.ok()) << ToolboxErrorText(e);
  EXPECT_EQ(test::ReadWholeFile(path), c.expected);
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"GAME.D88"}) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolboxEdit, ::testing::ValuesIn(EditCases()),
                         [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Refusals: a clear fault, the input unchanged, nothing written.

struct RefusalCase {
  const char* name;
  Bytes input;
  // Receives both paths so that one table can cover edits, extracts, splits and merges; operations
  // that need no output path ignore the second.
  std::function<ToolboxError(const std::string& in, const std::string& out)> run;
  ToolboxFault fault;
  // The disk number the error must carry. It is 0 for faults that concern the file as a whole, and
  // also where disk 0 itself was asked for. For a broken chain it is the last good disk before the
  // break.
  int disk;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// Has the signature of RefusalCase::run, so the table can name it directly. Disk 1 of the
// three-disk file starts unprotected, so an edit that slipped through would alter the file and be
// noticed.
ToolboxError Protect1(const std::string& in, const std::string&) {
  return EditD88File(in, [](D88Contents& c) { return SetWriteProtect(c, 1, true); });
}

Bytes WithSecondSize(uint32_t size) {
  Bytes b = ThreeDisks();
  // Disk 2 starts right after disk 1, so its size field lies at D1().size() + kDiskSizeOffset. The
  // rest of the file stays intact, and disk 1 is still a good disk.
  PutLe32(b.data() + D1().size() + kDiskSizeOffset, size);
  return b;
}

std::vector<RefusalCase> RefusalCases() {
  const OutputOptions plain;
  const std::string text = "This is a text file, not a disk image. It says nothing of tracks.\n";
  Bytes textFile;
  // Twenty copies of 66 bytes make 1320 bytes, more than a D88 header takes, so the refusal can't
  // rest on the file being too short.
  for (int i = 0; i < 20; ++i) textFile.insert(textFile.end(), text.begin(), text.end());
  Bytes fragment = ThreeDisks();
  // Ten bytes can't hold another header, so the chain ends in something that is no disk, after
  // disk 3.
  fragment.insert(fragment.end(), 10, 0xE5);
  Bytes truncated = ThreeDisks();
  // The size field of disk 3 now claims one byte more than the file has.
  truncated.resize(truncated.size() - 1);
  Bytes tiny(32, 0);  // a "disk" of 32 bytes: the chain holds, the header does not fit
  PutLe32(tiny.data() + kDiskSizeOffset, 32);
  auto rename = [](const std::string& name) {
    // Both lambdas capture the name by value, because the argument of rename is gone by the time
    // the test runs the case.
    return [name](const std::string& in, const std::string&) {
      return EditD88File(in, [name](D88Contents& c) { return RenameDisk(c, 1, name); });
    };
  };
  // An empty file counts as a D88 file with no disks, so asking for disk 1 is out of range, not
  // NotD88. A size of kLargestDiskSize + 1 is the first one over the limit. Extracting disk 1 from
  // a damaged chain is refused although that disk is whole. The two SameFile cases pass
  // OutputOptions{true}, so the refusal can't come from the output merely existing.
  return {
      {"NotD88", textFile, Protect1, ToolboxFault::NotD88, 0},
      {"EmptyFileHasNoDisk", Bytes{}, Protect1, ToolboxFault::DiskOutOfRange, 1},
      {"ZeroSizeAfterDisk1", WithSecondSize(0), Protect1, ToolboxFault::DamagedChain, 1},
      {"HugeSizeAfterDisk1", WithSecondSize(kLargestDiskSize + 1), Protect1, ToolboxFault::DamagedChain, 1},
      {"BytesAfterTheLastDisk", fragment, Protect1, ToolboxFault::DamagedChain, 3},
      {"LastDiskCutShort", truncated, Protect1, ToolboxFault::TruncatedDisk, 3},
      {"DiskSmallerThanAHeader", Join({D1(), tiny}),
       [](const std::string& in, const std::string&) {
         // Edits disk 2, the 32-byte one; disk 1 in front of it is intact.
         return EditD88File(in, [](D88Contents& c) { return SetWriteProtect(c, 2, true); });
       },
       ToolboxFault::DamagedDisk, 2},
      {"DiskZero", ThreeDisks(),
       [](const std::string& in, const std::string&) {
         return EditD88File(in, [](D88Contents& c) { return DeleteDisk(c, 0); });
       },
       ToolboxFault::DiskOutOfRange, 0},
      {"DiskPastTheLast", ThreeDisks(),
       [](const std::string& in, const std::string&) {
         return EditD88File(in, [](D88Contents& c) { return SetWriteProtect(c, 4, false); });
       },
       ToolboxFault::DiskOutOfRange, 4},
      {"NameWithHangul", ThreeDisks(), rename("한글"), ToolboxFault::NameNotEncodable, 1},
      {"NameNotUtf8", ThreeDisks(), rename("AB\xFF"), ToolboxFault::NameNotEncodable, 1},
      {"ExtractPastTheLast", ThreeDisks(),
       [plain](const std::string& in, const std::string& out) { return ExtractD88File(in, 4, out, plain); },
       ToolboxFault::DiskOutOfRange, 4},
      {"ExtractFromDamagedChain", WithSecondSize(0),
       [plain](const std::string& in, const std::string& out) { return ExtractD88File(in, 1, out, plain); },
       ToolboxFault::DamagedChain, 1},
      {"ExtractOverItsInput", ThreeDisks(),
       [](const std::string& in, const std::string&) { return ExtractD88File(in, 1, in, OutputOptions{true}); },
       ToolboxFault::SameFile, 0},
      {"SplitDamagedChain", WithSecondSize(0),
       [plain](const std::string& in, const std::string&) { return SplitD88File(in, plain, nullptr); },
       ToolboxFault::DamagedChain, 1},
      {"MergeWithADamagedInput", WithSecondSize(0),
       [plain](const std::string& in, const std::string& out) {
         return MergeD88Files({in, in}, out, plain);
       },
       ToolboxFault::DamagedChain, 1},
      {"MergeIntoOneOfItsInputs", ThreeDisks(),
       [](const std::string& in, const std::string&) { return MergeD88Files({in, in}, in, OutputOptions{true}); },
       ToolboxFault::SameFile, 0},
  };
}

class ToolboxRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ToolboxRefusal, InputUnchangedAndNothingWritten) {
  const RefusalCase& c = GetParam();
  test::WorkFolder folder("rz_tool_");
  ASSERT_TRUE(folder.ok());
  const std::string in = folder.path() + "/GAME.D88", out = folder.path() + "/OUT.D88";
  // Only the input is created. OUT.D88 doesn't exist beforehand, so the folder listing at the end
  // shows whether an operation wrote it.
  Put(in, c.input);
  const ToolboxError e = c.run(in, out);
  EXPECT_EQ(e.fault, c.fault) << ToolboxErrorText(e);
  EXPECT_EQ(e.disk, c.disk);
  EXPECT_FALSE(ToolboxErrorText(e).empty());
  EXPECT_EQ(test::ReadWholeFile(in), c.input);
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"GAME.D88"});
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolboxRefusal, ::testing::ValuesIn(RefusalCases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Toolbox, FileHeldByAJobIsNotChanged) {
  test::WorkFolder folder("rz_tool_");
  ASSERT_TRUE(folder.ok());
  const std::string path = folder.path() + "/GAME.D88";
  Put(path, ThreeDisks());
  // Tries a holder opened with no flags and one opened read-only; either must keep the edit out.
  // The holder's scope ends with each pass, so the file is free again for the next one and for the
  // final read.
  for (int flags : {0, FileIO::ReadOnly}) {
    FileIO holder(path, flags);
    ASSERT_TRUE(holder.IsOpen());
    const ToolboxError e = Protect1(path, "");
    EXPECT_EQ(e.fault, ToolboxFault::CannotOpen) << "held with flags " << flags;
  }
  EXPECT_EQ(test::ReadWholeFile(path), ThreeDisks());
}

// ---------------------------------------------------------------------------
// New files: extract, split, merge.

TEST(Toolbox, ExtractWritesOneDiskAndRefusesAnOutputThatExistsUnlessForced) {
  test::WorkFolder folder("rz_tool_");
  ASSERT_TRUE(folder.ok());
  const std::string in = folder.path() + "/GAME.D88", out = folder.path() + "/OUT.D88";
  Put(in, ThreeDisks());
  ASSERT_TRUE(ExtractD88File(in, 2, out, {}).ok());
  EXPECT_EQ(test::ReadWholeFile(out), D2());

  // Asks for disk 3 while the output holds disk 2, so an overwrite would show in the content. The
  // fault is reported on two levels: WriteFailed from the toolbox, with the precise reason in its
  // write member.
  const ToolboxError again = ExtractD88File(in, 3, out, {});
  EXPECT_EQ(again.fault, ToolboxFault::WriteFailed);
  EXPECT_EQ(again.write.fault, SafeWriteFault::OutputExists);
  EXPECT_EQ(test::ReadWholeFile(out), D2());

  ASSERT_TRUE(ExtractD88File(in, 3, out, OutputOptions{true}).ok());
  EXPECT_EQ(test::ReadWholeFile(out), D3());
  EXPECT_EQ(test::ReadWholeFile(in), ThreeDisks());
}

TEST(Toolbox, SplitWritesEveryDiskAloneOrNoneWhenAPartExists) {
  test::WorkFolder folder("rz_tool_");
  ASSERT_TRUE(folder.ok());
  const std::string in = folder.path() + "/GAME.D88";
  Put(in, Join({D1(), D2(), D3(), Unfinished()}));
  // The clash is with the second part, not the first. A split that wrote parts one by one without
  // checking ahead would leave GAME-01.D88 behind, and the listing below would show it.
  Put(folder.path() + "/GAME-02.D88", {1, 2, 3});

  EXPECT_EQ(SplitD88File(in, {}, nullptr).write.fault, SafeWriteFault::OutputExists);
  // GAME-02.D88 sorts first because '-' comes before '.' in ASCII.
  EXPECT_EQ(Entries(folder.path()), (std::vector<std::string>{"GAME-02.D88", "GAME.D88"}));
  EXPECT_EQ(test::ReadWholeFile(folder.path() + "/GAME-02.D88"), (Bytes{1, 2, 3}));

  SplitOutcome outcome;
  ASSERT_TRUE(SplitD88File(in, OutputOptions{true}, &outcome).ok());
  const std::vector<std::string>& written = outcome.written;
  // Four pieces went in and three parts come out: the unfinished disk gets no file of its own,
  // though it stays in the input.
  EXPECT_EQ(written, (std::vector<std::string>{folder.path() + "/GAME-01.D88", folder.path() + "/GAME-02.D88",
                                               folder.path() + "/GAME-03.D88"}));
  EXPECT_EQ(test::ReadWholeFile(written[0]), D1());
  EXPECT_EQ(test::ReadWholeFile(written[1]), D2());
  EXPECT_EQ(test::ReadWholeFile(written[2]), D3());
  EXPECT_EQ(test::ReadWholeFile(in), Join({D1(), D2(), D3(), Unfinished()}));
}

TEST(Toolbox, MergeTakesTheCompleteDisksOfEveryInputInOrder) {
  test::WorkFolder folder("rz_tool_");
  ASSERT_TRUE(folder.ok());
  const std::string a = folder.path() + "/A.D88", b = folder.path() + "/B.D88", out = folder.path() + "/AB.D88";
  Put(a, Join({D3(), D1()}));
  Put(b, Join({D2(), Unfinished()}));
  // Input A is listed twice and contributes its disks both times, so the result has 2 + 1 + 2 = 5
  // disks in list order. The unfinished disk at the end of B is left out and doesn't stop the
  // merge.
  ASSERT_TRUE(MergeD88Files({a, b, a}, out, {}).ok());
  EXPECT_EQ(test::ReadWholeFile(out), Join({D3(), D1(), D2(), D3(), D1()}));
  EXPECT_EQ(test::ReadWholeFile(b), Join({D2(), Unfinished()}));
}

TEST(Toolbox, SplitPartNames) {
  struct Case {
    std::string path;
    int number;
    std::string name;
  };
  // Numbers are padded to two digits and grow when needed, as 100 shows. An existing extension
  // keeps its case, and .D88 is added where there is none. A dot in a folder name or at the start
  // of the file name doesn't begin an extension.
  const Case cases[] = {
      {"GAME.D88", 1, "GAME-01.D88"},     {"dir/game.d88", 12, "dir/game-12.d88"},
      {"a.b/GAME", 3, "a.b/GAME-03.D88"}, {"x.y.d88", 100, "x.y-100.d88"},
      {".hidden", 2, ".hidden-02.D88"},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitPartName(c.path, c.number), c.name) << c.path;
}

// A write that fails part way (the file size limit stands in for a full disk):
// the file being changed stays byte for byte as it was.
TEST(Toolbox, FailedWriteLeavesTheFileByteIdentical) {
  test::WorkFolder folder("rz_tool_");
  ASSERT_TRUE(folder.ok());
  const std::string path = folder.path() + "/GAME.D88";
  Put(path, ThreeDisks());
  // The size limit applies to a whole process and, once its hard value is lowered, an unprivileged
  // process can't raise it again. A child takes the limit so that the other tests keep running
  // without it.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Three disks take more than 1000 bytes, since their headers alone exceed that, so the write
    // starts and then hits the limit. With SIGXFSZ ignored, the write call returns an error
    // instead of the signal killing the child.
    const rlimit lim{1000, 1000};
    // Exit code 100 separates a failed setup from a wrong result, which gives 1. _exit ends the
    // child without running destructors or going on with the gtest run it inherited.
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(100);
    const ToolboxError e = EditD88File(path, [](D88Contents& c) { return RenameDisk(c, 3, "NEW"); });
    ::_exit(e.fault == ToolboxFault::WriteFailed && e.write.fault == SafeWriteFault::WriteFailed ? 0 : 1);
  }
  // The start value matters if fork fails: waitpid then also returns -1, equal to pid, but on
  // Linux a status of -1 doesn't count as a normal exit, so the WIFEXITED check fails the test.
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Read in the parent, which has no size limit, after the child has ended.
  EXPECT_EQ(test::ReadWholeFile(path), ThreeDisks());
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"GAME.D88"});
}

}  // namespace
}  // namespace rz
