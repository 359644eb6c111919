// SPDX-License-Identifier: MIT
// Our PC-8801 client's answers, command by command, run in the emulated Z80 with the
// emulated disk unit behind its 8255: the hello reply, refusals, the media replies,
// the repeated track request, and the track-write replies the PC does not look at
// (written, malformed, refused) with the floppy untouched by a refused one.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "link/block_decoder.h"
#include "link/lz_encoder.h"
#include "pc88/disk_unit.h"
#include "pc88/floppy.h"
#include "pc88/z80_harness.h"
#include "sim/client_framing.h"
#include "support/cli_process.h"
#include "support/client_symbols.h"

namespace {

using rz::pc88::DiskUnit;
using rz::pc88::Floppy;
using rz::pc88::Z80Harness;
using rz::test::ReadBytes;
using rz::test::ReadClientSymbols;
using Bytes = std::vector<uint8_t>;

uint8_t Fill(int track, int r, int i) { return static_cast<uint8_t>(track * 5 + r * 11 + i); }

// A standard 2D floppy whose bytes tell where they are.
Floppy StandardFloppy() {
  Floppy blank;
  blank.FormatAll(0);
  Floppy f;
  std::string error;
  EXPECT_TRUE(f.Load(blank.ToD88(), error)) << error;
  for (int t = 0; t < Floppy::kTracks; ++t) {
    for (int r = 1; r <= 16; ++r) {
      uint8_t data[256];
      for (int i = 0; i < 256; ++i) data[i] = Fill(t, r, i);
      f.WriteSector(t, r, data);
    }
  }
  return f;
}

struct Reply {
  uint8_t start = 0;
  uint16_t sequence = 0;
  Bytes payload;  // expanded when it came as a block
};

// The client after its start, its 8251 fed from `rx_`, its 8255 on the disk unit.
class ClientSession : public ::testing::Test {
 protected:
  void SetUp() override {
    symbols_ = ReadClientSymbols(RZ_CLIENT_SYM);
    const Bytes code = ReadBytes(RZ_CLIENT_BIN);
    ASSERT_FALSE(code.empty());
    h_.Load(symbols_["start"], code);
    unit_.Insert(0, StandardFloppy());
    h_.onIn = [this](uint8_t port) -> uint8_t {
      if (port == 0x21) {
        // Waiting for a byte that will not come: the client is idle, and the call
        // ends. The instruction after this status read becomes a HALT, which stops
        // the harness; it is put back before the next call.
        if (rx_.empty() && ++idlePolls_ == kIdlePolls) h_.Poke(static_cast<uint16_t>(symbols_["ser_get"] + 2), 0x76);
        return static_cast<uint8_t>(0x05 | (rx_.empty() ? 0 : 0x02));
      }
      if (port == 0x20) {
        if (rx_.empty()) return 0;
        const uint8_t b = rx_.front();
        rx_.pop_front();
        return b;
      }
      if (port >= 0xFC) {
        now_ += 200;  // time moves on while the client polls the unit
        return unit_.In(port, now_);
      }
      if (port == 0xE9 && kanji1_) return 0x12;
      return 0xFF;
    };
    h_.onOut = [this](uint8_t port, uint8_t v) {
      if (port == 0x20) tx_.push_back(v);
      if (port >= 0xFC) {
        now_ += 200;
        unit_.Out(port, v, now_);
      }
    };
    const uint16_t at = symbols_["ser_get"];
    serGet_ = h_.PeekBlock(at, 3);
    // Its set-up, then it waits for the first packet.
    ASSERT_TRUE(Call("start", 2'000'000));
  }

  bool Call(const char* routine, uint64_t budget) {
    h_.Load(symbols_["ser_get"], serGet_);
    idlePolls_ = 0;
    const auto r = h_.Call(symbols_[routine], {}, budget);
    lastPc_ = r.regs.pc;
    return r.halted && r.regs.pc == symbols_["ser_get"] + 2;
  }

  // Sends one command and returns the packets the client answered with.
  std::vector<Reply> Command(const Bytes& payload, uint64_t budget = 40'000'000) {
    ++sequence_;
    const Bytes line = rz::sim::EncodePacket('!', sequence_, payload);
    rx_.insert(rx_.end(), line.begin(), line.end());
    return Run(budget);
  }
  std::vector<Reply> Data(uint8_t start, const Bytes& payload, uint64_t budget = 40'000'000) {
    const Bytes line = rz::sim::EncodePacket(start, sequence_, payload);
    rx_.insert(rx_.end(), line.begin(), line.end());
    return Run(budget);
  }
  std::vector<Reply> Run(uint64_t budget) {
    tx_.clear();
    EXPECT_TRUE(Call("main_loop", budget)) << "the client did not come back to wait for the PC; now " << now_ << " tx " << tx_.size() << " pc " << std::hex << lastPc_;
    EXPECT_TRUE(rx_.empty());
    std::vector<Reply> replies;
    rz::sim::PacketReader reader;
    rz::sim::ReceivedPacket p;
    for (uint8_t b : tx_) {
      if (reader.Feed(b, p) != rz::sim::PacketReader::Event::Packet) continue;
      Reply r{p.start, p.sequence, p.payload};
      if (p.start == '$') {
        const int n = (p.payload[0] | (p.payload[1] << 8)) & 0x3FFF;
        r.payload.assign(static_cast<size_t>(n), 0);
        EXPECT_TRUE(rz::DecodeBlock(r.payload.data(), n, p.payload.data(), static_cast<int>(p.payload.size())));
      }
      EXPECT_EQ(r.sequence, sequence_);
      replies.push_back(r);
    }
    return replies;
  }
  // The reply of an accepted command (after its acknowledgement 1).
  Bytes Answer(const Bytes& command, uint64_t budget = 40'000'000) {
    const std::vector<Reply> r = Command(command, budget);
    EXPECT_EQ(r.size(), 2u);
    if (r.size() != 2) return {};
    EXPECT_EQ(r[0].payload, Bytes{1});
    return r[1].payload;
  }

  Z80Harness h_;
  DiskUnit unit_;
  uint64_t now_ = 0;
  std::map<std::string, uint16_t> symbols_;
  std::deque<uint8_t> rx_;
  Bytes tx_;
  uint16_t sequence_ = 100;
  bool kanji1_ = false;
  static constexpr int kIdlePolls = 1000;
  int idlePolls_ = 0;
  uint16_t lastPc_ = 0;
  Bytes serGet_;
};

TEST_F(ClientSession, HelloSaysVersionDrivesRomsAndAFixedRate) {
  EXPECT_EQ(Answer({0x01}), (Bytes{2, 6, 0, 0, 0}));
  kanji1_ = true;
  EXPECT_EQ(Answer({0x01}), (Bytes{2, 6, 0, 1, 0}));
}

TEST_F(ClientSession, RefusesWhatItDoesNotKnow) {
  for (const Bytes& command : {Bytes{0x06}, Bytes{0x08, 0}, Bytes{}}) {
    const std::vector<Reply> r = Command(command);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].payload, Bytes{0});
  }
  // The end is acknowledged, and a hello after it is answered again.
  ASSERT_EQ(Command({0x00}).size(), 1u);
  EXPECT_EQ(Answer({0x01}).size(), 5u);
}

TEST_F(ClientSession, MediaRepliesForReadingAndWriting) {
  struct Case {
    const char* what;
    bool floppy;
    Bytes command;
    uint8_t reply;
  } cases[] = {
      {"2D asked for", true, {0x02, 0, 0x00}, 0x00},
      {"any type", true, {0x02, 0, 0xFF}, 0x00},
      {"2DD asked for", true, {0x02, 0, 0x01}, 0xFF},
      {"no floppy in drive 2", true, {0x02, 1, 0x00}, 0xFF},
      {"writing 2D", true, {0x02, 0, 0x80}, 0x00},
      {"writing 2HD", true, {0x02, 0, 0x83}, 0xFF},
  };
  for (const Case& c : cases) EXPECT_EQ(Answer(c.command), Bytes{c.reply}) << c.what;
}

TEST_F(ClientSession, TrackRepliesAndARepeatedStepRequest) {
  ASSERT_EQ(Answer({0x02, 0, 0x00}), Bytes{0});
  ASSERT_EQ(Answer({0x03, 0}), Bytes{0});
  const auto expectTrack = [](const Bytes& reply, int t) {
    ASSERT_EQ(reply.size(), 1u + 16 * 12 + 4096);
    EXPECT_EQ(reply[0], 16);
    EXPECT_EQ(Bytes(reply.begin() + 1, reply.begin() + 193), Bytes(192, 0));  // a clean track: all zeros
    for (int r = 1; r <= 16; ++r)
      for (int i = 0; i < 256; i += 85) EXPECT_EQ(reply[193 + (r - 1) * 256 + i], Fill(t, r, i)) << t << " " << r;
  };
  expectTrack(Answer({0x05, 1, 0}), 0);
  expectTrack(Answer({0x05, 1, 0}), 0);  // the same request again: track 0 again
  expectTrack(Answer({0x05, 2, 0}), 1);
  expectTrack(Answer({0x04, 0, 0}), 2);
  ASSERT_EQ(Answer({0x03, 80}), Bytes{0});
  EXPECT_EQ(Answer({0x04, 0, 0}), Bytes{0});  // beyond the unit's tracks: unformatted
}

// Track-write payloads and what the client replies to each.
Bytes StandardPayload(int t, uint8_t seed) {
  Bytes p = {0x41, 0x01, 0x10, 0x37, 0x00};
  for (int r = 1; r <= 16; ++r) p.insert(p.end(), {static_cast<uint8_t>(t / 2), static_cast<uint8_t>(t % 2), static_cast<uint8_t>(r), 1});
  for (int r = 1; r <= 16; ++r) {
    p.insert(p.end(), {0x42, static_cast<uint8_t>(t / 2), static_cast<uint8_t>(t % 2), static_cast<uint8_t>(r), 1, 0x00, 0x01});
    for (int i = 0; i < 256; ++i) p.push_back(static_cast<uint8_t>(seed + r * 3 + i));
  }
  p.push_back(0x00);
  return p;
}

constexpr size_t kFirstRecord = 5 + 64;
constexpr size_t kRecordSize = 7 + 256;

TEST_F(ClientSession, TrackWritesOfTheStandardLayoutOnly) {
  struct Case {
    const char* what;
    int track;
    Bytes payload;
    uint8_t reply;  // 0 written, 1 malformed, 2 refused
  };
  const Bytes good = StandardPayload(3, 0x40);
  auto with = [&](size_t at, uint8_t v) {
    Bytes p = good;
    p[at] = v;
    return p;
  };
  Bytes cut = good;
  cut.resize(good.size() - 100);
  Bytes fewer = StandardPayload(3, 0x40);
  fewer.erase(fewer.end() - 1 - static_cast<std::ptrdiff_t>(kRecordSize), fewer.end() - 1);  // R 16 left out
  const std::vector<Case> cases = {
      {"size code 2 slots", 3, with(1, 2), 2},
      {"15 IDs", 3, with(2, 15), 2},
      {"single density", 3, with(0, 0x01), 2},
      {"an ID of another cylinder", 3, with(5, 7), 2},
      {"IDs out of order", 3, with(5 + 4 + 2, 9), 2},
      {"a deleted sector", 3, with(kFirstRecord, 0xC2), 2},
      {"a sector of 128 bytes", 3, with(kFirstRecord + 6, 0x00), 2},
      {"a sector numbered 17", 3, with(kFirstRecord + 3, 17), 2},
      {"track 80", 80, StandardPayload(80, 0), 2},
      {"an unformatted track within the disk", 5, {0x41, 0x06, 0x01, 0x06, 0x4E, 0x00}, 2},
      {"a payload cut short", 3, cut, 1},
      {"no format record", 3, with(0, 0x42), 1},
      {"an unformatted track beyond the disk", 81, {0x41, 0x06, 0x01, 0x06, 0x4E, 0x00}, 0},
      {"a track without its last sector", 3, fewer, 0},
      {"the standard layout", 3, good, 0},
  };
  for (const Case& c : cases) {
    const uint64_t changes = unit_.changes();
    ASSERT_EQ(Answer({0x02, 0, 0x80}), Bytes{0});
    const uint16_t length = static_cast<uint16_t>(c.payload.size());
    ASSERT_EQ(Command({0x09, static_cast<uint8_t>(c.track), static_cast<uint8_t>(length & 0xFF),
                       static_cast<uint8_t>(length >> 8)})
                  .size(),
              1u);
    const std::vector<Reply> r = Data('#', c.payload, 300'000'000);
    ASSERT_EQ(r.size(), 1u) << c.what;
    EXPECT_EQ(r[0].payload, Bytes{c.reply}) << c.what;
    if (c.reply != 0) {
      EXPECT_EQ(unit_.changes(), changes) << c.what << ": the floppy was touched";
    }
  }
  // The last write went onto the floppy, sector by sector.
  const Floppy& f = *unit_.floppy(0);
  uint8_t data[256];
  for (int r = 1; r <= 16; ++r) {
    ASSERT_EQ(f.ReadSector(3, r, data), rz::pc88::SectorAccess::Ok);
    EXPECT_EQ(data[7], static_cast<uint8_t>(0x40 + r * 3 + 7));
  }
}

TEST_F(ClientSession, TrackWriteAsAnLzBlockChecksTheRawDataCrc) {
  const Bytes payload = StandardPayload(0, 0x10);
  rz::LzEncoder encoder;
  Bytes block(16384);
  block.resize(static_cast<size_t>(encoder.Encode(payload.data(), static_cast<int>(payload.size()), block.data(), 16384)));
  const uint16_t crc = rz::sim::LineCrc(payload.data(), payload.size());
  for (const bool damaged : {true, false}) {
    Bytes sent = block;
    sent.push_back(static_cast<uint8_t>((crc & 0xFF) ^ (damaged ? 1 : 0)));
    sent.push_back(static_cast<uint8_t>(crc >> 8));
    ASSERT_EQ(Answer({0x02, 0, 0x80}), Bytes{0});
    ASSERT_EQ(Command({0x09, 0, static_cast<uint8_t>(payload.size() & 0xFF), static_cast<uint8_t>(payload.size() >> 8)})
                  .size(),
              1u);
    // Track 0 formats the floppy first: that takes a while of the unit's time.
    const std::vector<Reply> r = Data('$', sent, 600'000'000);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].payload, Bytes{static_cast<uint8_t>(damaged ? 1 : 0)});
  }
  const Floppy& f = *unit_.floppy(0);
  uint8_t data[256];
  ASSERT_EQ(f.ReadSector(0, 16, data), rz::pc88::SectorAccess::Ok);
  EXPECT_EQ(data[0], static_cast<uint8_t>(0x10 + 16 * 3));
  // The whole floppy was formatted: another track holds the format's fill now.
  ASSERT_EQ(f.ReadSector(9, 1, data), rz::pc88::SectorAccess::Ok);
  EXPECT_NE(data[0], Fill(9, 1, 0));
}

}  // namespace
