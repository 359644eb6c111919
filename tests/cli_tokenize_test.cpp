// SPDX-License-Identifier: MIT
// `tokenize`: a listing written by `get --text` made back into the program it came
// from, and the refusals that write nothing: a line that cannot be read (named), a
// program given for a listing, an output that exists, no output named.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <string>
#include <vector>

#include "sim/virtual_client.h"
#include "support/cli_process.h"

namespace rz::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

TEST(CliTokenize, TheListingOfTheSampleDisksProgramBecomesThatProgram) {
  TempFolder dir;
  WriteBytes(dir.File("sample.d88"), sim::VirtualClient::SampleDisk());
  ASSERT_EQ(RunCli({"get", "sample.d88", "HELLO.BAS"}, dir.path()).exitCode, 0);
  ASSERT_EQ(RunCli({"get", "sample.d88", "HELLO.BAS", "--text"}, dir.path()).exitCode, 0);
  const CliResult r = RunCli({"tokenize", "HELLO.BAS.txt", "-o", "NEW.BAS"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "HELLO.BAS.txt: BASIC, 5 lines")) << r.out;
  const Bytes stored = ReadBytes(dir.File("HELLO.BAS"));  // whole sectors
  const Bytes made = ReadBytes(dir.File("NEW.BAS"));
  ASSERT_FALSE(made.empty());
  ASSERT_LE(made.size(), stored.size());
  EXPECT_EQ(made, Bytes(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(made.size())));
  EXPECT_TRUE(std::all_of(stored.begin() + static_cast<std::ptrdiff_t>(made.size()), stored.end(),
                          [](uint8_t b) { return b == 0; }));
}

struct RefusalCase {
  const char* name;
  Bytes input;
  std::vector<std::string> args;
  int exitCode;
  const char* err;  // part of stderr
};

TEST(CliTokenize, RefusalsWriteNothing) {
  const Bytes program = {0x06, 0x00, 0x0A, 0x00, 0x81, 0x00, 0x00, 0x00};
  const RefusalCase cases[] = {
      {"BadLine", Text("10 PRINT 1\n20 A=&H10000\n"), {"tokenize", "in.txt", "-o", "out.bas"}, 1,
       "in.txt line 2: overflow"},
      {"NoNumber", Text("10 END\n\nGOTO 10\n"), {"tokenize", "in.txt", "-o", "out.bas"}, 1,
       "in.txt line 3: the line does not start with a line number"},
      {"AProgram", program, {"tokenize", "in.txt", "-o", "out.bas"}, 1, "tokenised program already"},
      {"NoInput", {}, {"tokenize", "missing.txt", "-o", "out.bas"}, 1,
       "missing.txt: No such file or directory; nothing written"},
      {"TooLarge", Bytes(4 * 1024 * 1024 + 1, 'A'), {"tokenize", "in.txt", "-o", "out.bas"}, 1,
       "in.txt: it is larger than a listing of any N88-BASIC program; nothing written"},
      {"NoOutput", Text("10 END\n"), {"tokenize", "in.txt"}, 2, "-o OUT.BAS is needed"},
  };
  for (const RefusalCase& c : cases) {
    TempFolder dir;
    if (!c.input.empty()) WriteBytes(dir.File("in.txt"), c.input);
    const CliResult r = RunCli(c.args, dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_TRUE(Has(r.err, c.err)) << c.name << ": " << r.err;
    EXPECT_FALSE(Exists(dir.File("out.bas"))) << c.name;
  }
}

TEST(CliTokenize, AnExistingOutputIsReplacedOnlyWithForce) {
  TempFolder dir;
  WriteBytes(dir.File("in.txt"), Text("10 END\n"));
  WriteBytes(dir.File("out.bas"), Text("mine"));
  CliResult r = RunCli({"tokenize", "in.txt", "-o", "out.bas"}, dir.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Has(r.err, "already exists")) << r.err;
  EXPECT_EQ(ReadBytes(dir.File("out.bas")), Text("mine"));
  r = RunCli({"tokenize", "in.txt", "-o", "out.bas", "--force"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir.File("out.bas")), (Bytes{0x07, 0x00, 0x0A, 0x00, 0x81, 0x00, 0x00, 0x00}));
}

TEST(CliTokenize, OnlyAPlainFileIsAListing) {
  struct Case {
    const char* name;
    const char* input;
    const char* err;
  };
  // A pipe without a writer kept the command waiting beyond any stop.
  const Case cases[] = {{"Folder", "sub", "sub はフォルダです"},
                        {"Pipe", "pipe", "pipe は通常のファイルではありません"},
                        {"Device", "/dev/zero", "/dev/zero は通常のファイルではありません"}};
  for (const Case& c : cases) {
    TempFolder dir;
    ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0644), 0);
    const CliResult r = RunCli({"tokenize", c.input, "-o", "out.bas"}, dir.path());
    EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.err;
    EXPECT_TRUE(Has(r.err, c.err)) << c.name << ": " << r.err;
    EXPECT_FALSE(Exists(dir.File("out.bas"))) << c.name;
  }
}

TEST(CliTokenize, TheListingItselfIsNeverTheOutput) {
  // --force replaces an output; the listing named again, or through a link, is kept.
  const char* const outputs[] = {"in.txt", "./in.txt", "link.txt"};
  for (const char* out : outputs) {
    TempFolder dir;
    const Bytes listing = Text("10 END\n");
    WriteBytes(dir.File("in.txt"), listing);
    ASSERT_EQ(::symlink("in.txt", dir.File("link.txt").c_str()), 0);
    const CliResult r = RunCli({"tokenize", "in.txt", "-o", out, "--force"}, dir.path());
    EXPECT_EQ(r.exitCode, 1) << out << ": " << r.err;
    EXPECT_TRUE(Has(r.err, "is the listing itself; nothing written")) << out << ": " << r.err;
    EXPECT_EQ(ReadBytes(dir.File("in.txt")), listing) << out;
  }
}

}  // namespace
}  // namespace rz::test
