// The CLI against the virtual client with image files that are damaged, cut short,
// huge or no D88 at all: nothing is appended to them and nothing of them reaches
// the floppy.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "image/d88.h"
#include "link/commands.h"
#include "support/cli_process.h"
#include "support/d88_builder.h"
#include "support/sim_fixture.h"

namespace rz::test {
namespace {

using Bytes = std::vector<uint8_t>;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool Saw(const std::vector<uint8_t>& codes, uint8_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

int64_t FileLength(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

Bytes ReadHead(const std::string& path, size_t n) {
  Bytes bytes(n, 0);
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(n));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// Writes `head` at the start of a file and makes the file `length` bytes long; the
// rest is a hole, which costs no disk space.
void MakeSparse(const std::string& path, const Bytes& head, int64_t length) {
  WriteBytes(path, head);
  ASSERT_EQ(::truncate(path.c_str(), length), 0);
}

class CliImageTest : public SimFixture {};

TEST_F(CliImageTest, ReadAppendsNothingToAFileThatIsNoCompleteChain) {
  const Bytes sample = sim::VirtualClient::SampleDisk();
  Bytes cut = sample;
  cut.resize(200000);
  Bytes sizeTooLarge = sample;
  PutLe32(sizeTooLarge.data() + 28, static_cast<uint32_t>(sample.size()) + 1);
  Bytes of687 = sample;
  of687.resize(687);
  struct Case {
    const char* what;
    Bytes head;
    int64_t length;  // -1: just the head
  };
  const Case cases[] = {
      {"2.5 GB of nothing", {}, int64_t{2500} << 20},
      {"5 GiB of nothing", {}, int64_t{5} << 30},
      {"a disk followed by holes past 4 GiB", sample, (int64_t{1} << 32) + 4096},
      {"a disk cut short", cut, -1},
      {"a size field larger than the file", sizeTooLarge, -1},
      {"a file of 687 bytes", of687, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const std::string path = dir.File("big.d88");
    MakeSparse(path, c.head, c.length < 0 ? static_cast<int64_t>(c.head.size()) : c.length);
    const int64_t before = FileLength(path);
    StartSim();
    CliResult r = RunCli({"read", "big.d88", "--device", device(), "--yes"}, dir.path());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "ディスクイメージファイルが壊れているため追加できません.")) << r.out;
    EXPECT_EQ(FileLength(path), before);
    EXPECT_EQ(ReadHead(path, c.head.size()), c.head);
    EXPECT_FALSE(Saw(sim().stats().commandCodes, CMD_MEDIA));
  }
}

TEST_F(CliImageTest, ReadReplacesAnUnfinishedDiskBehindACompleteOne) {
  TempFolder dir;
  const Bytes sample = sim::VirtualClient::SampleDisk();
  Bytes file = sample;
  Bytes unfinished = sample;
  unfinished.resize(5000);
  PutLe32(unfinished.data() + 28, kUnfinishedDiskMarker);
  file.insert(file.end(), unfinished.begin(), unfinished.end());
  WriteBytes(dir.File("u.d88"), file);
  StartSim();
  CliResult r = RunCli({"read", "u.d88", "--device", device(), "--yes"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const Bytes after = ReadBytes(dir.File("u.d88"));
  ASSERT_EQ(after.size(), 2 * sample.size());
  EXPECT_EQ(GetLe32(after.data() + sample.size() + 28), sample.size());
}

}  // namespace
}  // namespace rz::test
