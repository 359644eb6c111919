// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/file_io.h"

namespace rz {
namespace {

// Checks FileIO against real files, with a fresh temporary folder for each test. The fixture makes
// the folder before a test and removes it with its contents afterwards. A test puts bytes on disk
// through plain streams, drives one or more FileIO objects over the same path, closes them where
// the bytes matter, and reads the result back through a plain stream, so FileIO is not its own
// witness. Tests of sharing depend on how long each object lives, because an open object keeps its
// hold on the file.
class FileIOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X in place, so this must be a writable array, and dir_ can be set
    // only after the call.
    char pattern[] = "/tmp/rz_fileio_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }
  // The stream is a temporary that dies at the end of the statement, so the bytes are flushed and
  // the file closed before a FileIO opens it. An existing file is replaced.
  void MakeFile(const std::string& name, const std::string& content) const {
    std::ofstream(PathOf(name), std::ios::binary) << content;
  }
  std::string Contents(const std::string& name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool Exists(const std::string& name) const { return access(PathOf(name).c_str(), F_OK) == 0; }

  std::string dir_;
};

struct OpenCase {
  const char* what;
  int flags;
  bool fileExists;
  bool opens;
  int lastError;         // after a failed open
  // An empty string and nullptr differ: "" demands a file of length zero, nullptr demands that the
  // failed open created nothing.
  const char* contents;  // file afterwards; nullptr: no file
};

TEST_F(FileIOTest, OpenFlagsDecideCreationAndEmptying) {
  const OpenCase cases[] = {
      {"plain, missing", 0, false, false, FileIO::kNotFound, nullptr},
      {"read-only, missing", FileIO::ReadOnly, false, false, FileIO::kNotFound, nullptr},
      {"open-always, missing", FileIO::OpenAlways, false, true, 0, ""},
      {"create-always, missing", FileIO::CreateAlways, false, true, 0, ""},
      {"plain, existing", 0, true, true, 0, "old"},
      {"open-always, existing", FileIO::OpenAlways, true, true, 0, "old"},
      {"create-always, existing", FileIO::CreateAlways, true, true, 0, ""},
      {"create-always wins over open-always", FileIO::CreateAlways | FileIO::OpenAlways, true, true, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts without the file. The result is ignored because the row before may have left
    // none.
    std::remove(PathOf("f").c_str());
    if (c.fileExists) MakeFile("f", "old");
    FileIO f;
    EXPECT_EQ(f.Open(PathOf("f"), c.flags), c.opens);
    EXPECT_EQ(f.IsOpen(), c.opens);
    if (!c.opens) {
      EXPECT_EQ(f.lastError, c.lastError);
    }
    // Checked for failed opens as well: the base is zero after either outcome.
    EXPECT_EQ(f.baseOffset, 0);
    f.Close();
    if (c.contents) {
      ASSERT_TRUE(Exists("f"));
      EXPECT_EQ(Contents("f"), c.contents);
    } else {
      EXPECT_FALSE(Exists("f"));
    }
  }
}

// Traced with base 1000 in 2000 bytes: Seek(0, 0) lands on byte 1000, and Tell subtracts the base
// and gives 0. Two written bytes lead to 1002, 16 back is 986, so Tell gives -14. The end, 2000,
// reads as 1000, and the start of the file as -1000. Negative results are therefore valid
// positions, not errors.
TEST_F(FileIOTest, BaseOffsetAppliesToAbsoluteSeeksAndTellOnly) {
  MakeFile("f", std::string(2000, 'x'));
  FileIO f(PathOf("f"), 0);
  ASSERT_TRUE(f.IsOpen());
  f.baseOffset = 1000;
  ASSERT_TRUE(f.Seek(0, 0));
  EXPECT_EQ(f.Tell(), 0);
  ASSERT_TRUE(f.Write("AB", 2));
  EXPECT_EQ(f.Tell(), 2);
  ASSERT_TRUE(f.Seek(-16, 1));  // relative: no base
  EXPECT_EQ(f.Tell(), -14);
  ASSERT_TRUE(f.Seek(0, 2));  // from the end: no base
  EXPECT_EQ(f.Tell(), 1000);
  ASSERT_TRUE(f.Seek(-2000, 2));
  EXPECT_EQ(f.Tell(), -1000);
  f.Close();
  const std::string c = Contents("f");
  EXPECT_EQ(c.substr(1000, 2), "AB");
  // The unchanged size shows that the write replaced two bytes in the middle and neither extended
  // nor cut the file.
  EXPECT_EQ(c.size(), 2000u);
}

// Origins 0, 1 and 2 are the known ones. Tell alone could hide a moved file position, so the read
// at the end confirms that the next byte is still the one at offset 4.
TEST_F(FileIOTest, SeekWithUnknownOriginFailsAndDoesNotMove) {
  MakeFile("f", "0123456789");
  FileIO f(PathOf("f"), FileIO::ReadOnly);
  ASSERT_TRUE(f.Seek(4, 0));
  for (int origin : {3, -1, 7}) {
    EXPECT_FALSE(f.Seek(1, origin)) << origin;
    EXPECT_EQ(f.Tell(), 4) << origin;
  }
  char c = 0;
  ASSERT_EQ(f.Read(&c, 1), 1);
  EXPECT_EQ(c, '4');
}

// The position is still at the start here, so a Truncate that went through would empty the file.
// The final comparison thus covers both refused calls.
TEST_F(FileIOTest, ReadOnlyRefusesWritesAndChangesNothing) {
  MakeFile("f", "keep");
  FileIO f(PathOf("f"), FileIO::ReadOnly);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Write("XXXX", 4), -1);
  EXPECT_FALSE(f.Truncate());
  f.Close();
  EXPECT_EQ(Contents("f"), "keep");
}

// Read separates three outcomes: a positive count, 0 at the end of the file and -1 on a closed
// object. Tell on a closed object gives 0, which looks the same as the start of a file; IsOpen
// tells them apart.
TEST_F(FileIOTest, ReadsAtTheEndAndOnClosedObjects) {
  MakeFile("f", "abc");
  FileIO f(PathOf("f"), FileIO::ReadOnly);
  char buf[8];
  EXPECT_EQ(f.Read(buf, 8), 3);  // a short read returns the shorter count
  EXPECT_EQ(f.Read(buf, 8), 0);
  f.Close();
  EXPECT_EQ(f.Read(buf, 1), -1);
  EXPECT_EQ(f.Write(buf, 1), -1);
  EXPECT_FALSE(f.Seek(0, 0));
  EXPECT_EQ(f.Tell(), 0);
  f.Close();  // harmless twice
}

TEST_F(FileIOTest, ExclusiveOpenersKeepEachOtherOut) {
  MakeFile("f", "data");
  struct Case {
    int holderFlags;
    int secondFlags;
    bool secondOpens;
  };
  const Case cases[] = {
      {FileIO::OpenAlways, 0, false},
      {FileIO::OpenAlways, FileIO::ReadOnly, false},
      {0, FileIO::CreateAlways, false},
      {FileIO::ReadOnly, 0, false},
      {FileIO::ReadOnly, FileIO::ReadOnly, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.holderFlags << " then " << c.secondFlags);
    // Both objects end with the round, which frees the file for the next row's holder. The holder
    // must be opened first, since the row describes what the later opener meets.
    FileIO holder(PathOf("f"), c.holderFlags);
    ASSERT_TRUE(holder.IsOpen());
    FileIO second;
    EXPECT_EQ(second.Open(PathOf("f"), c.secondFlags), c.secondOpens);
    if (!c.secondOpens) {
      EXPECT_EQ(second.lastError, FileIO::kInUse);
    }
  }
  // A refused create-always must not have emptied the file in use.
  EXPECT_EQ(Contents("f"), "data");
}

// HoldAlone turns a reader's shared hold into an exclusive one, which succeeds only while nobody
// else has the file open. ShareAgain undoes it and must come before the third opener can get in.
TEST_F(FileIOTest, AReaderHoldsAloneOnlyWithoutOtherOpeners) {
  MakeFile("f", "data");
  struct Case {
    const char* name;
    int otherFlags;  // -1: no other opener
    bool heldAlone;
  };
  const Case cases[] = {
      {"alone", -1, true},
      {"beside another reader", FileIO::ReadOnly, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileIO reader(PathOf("f"), FileIO::ReadOnly);
    ASSERT_TRUE(reader.IsOpen());
    FileIO other;
    if (c.otherFlags >= 0) ASSERT_TRUE(other.Open(PathOf("f"), c.otherFlags));
    EXPECT_EQ(reader.HoldAlone(), c.heldAlone);
    FileIO third;
    if (c.heldAlone) {
      // Held alone, it keeps readers and writers out; shared again, readers come in.
      EXPECT_FALSE(third.Open(PathOf("f"), FileIO::ReadOnly));
      EXPECT_EQ(third.lastError, FileIO::kInUse);
      EXPECT_TRUE(reader.ShareAgain());
    } else {
      EXPECT_EQ(reader.lastError, FileIO::kInUse);
    }
    // Either way the reader still shares the file: a second reader opens, a writer does not.
    EXPECT_TRUE(third.Open(PathOf("f"), FileIO::ReadOnly));
    FileIO writer;
    EXPECT_FALSE(writer.Open(PathOf("f"), 0));
  }
}

// A failed reopen does not fall back to the old file: the object ends up closed, with its base of
// 100 back at 0.
TEST_F(FileIOTest, ReopenClosesFirstAndResetsBaseEvenOnFailure) {
  MakeFile("a", "aaaa");
  FileIO f(PathOf("a"), 0);
  f.baseOffset = 100;
  EXPECT_FALSE(f.Open(PathOf("missing"), 0));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.baseOffset, 0);
  // The first file was released: another exclusive opener gets it.
  FileIO other;
  EXPECT_TRUE(other.Open(PathOf("a"), 0));
}

// Seek(3, 0) with base 2 puts the position at byte 5, and the cut there keeps "01234". Had
// Truncate used the position without the base, three bytes would remain.
TEST_F(FileIOTest, TruncateCutsAtTheCurrentPosition) {
  MakeFile("f", "0123456789");
  FileIO f(PathOf("f"), 0);
  f.baseOffset = 2;
  ASSERT_TRUE(f.Seek(3, 0));
  ASSERT_TRUE(f.Truncate());
  f.Close();
  EXPECT_EQ(Contents("f"), "01234");
}

TEST_F(FileIOTest, PositionsPastTwoAndFourGiBDoNotWrap) {
  // A sparse file: its length costs no disk space.
  const int64_t length = (int64_t{5} << 30) + 7;
  MakeFile("big", "");
  ASSERT_EQ(::truncate(PathOf("big").c_str(), length), 0);
  FileIO f(PathOf("big"), 0);
  ASSERT_TRUE(f.IsOpen());
  ASSERT_TRUE(f.Seek(0, 2));
  EXPECT_EQ(f.Tell(), length);
  // One position lies just past 2^31, one just past 2^32 and one on the last byte. Held in 32
  // bits, the second would wrap to 5.
  const int64_t positions[] = {(int64_t{1} << 31) + 3, (int64_t{1} << 32) + 5, length - 1};
  for (int64_t at : positions) {
    // The large part sits in the base and the seek adds 1, so the sum itself must be done in 64
    // bits.
    f.baseOffset = at - 1;
    ASSERT_TRUE(f.Seek(1, 0)) << at;
    EXPECT_EQ(f.Tell(), 1) << at;
    // Changing the base moves nothing; Tell now shows the absolute position of the same byte.
    f.baseOffset = 0;
    EXPECT_EQ(f.Tell(), at);
    const char mark = 'M';
    ASSERT_EQ(f.Write(&mark, 1), 1);
    ASSERT_TRUE(f.Seek(at, 0));
    char back = 0;
    ASSERT_EQ(f.Read(&back, 1), 1);
    EXPECT_EQ(back, 'M') << at;
  }
}

// The refusal must name the folder as the reason whatever the flags, including those that would
// create or empty a file.
TEST_F(FileIOTest, AFolderIsNoFile) {
  ASSERT_EQ(::mkdir(PathOf("folder").c_str(), 0755), 0);
  for (int flags : {0, FileIO::ReadOnly, FileIO::OpenAlways, FileIO::CreateAlways}) {
    FileIO f;
    EXPECT_FALSE(f.Open(PathOf("folder"), flags)) << flags;
    EXPECT_EQ(f.lastError, FileIO::kIsFolder) << flags;
  }
}

}  // namespace
}  // namespace rz
