// SPDX-License-Identifier: MIT
// Our PC-8801 client's own routines, run in the emulated Z80 on its assembled code:
// the CRC, the packets it sends and receives, its run-length replies and its LZ
// expansion, each checked against the PC's side of the protocol and the virtual
// client's independent framing. And pelko2.bas, which carries the code.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "link/block_decoder.h"
#include "link/lz_encoder.h"
#include "pc88/z80_harness.h"
#include "sim/client_framing.h"
#include "support/cli_process.h"
#include "support/client_symbols.h"

namespace {

using rz::pc88::Z80Harness;
using rz::pc88::Z80Regs;
using rz::test::ReadBytes;
using rz::test::ReadClientSymbols;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t kLoadAddress = 0xC000;
constexpr uint8_t kCarry = 0x01;

// The client loaded in the harness, with an 8251 whose receiver is fed from `rx`
// and whose transmitter collects into `tx`.
class ClientRoutines : public ::testing::Test {
 protected:
  void SetUp() override {
    symbols_ = ReadClientSymbols(RZ_CLIENT_SYM);
    const Bytes code = ReadBytes(RZ_CLIENT_BIN);
    ASSERT_FALSE(code.empty()) << RZ_CLIENT_BIN;
    ASSERT_EQ(Symbol("start"), kLoadAddress);
    h_.Load(kLoadAddress, code);
    h_.onIn = [this](uint8_t port) -> uint8_t {
      if (port == 0x21) return static_cast<uint8_t>(0x05 | (rx_.empty() ? 0 : 0x02));
      if (port == 0x20 && !rx_.empty()) {
        const uint8_t b = rx_.front();
        rx_.pop_front();
        return b;
      }
      return 0xFF;
    };
    h_.onOut = [this](uint8_t port, uint8_t v) {
      if (port == 0x20) tx_.push_back(v);
    };
    ASSERT_TRUE(Run("crc_init").returned);
  }

  uint16_t Symbol(const std::string& name) {
    const auto it = symbols_.find(name);
    EXPECT_NE(it, symbols_.end()) << name;
    return it == symbols_.end() ? 0 : it->second;
  }

  rz::pc88::Z80CallResult Run(const std::string& routine, Z80Regs in = {}) {
    return h_.Call(Symbol(routine), in, 200'000'000);
  }

  uint16_t Word(const std::string& name) {
    const uint16_t at = Symbol(name);
    return static_cast<uint16_t>(h_.Peek(at) | (h_.Peek(static_cast<uint16_t>(at + 1)) << 8));
  }
  void SetWord(const std::string& name, uint16_t v) {
    const uint16_t at = Symbol(name);
    h_.Poke(at, static_cast<uint8_t>(v & 0xFF));
    h_.Poke(static_cast<uint16_t>(at + 1), static_cast<uint8_t>(v >> 8));
  }

  // Sends `payload` as the client does and returns the characters it wrote.
  Bytes Send(uint8_t start, uint16_t sequence, const Bytes& payload) {
    tx_.clear();
    SetWord("sequence", sequence);
    const uint16_t at = Symbol("TRACK_BUFFER");
    h_.Load(at, payload);
    Z80Regs in;
    in.af = static_cast<uint16_t>(start << 8);
    in.hl = at;
    in.bc = static_cast<uint16_t>(payload.size());
    EXPECT_TRUE(Run("send_packet", in).returned);
    return tx_;
  }

  Z80Harness h_;
  std::map<std::string, uint16_t> symbols_;
  std::deque<uint8_t> rx_;
  Bytes tx_;
};

Bytes Ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes RandomBytes(size_t n, uint32_t seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng() % static_cast<uint32_t>(alphabet));
  return b;
}

TEST_F(ClientRoutines, CrcIsCcittFalseThroughItsTable) {
  EXPECT_EQ(h_.Peek(Symbol("CRC_TABLE_LO") + 1) | (h_.Peek(Symbol("CRC_TABLE_HI") + 1) << 8), 0x1021);
  EXPECT_EQ(h_.Peek(Symbol("CRC_TABLE_LO") + 255) | (h_.Peek(Symbol("CRC_TABLE_HI") + 255) << 8), 0x1EF0);
  const std::vector<Bytes> inputs = {Ascii("123456789"), {}, {0x00}, RandomBytes(1000, 7), Bytes(300, 0xFF)};
  for (const Bytes& data : inputs) {
    h_.Load(0x8400, data);
    Z80Regs in;
    in.hl = 0x8400;
    in.bc = static_cast<uint16_t>(data.size());
    const auto r = Run("crc_block", in);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.hl, rz::sim::LineCrc(data.data(), data.size())) << data.size() << " bytes";
  }
  h_.Load(0x8400, Ascii("123456789"));
  Z80Regs in;
  in.hl = 0x8400;
  in.bc = 9;
  EXPECT_EQ(Run("crc_block", in).regs.hl, 0x29B1);
}

TEST_F(ClientRoutines, SendsTheWorkedPackets) {
  struct Case {
    uint8_t start;
    Bytes payload;
    Bytes line;
  };
  const std::vector<Case> cases = {
      {'#', {0x01}, {'#', 0x40, 0x80, 0x40, 0x50, 0x40, 0x45, 0x59, 0x5C}},
      {'#', {0x00}, {'#', 0x40, 0x80, 0x40, 0x50, 0x40, 0x41, 0x9B, 0x4C}},
      {'#', {}, {'#', 0x40, 0x80, 0x40, 0x40, 0x43, 0x93, 0xA4}},
      {'#', {0x02, 0x06, 0x01, 0x0F, 0x01},
       {'#', 0x40, 0x80, 0x40, 0x90, 0x40, 0x48, 0x4C, 0x41, 0x47, 0x80, 0x78, 0x7D, 0xB0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Send(c.start, 1, c.payload), c.line);
}

TEST_F(ClientRoutines, SendsWhatTheVirtualClientsFramingSends) {
  // Every position of the 7-bit cut, payload sizes around it, and a track-sized one.
  const std::vector<size_t> sizes = {1, 2, 3, 6, 7, 8, 13, 14, 15, 100, 4289};
  for (size_t n : sizes) {
    const Bytes payload = RandomBytes(n, static_cast<uint32_t>(n));
    const uint16_t sequence = static_cast<uint16_t>(0x1234 + n);
    EXPECT_EQ(Send('$', sequence, payload), rz::sim::EncodePacket('$', sequence, payload)) << n << " bytes";
  }
}

struct Received {
  bool ok = false;
  uint8_t start = 0;
  uint16_t sequence = 0;
  uint16_t length = 0;
  Bytes payload;
};

class ClientReceiving : public ClientRoutines {
 protected:
  Received Receive() {
    const auto r = Run("recv_packet");
    Received got;
    EXPECT_TRUE(r.returned);
    got.ok = r.returned && (r.regs.af & kCarry) == 0;
    got.start = static_cast<uint8_t>(r.regs.af >> 8);
    got.sequence = Word("rx_sequence");
    got.length = Word("rx_length");
    got.payload = h_.PeekBlock(Symbol("RX_BUFFER"), std::min<size_t>(got.length, Symbol("RX_CAPACITY")));
    return got;
  }
  void Feed(const Bytes& line) { rx_.insert(rx_.end(), line.begin(), line.end()); }
};

TEST_F(ClientReceiving, TakesPacketsOfEveryKind) {
  struct Case {
    uint8_t start;
    Bytes payload;
  };
  const std::vector<Case> cases = {
      {'!', {0x01}}, {'!', {0x09, 0x05, 0xB6, 0x10}}, {'#', {}}, {'$', RandomBytes(4900, 3)}, {'%', Ascii("HELLO")},
  };
  uint16_t sequence = 0xFFFE;
  for (const Case& c : cases) {
    Feed({0x0D, 0x0A, 0x30});  // noise before a packet is skipped
    Feed(rz::sim::EncodePacket(c.start, sequence, c.payload));
    const Received got = Receive();
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.start, c.start);
    EXPECT_EQ(got.sequence, sequence);
    EXPECT_EQ(got.length, c.payload.size());
    EXPECT_EQ(got.payload, c.payload);
    EXPECT_TRUE(rx_.empty());
    ++sequence;
  }
}

TEST_F(ClientReceiving, DropsDamagedPacketsAndKeepsTheStartThatCutOne) {
  const Bytes good = rz::sim::EncodePacket('!', 7, {0x04, 0x00, 0x00});
  // A bad CRC: one data bit of a character flipped.
  Bytes flipped = good;
  flipped[6] = static_cast<uint8_t>(((flipped[6] - 0x40) ^ 0x01) + 0x40);
  Feed(flipped);
  EXPECT_FALSE(Receive().ok);
  // A packet cut short by the start of the next one: the next one arrives whole.
  Feed(Bytes(good.begin(), good.begin() + 5));
  Feed(good);
  EXPECT_FALSE(Receive().ok);
  Received got = Receive();
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.sequence, 7);
  EXPECT_EQ(got.payload, (Bytes{0x04, 0x00, 0x00}));
  // A byte that is no wire character (a line error reads as 00h) drops the packet.
  Bytes broken = good;
  broken[3] = 0x00;
  Feed(broken);
  EXPECT_FALSE(Receive().ok);
}

TEST_F(ClientReceiving, LengthTakesItsLowFourteenBitsAndAnOversizedPayloadIsCheckedNotKept) {
  // Length field C003h: a payload of 3.
  Bytes bytes = {0x05, 0x00, 0x03, 0xC0, 0x11, 0x22, 0x33};
  const uint16_t crc = rz::sim::LineCrc(bytes.data(), bytes.size());
  bytes.push_back(static_cast<uint8_t>(crc & 0xFF));
  bytes.push_back(static_cast<uint8_t>(crc >> 8));
  Bytes line = {'#'};
  const Bytes chars = rz::sim::PackSevenBit(bytes);
  line.insert(line.end(), chars.begin(), chars.end());
  Feed(line);
  Received got = Receive();
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.length, 3);
  EXPECT_EQ(got.payload, (Bytes{0x11, 0x22, 0x33}));

  const size_t capacity = Symbol("RX_CAPACITY");
  const Bytes big = RandomBytes(capacity + 100, 11);
  const uint16_t guard = static_cast<uint16_t>(Symbol("RX_BUFFER") + capacity);
  h_.Poke(guard, 0x5A);
  Feed(rz::sim::EncodePacket('#', 9, big));
  got = Receive();
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.length, big.size());
  EXPECT_EQ(got.payload, Bytes(big.begin(), big.begin() + static_cast<std::ptrdiff_t>(capacity)));
  EXPECT_EQ(h_.Peek(guard), 0x5A);
}

TEST_F(ClientRoutines, RunLengthBlocksExpandOnThePcsSide) {
  Bytes track = Bytes(193, 0);
  track[0] = 16;
  const Bytes sectors = RandomBytes(4096, 5, 3);
  track.insert(track.end(), sectors.begin(), sectors.end());
  Bytes edges;
  for (size_t run : {1, 2, 3, 4, 127, 128, 129, 130, 131, 260, 261}) {
    edges.insert(edges.end(), run, static_cast<uint8_t>(run));
    edges.push_back(0xEE);
  }
  const std::vector<Bytes> inputs = {Bytes(4096, 0xFF), RandomBytes(4096, 1), RandomBytes(1000, 2, 2),
                                     track, edges, {0x41}, {0x41, 0x41}, Bytes(3, 0x41)};
  for (const Bytes& data : inputs) {
    h_.Load(0x8400, data);
    Z80Regs in;
    in.hl = 0x8400;
    in.bc = static_cast<uint16_t>(data.size());
    in.de = 0x9600;
    const auto r = Run("rle_encode", in);
    ASSERT_TRUE(r.returned);
    const int size = r.regs.hl;
    ASSERT_GE(size, 2);
    const Bytes block = h_.PeekBlock(0x9600, static_cast<size_t>(size));
    EXPECT_EQ((block[0] | (block[1] << 8)) >> 14, rz::kMethodRunLength);
    Bytes out(data.size() + 1, 0xA5);
    ASSERT_TRUE(rz::DecodeBlock(out.data(), static_cast<int>(data.size()), block.data(), size));
    EXPECT_EQ(Bytes(out.begin(), out.end() - 1), data) << data.size() << " bytes";
    // Every item is needed: a block that ends early leaves the PC short.
    EXPECT_FALSE(rz::DecodeBlock(out.data(), static_cast<int>(data.size()), block.data(), size - 1));
  }
  // A clean track's reply shrinks to well under half.
  Bytes clean(193, 0);
  clean[0] = 16;
  clean.resize(193 + 4096, 0xE5);
  h_.Load(0x8400, clean);
  Z80Regs in;
  in.hl = 0x8400;
  in.bc = static_cast<uint16_t>(clean.size());
  in.de = 0x9600;
  EXPECT_LT(Run("rle_encode", in).regs.hl, 100);
}

class ClientLz : public ClientRoutines {
 protected:
  // Expands `block` (placed in the receive buffer) into the track buffer.
  std::pair<bool, Bytes> Expand(const Bytes& block, uint16_t room) {
    const uint16_t in = Symbol("RX_BUFFER");
    const uint16_t out = Symbol("TRACK_BUFFER");
    h_.Load(in, block);
    Z80Regs regs;
    regs.hl = in;
    regs.de = out;
    regs.bc = room;
    const auto r = Run("lz_decode", regs);
    EXPECT_TRUE(r.returned);
    if (!r.returned || (r.regs.af & kCarry)) return {false, {}};
    return {true, h_.PeekBlock(out, r.regs.hl)};
  }
};

TEST_F(ClientLz, ExpandsTheWorkedBlocks) {
  const Bytes abra = Ascii("abracadabra abracadabra");
  Bytes abcd;
  for (int i = 0; i < 3; ++i) abcd.insert(abcd.end(), {0x41, 0x42, 0x43, 0x44});
  struct Case {
    Bytes block;
    Bytes data;
  };
  const std::vector<Case> cases = {
      {{0x00, 0x80, 0x00, 0x00}, {}},
      {{0x01, 0x80, 0x80, 0x41, 0x00}, {0x41}},
      {{0x10, 0x80, 0xB8, 0x00, 0xFF, 0x18, 0x00, 0x00}, Bytes(16, 0x00)},
      {{0x0C, 0x80, 0xF7, 0x41, 0x42, 0x43, 0x44, 0xFC, 0x0C, 0x00, 0x00}, abcd},
      {{0x17, 0x80, 0xFE, 0x61, 0x62, 0x72, 0x61, 0x63, 0x61, 0x64, 0xED, 0xF9, 0x20, 0xF4, 0xC0, 0x40, 0x00}, abra},
  };
  for (const Case& c : cases) {
    const auto [ok, out] = Expand(c.block, 0x1200);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, c.data);
  }
}

TEST_F(ClientLz, ExpandsWhatThePcsEncoderMakes) {
  // A standard track's write payload: the format record, 16 sector records, the end.
  Bytes payload = {0x41, 0x01, 0x10, 0x37, 0x00};
  for (int r = 1; r <= 16; ++r) payload.insert(payload.end(), {0x05, 0x01, static_cast<uint8_t>(r), 0x01});
  for (int r = 1; r <= 16; ++r) {
    payload.insert(payload.end(), {0x42, 0x05, 0x01, static_cast<uint8_t>(r), 0x01, 0x00, 0x01});
    const Bytes data = r % 3 == 0 ? RandomBytes(256, static_cast<uint32_t>(r)) : Bytes(256, static_cast<uint8_t>(r));
    payload.insert(payload.end(), data.begin(), data.end());
  }
  payload.push_back(0x00);
  Bytes far(4500);
  for (size_t i = 0; i < far.size(); ++i) far[i] = static_cast<uint8_t>((i * 7) ^ (i >> 5));
  const std::vector<Bytes> inputs = {payload, RandomBytes(4000, 9), RandomBytes(4600, 4, 4), Bytes(4608, 0xE5), far};
  rz::LzEncoder encoder;
  for (const Bytes& data : inputs) {
    Bytes block(16384);
    const int size = encoder.Encode(data.data(), static_cast<int>(data.size()), block.data(), 16384);
    block.resize(static_cast<size_t>(size));
    const auto [ok, out] = Expand(block, 0x1200);
    EXPECT_TRUE(ok) << data.size() << " bytes";
    EXPECT_EQ(out, data);
  }
}

TEST_F(ClientLz, RefusesBlocksItCannotExpandSafely) {
  const Bytes abcd = {0x0C, 0x80, 0xF7, 0x41, 0x42, 0x43, 0x44, 0xFC, 0x0C, 0x00, 0x00};
  const Bytes guard(8, 0x5A);
  struct Case {
    const char* what;
    Bytes block;
    uint16_t room;
  };
  Bytes runLength = abcd;
  runLength[1] = 0x40;
  Bytes shortDeclared = abcd;
  shortDeclared[0] = 0x0B;  // the match runs past the declared length
  Bytes longDeclared = abcd;
  longDeclared[0] = 0x0D;  // the end token comes before the declared length
  const std::vector<Case> cases = {
      {"a run-length block", runLength, 0x100},
      {"more than the room", abcd, 11},
      {"a match past the declared length", shortDeclared, 0x100},
      {"an end before the declared length", longDeclared, 0x100},
      {"a match before the start", {0x04, 0x80, 0x00, 0xFF}, 0x100},
  };
  for (const Case& c : cases) {
    h_.Load(static_cast<uint16_t>(Symbol("TRACK_BUFFER") + c.room), guard);
    EXPECT_FALSE(Expand(c.block, c.room).first) << c.what;
    EXPECT_EQ(h_.PeekBlock(static_cast<uint16_t>(Symbol("TRACK_BUFFER") + c.room), guard.size()), guard) << c.what;
  }
  EXPECT_TRUE(Expand(abcd, 12).first);
}

// pelko2.bas as BASIC's load "COM:" takes it, and the machine code it carries.
TEST(ClientBasic, CarriesTheAssembledCodeWithItsChecks) {
  const Bytes bas = ReadBytes(RZ_CLIENT_BAS);
  const Bytes code = ReadBytes(RZ_CLIENT_BIN);
  ASSERT_FALSE(bas.empty());
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(bas.back(), 0x1A);
  const std::string text(bas.begin(), bas.end() - 1);
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  Bytes carried;
  long length = -1, sum = -1;
  int previous = 0;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 250u) << line;
    for (char ch : line) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << line;
    const int number = std::stoi(line);
    EXPECT_GT(number, previous);
    previous = number;
    const size_t data = line.find(" DATA \"");
    if (data == std::string::npos) continue;
    const std::string item = line.substr(data + 7, line.find('"', data + 7) - data - 7);
    if (item == "*") {
      std::istringstream rest(line.substr(line.find("\",", data) + 2));
      char comma = 0;
      rest >> length >> comma >> sum;
      continue;
    }
    ASSERT_EQ(item.size() % 2, 0u);
    EXPECT_LE(item.size(), 128u);
    for (size_t i = 0; i < item.size(); i += 2) carried.push_back(static_cast<uint8_t>(std::stoul(item.substr(i, 2), nullptr, 16)));
  }
  EXPECT_EQ(carried, code);
  EXPECT_EQ(length, static_cast<long>(code.size()));
  long expected = 0;
  for (uint8_t b : code) expected += b;
  EXPECT_EQ(sum, expected);
  EXPECT_NE(text.find("AD=&HC000"), std::string::npos);
  EXPECT_NE(text.find("X=&HC000:CALL X"), std::string::npos);
  EXPECT_NE(text.find("CLEAR 256,&HBFFF"), std::string::npos);
  // The code, its variables, stack and CRC table stay below DFFFh.
  EXPECT_LE(kLoadAddress + code.size(), 0xDC00u);
}

}  // namespace
