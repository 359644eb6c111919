// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "jobs/rom_reception.h"
#include "log/log_bridge.h"
#include "link/commands.h"
#include "link/peer_link.h"
#include "support/recording_receiver.h"
#include "support/scripted_client.h"
#include "support/sim_fixture.h"
#include "support/work_folder.h"

#include <memory>

namespace rz {
namespace {

using test::Bytes;
using test::RecordingReceiver;

// One expected file: it is made of the blocks first to first + blocks - 1, at 4096 bytes a block.
// n80.rom is blocks 72 to 79, so 32768 bytes.
struct RomEntry {
  const char* name;
  int first;
  int blocks;
};
// Rows are in ascending block order, and blocks 90 to 95 belong to no file here. The seven files
// from n88.rom to disk.rom add up to 26 blocks, the smallest total in the mask cases.
const RomEntry kAll[] = {
    {"kanji1.rom", 0, 32}, {"kanji2.rom", 32, 32}, {"n88.rom", 64, 8},  {"n80.rom", 72, 8},
    {"n88_0.rom", 80, 2},  {"n88_1.rom", 82, 2},   {"n88_2.rom", 84, 2}, {"n88_3.rom", 86, 2},
    {"disk.rom", 88, 2},   {"cdbios.rom", 96, 16}, {"jisyo.rom", 112, 128},
};

// A file that can't be opened gives an empty result, just like an empty file, so a test that cares
// about the difference has to ask Exists as well.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Runs each test in a folder of its own: the ROM files land in the current folder.
class RomTest : public test::SimFixture {
 protected:
  void SetUp() override {
    work_ = std::make_unique<test::WorkFolder>("rz_rom_");
    ASSERT_TRUE(work_->ok());
    dir_ = work_->path();
    ClearStop();
  }
  // The folder object goes last, so it is still there while the base class tears down.
  void TearDown() override {
    SimFixture::TearDown();
    work_.reset();
  }
  void ClearFolder() { work_->Clear(); }

  std::unique_ptr<test::WorkFolder> work_;
  std::string dir_;
  // One receiver serves every case of a table, so each loop clears it first; otherwise lines from
  // an earlier case would satisfy or upset the checks.
  RecordingReceiver log_;
};

// total is the block count shown in the progress lines; lastCount is the number the last of them
// reaches, which is lower when disk.rom is cut short.
struct MaskCase {
  uint8_t romMask;
  uint8_t hdDrives;
  std::vector<const char*> files;
  int total;
  int lastCount;
};

TEST_F(RomTest, EachMaskFetchesItsFilesInTableOrder) {
  const std::vector<const char*> base = {"n88.rom", "n80.rom", "n88_0.rom", "n88_1.rom", "n88_2.rom", "n88_3.rom",
                                         "disk.rom"};
  auto with = [&](std::vector<const char*> before, std::vector<const char*> after) {
    before.insert(before.end(), base.begin(), base.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
  };
  const MaskCase cases[] = {
      {0x00, 1, base, 26, 26},
      {0xF0, 1, base, 26, 26},
      {0x01, 1, with({"kanji1.rom"}, {}), 58, 58},
      {0x04, 1, with({}, {"jisyo.rom"}), 154, 154},
      {0x08, 1, with({}, {"cdbios.rom"}), 42, 42},
      {0x0F, 1, with({"kanji1.rom", "kanji2.rom"}, {"cdbios.rom", "jisyo.rom"}), 234, 234},
      {0x00, 0, base, 26, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask " << int(c.romMask) << " hd " << int(c.hdDrives));
    ClearFolder();
    log_.Clear();
    sim::SimOptions o = test::SampleSimOptions();
    o.romMask = c.romMask;
    o.hdDrives = c.hdDrives;
    StartSim(o);
    PeerLink link;
    ASSERT_EQ(ConnectLink(link, 19200, c.romMask == 0x0F), 0);
    ASSERT_TRUE(ReceiveRoms(link));
    for (const auto& e : kAll) {
      const bool wanted = std::find_if(c.files.begin(), c.files.end(),
                                       [&](const char* f) { return std::string(f) == e.name; }) != c.files.end();
      SCOPED_TRACE(e.name);
      ASSERT_EQ(Exists(e.name), wanted);
      EXPECT_FALSE(Exists(std::string(e.name) + ".tmp"));
      if (!wanted) continue;
      Bytes expected;
      for (int k = 0; k < e.blocks; ++k) {
        const Bytes b = sim::VirtualClient::GeneratedRomBlock(e.first + k);
        expected.insert(expected.end(), b.begin(), b.end());
      }
      if (std::string(e.name) == "disk.rom" && c.hdDrives == 0) expected.resize(2048);
      EXPECT_TRUE(ReadAll(e.name) == expected);
    }
    EXPECT_TRUE(log_.Contains("ROM データを受信中 (1/" + std::to_string(c.total) + ")\r"));
    EXPECT_TRUE(log_.Contains("ROM データを受信中 (" + std::to_string(c.lastCount) + "/" + std::to_string(c.total) +
                              ")\r\n"));
    EXPECT_EQ(log_.Count("ROM データを受信中"), c.lastCount);
    const auto codes = sim().stats().commandCodes;
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), CMD_END);
  }
}

TEST_F(RomTest, BlocksAreAskedForInAscendingOrderThenTheEnd) {
  test::ScriptedClient client({2, 6, 1, 0, 1}, [&](const Bytes& c) -> std::optional<Bytes> {
    if (c[0] == CMD_READ_ROM) return Bytes(4096, c[1]);
    return std::nullopt;
  });
  PeerLink link;
  ASSERT_EQ(link.Connect(1, 19200, false, client.devicePath()), 0);
  ASSERT_TRUE(ReceiveRoms(link));
  std::vector<Bytes> reads;
  for (const auto& c : client.Commands())
    if (c[0] == CMD_READ_ROM) reads.push_back(c);
  ASSERT_EQ(reads.size(), 26u);
  for (size_t i = 0; i < reads.size(); ++i) EXPECT_EQ(reads[i], Bytes({7, static_cast<uint8_t>(64 + i), 0}));
  EXPECT_EQ(client.Commands().back(), Bytes({CMD_END}));
  EXPECT_EQ(ReadAll("n80.rom"), [] {
    Bytes b;
    for (int k = 72; k < 80; ++k) b.insert(b.end(), 4096, static_cast<uint8_t>(k));
    return b;
  }());
}

struct RomFailureCase {
  const char* what;
  sim::Fault fault;
  const char* errorLine;
};

TEST_F(RomTest, AFailureKeepsTheEarlierCopyAndNamesTheFile) {
  // Commands: hello is 1, n88.rom takes 2..9, n80.rom's first block is 10.
  const RomFailureCase cases[] = {
      {"command refused", {sim::FaultKind::RefuseCommand, 12, 0, 3}, "Error1: -4"},
      {"line hung up", {sim::FaultKind::HangUp, 12}, "Error1: -2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearFolder();
    log_.Clear();
    std::ofstream("n80.rom") << "earlier good copy";
    sim::SimOptions o = test::SampleSimOptions();
    o.faults = {c.fault};
    StartSim(o);
    PeerLink link;
    ASSERT_EQ(ConnectLink(link), 0);
    EXPECT_FALSE(ReceiveRoms(link));
    EXPECT_TRUE(log_.Contains(c.errorLine)) << log_.Transcript();
    EXPECT_TRUE(log_.Contains("n80.rom を受信できませんでした."));
    EXPECT_EQ(ReadAll("n88.rom").size(), 32768u);
    EXPECT_EQ(ReadAll("n80.rom"), Bytes({'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 'g', 'o', 'o', 'd', ' ', 'c', 'o', 'p', 'y'}));
    EXPECT_FALSE(Exists("n80.rom.tmp"));
    EXPECT_FALSE(Exists("n88_0.rom"));
    for (uint8_t code : sim().stats().commandCodes) EXPECT_NE(code, CMD_END);
  }
}

TEST_F(RomTest, ShortBlocksAndUncreatableFilesAreFailuresThatNameTheFile) {
  struct Case {
    const char* what;
    int replyLength;      // of every block reply
    bool blockTempFile;   // a folder in the way of n88.rom.tmp
    const char* message;
  };
  const Case cases[] = {
      {"short block", 4095, false, "n88.rom を受信できませんでした."},
      {"temporary file in the way", 4096, true, "n88.rom.tmp を作れません. Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearFolder();
    log_.Clear();
    if (c.blockTempFile) {
      ASSERT_EQ(mkdir("n88.rom.tmp", 0755), 0);
    }
    test::ScriptedClient client({2, 6, 1, 0, 1}, [&](const Bytes& cmd) -> std::optional<Bytes> {
      if (cmd[0] == CMD_READ_ROM) return Bytes(static_cast<size_t>(c.replyLength), 0x55);
      return std::nullopt;
    });
    PeerLink link;
    ASSERT_EQ(link.Connect(1, 19200, false, client.devicePath()), 0);
    EXPECT_FALSE(ReceiveRoms(link));
    EXPECT_TRUE(log_.Contains(c.message)) << log_.Transcript();
    EXPECT_FALSE(Exists("n88.rom"));
    EXPECT_FALSE(Exists("n80.rom"));
    for (const auto& cmd : client.Commands()) EXPECT_NE(cmd[0], CMD_END);
  }
}

}  // namespace
}  // namespace rz
