// SPDX-License-Identifier: MIT
// The LZ block encoder: the blocks it makes are expanded by the client, so they are
// checked here byte for byte against streams written out token by token.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/lz_encoder.h"
#include "link/lz_stream_writer.h"
#include "sim/lz_decoder.h"
#include "support/lz_tokens.h"

namespace rz {
namespace {

// Names the cases of a table by their `name`.
struct CaseName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& p) const {
    return p.param.name;
  }
};

using test::Copy;
using test::kEndToken;
using test::LiteralTokens;
using test::PackLzTokens;
using test::UniqueTriples;

constexpr int kCapacity = 16384;

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

std::vector<uint8_t> FromText(const std::string& text) { return {text.begin(), text.end()}; }

// Encodes into a buffer of exactly `capacity` bytes and returns the block.
std::vector<uint8_t> EncodeBlock(LzEncoder& encoder, const std::vector<uint8_t>& input,
                                 int capacity = kCapacity) {
  // The input sits in its own exact-size allocation, so a read past it is caught
  // by the address sanitizer builds.
  std::vector<uint8_t> exact(input);
  std::vector<uint8_t> out(static_cast<size_t>(capacity));
  const int size = encoder.Encode(exact.data(), static_cast<int>(exact.size()), out.data(), capacity);
  out.resize(static_cast<size_t>(size));
  return out;
}

std::vector<uint8_t> EncodeBlock(const std::vector<uint8_t>& input, int capacity = kCapacity) {
  LzEncoder encoder;
  return EncodeBlock(encoder, input, capacity);
}

// ---------------------------------------------------------------------------
// The worked blocks.

struct WorkedBlock {
  const char* name;
  std::vector<uint8_t> input;
  std::vector<uint8_t> block;
};

class WorkedBlocks : public ::testing::TestWithParam<WorkedBlock> {};

TEST_P(WorkedBlocks, ComeOutByteForByte) {
  const WorkedBlock& c = GetParam();
  EXPECT_EQ(EncodeBlock(c.input), c.block);
}

INSTANTIATE_TEST_SUITE_P(
    Lz, WorkedBlocks,
    ::testing::Values(
        WorkedBlock{"Empty", {}, Bytes({0x00, 0x80, 0x00, 0x00})},
        WorkedBlock{"OneByte", Bytes({0x41}), Bytes({0x01, 0x80, 0x80, 0x41, 0x00})},
        WorkedBlock{"SixteenZeros", std::vector<uint8_t>(16, 0x00),
                    Bytes({0x10, 0x80, 0xB8, 0x00, 0xFF, 0x18, 0x00, 0x00})},
        WorkedBlock{"AbcdThreeTimes", FromText("ABCDABCDABCD"),
                    Bytes({0x0C, 0x80, 0xF7, 0x41, 0x42, 0x43, 0x44, 0xFC, 0x0C, 0x00, 0x00})},
        WorkedBlock{"Abracadabra", FromText("abracadabra abracadabra"),
                    Bytes({0x17, 0x80, 0xFE, 0x61, 0x62, 0x72, 0x61, 0x63, 0x61, 0x64, 0xED, 0xF9, 0x20,
                           0xF4, 0xC0, 0x40, 0x00})}),
    CaseName());

// ---------------------------------------------------------------------------
// Tokens. Each comes out of Encode for an input whose only repeat is one copy of
// `length` bytes at `distance`, placed after `distance` fresh bytes; the rest of the
// block is literals and the end token.

struct TokenCase {
  const char* name;
  int length;
  int distance;
  const char* tokens;
};

class MatchTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(MatchTokens, ComeOutOfEncodeAsWritten) {
  const TokenCase& c = GetParam();
  const int at = c.distance;
  const int n = at + c.length + 6;
  const std::vector<uint8_t> input = UniqueTriples(n, 7, {Copy{at, c.distance, c.length}});
  const std::string expected =
      LiteralTokens(input, 0, at) + " " + c.tokens + LiteralTokens(input, at + c.length, n - at - c.length) + kEndToken;
  EXPECT_EQ(EncodeBlock(input), PackLzTokens(n, expected));
}

TEST_P(MatchTokens, ComeOutOfTheWriterAsWritten) {
  const TokenCase& c = GetParam();
  std::vector<uint8_t> out(64);
  LzStreamWriter writer(out.data(), static_cast<int>(out.size()));
  writer.Begin(c.length);
  writer.PutMatch(c.length, c.distance);
  writer.PutEnd();
  out.resize(static_cast<size_t>(writer.Size()));
  EXPECT_EQ(out, PackLzTokens(c.length, std::string(c.tokens) + kEndToken));
}

const TokenCase kWorkedTokens[] = {
    {"L4D7", 4, 7, "0 [F9] 1 1 1 0 1"},
    {"L9D300", 9, 300, "0 [D4] 1 0 1 0 0 0 0 0 0 0 0 0"},
    {"L17D1024", 17, 1024, "0 [00] 1 0 0 1 0 0 0 0 0 1 [00]"},
    {"L20D1500", 20, 1500, "0 [24] 1 1 0 0 0 1 0 0 0 0 0 1 [03]"},
    {"L7D2049", 7, 2049, "0 [FF] 1 1 0 0 1 0 1 1 0 0 0 0 1 0"},
    {"L10D4097", 10, 4097, "0 [FF] 1 1 0 0 1 0 1 0 1 0 0 0 0 0 0 0 0 1"},
    {"L272D8191", 272, 8191, "0 [01] 1 0 0 0 0 0 0 0 0 0 0 0 0 0 1 [FF]"},
};
INSTANTIATE_TEST_SUITE_P(Worked, MatchTokens, ::testing::ValuesIn(kWorkedTokens),
                         CaseName());

// Each distance at the edge of a row of the distance code, with length 4 (0 1).
const TokenCase kDistanceEdges[] = {
    {"D512", 4, 512, "0 [00] 1 0 1 0 1"},
    {"D513", 4, 513, "0 [FF] 1 1 0 1 0 1"},
    {"D1024", 4, 1024, "0 [00] 1 0 0 1 0 1"},
    {"D1025", 4, 1025, "0 [FF] 1 1 0 0 1 1 0 1"},
    {"D2048", 4, 2048, "0 [00] 1 0 0 0 0 1 0 1"},
    {"D2049", 4, 2049, "0 [FF] 1 1 0 0 1 0 1 1 0 1"},
    {"D4096", 4, 4096, "0 [00] 1 0 0 0 0 0 0 1 0 1"},
    {"D4097", 4, 4097, "0 [FF] 1 1 0 0 1 0 1 0 1 0 1"},
    {"D8191", 4, 8191, "0 [01] 1 0 0 0 0 0 0 0 0 0 1"},
};
INSTANTIATE_TEST_SUITE_P(DistanceCode, MatchTokens, ::testing::ValuesIn(kDistanceEdges),
                         CaseName());

// Every row of the length code at distance 7 (hi FF: 1 1), overlapping copies included.
const TokenCase kLengthRows[] = {
    {"L5", 5, 7, "0 [F9] 1 1 1 0 0 1"},
    {"L6", 6, 7, "0 [F9] 1 1 1 0 0 0 1"},
    {"L7", 7, 7, "0 [F9] 1 1 1 0 0 0 0 1 0"},
    {"L8", 8, 7, "0 [F9] 1 1 1 0 0 0 0 1 1"},
    {"L9", 9, 7, "0 [F9] 1 1 1 0 0 0 0 0 0 0 0 0"},
    {"L16", 16, 7, "0 [F9] 1 1 1 0 0 0 0 0 0 1 1 1"},
    {"L17", 17, 7, "0 [F9] 1 1 1 0 0 0 0 0 1 [00]"},
    {"L272", 272, 7, "0 [F9] 1 1 1 0 0 0 0 0 1 [FF]"},
};
INSTANTIATE_TEST_SUITE_P(LengthCode, MatchTokens, ::testing::ValuesIn(kLengthRows),
                         CaseName());

// Length 3 comes out of Encode only where the quick test would look past the
// input, which is passed over; the writer shows its forms.
struct ShortCase {
  const char* name;
  int distance;
  const char* tokens;
};

class LengthThreeTokens : public ::testing::TestWithParam<ShortCase> {};

TEST_P(LengthThreeTokens, TakeTheShortFormBelowDistance256) {
  const ShortCase& c = GetParam();
  std::vector<uint8_t> out(64);
  LzStreamWriter writer(out.data(), static_cast<int>(out.size()));
  writer.Begin(3);
  writer.PutMatch(3, c.distance);
  writer.PutEnd();
  out.resize(static_cast<size_t>(writer.Size()));
  EXPECT_EQ(out, PackLzTokens(3, std::string(c.tokens) + kEndToken));
}

INSTANTIATE_TEST_SUITE_P(Lz, LengthThreeTokens,
                         ::testing::Values(ShortCase{"D1", 1, "0 [FF] 0"}, ShortCase{"D7", 7, "0 [F9] 0"},
                                           ShortCase{"D255", 255, "0 [01] 0"},
                                           ShortCase{"D256", 256, "0 [00] 1 1 1 1"},
                                           ShortCase{"D257", 257, "0 [FF] 1 0 1 1"}),
                         CaseName());

// ---------------------------------------------------------------------------
// The window.

TEST(LzWindow, FindsARepeatExactly8191BackButNot8192) {
  const int length = 8;
  for (int distance : {8191, 8192}) {
    SCOPED_TRACE(distance);
    const int n = distance + length + 6;
    const std::vector<uint8_t> input = UniqueTriples(n, 11, {Copy{distance, distance, length}});
    std::string expected;
    if (distance == 8191) {
      expected = LiteralTokens(input, 0, distance) + " 0 [01] 1 0 0 0 0 0 0 0 0 0 0 0 0 1 1" +
                 LiteralTokens(input, distance + length, 6);
    } else {
      expected = LiteralTokens(input, 0, n);
    }
    EXPECT_EQ(EncodeBlock(input), PackLzTokens(n, expected + kEndToken));
  }
}

// ---------------------------------------------------------------------------
// Runs of one byte value: a literal, then matches at distance 1 of up to 272
// bytes, each followed by a literal.

struct RunCase {
  int n;
  const char* tokens;
};

class Runs : public ::testing::TestWithParam<RunCase> {};

TEST_P(Runs, AreLiteralsAndMatchesAtDistanceOne) {
  const RunCase& c = GetParam();
  const std::vector<uint8_t> input(static_cast<size_t>(c.n), 0x55);
  EXPECT_EQ(EncodeBlock(input), PackLzTokens(c.n, std::string(c.tokens) + kEndToken));
}

#define RZ_M272 " 0 [FF] 1 1 1 0 0 0 0 0 1 [FF]"
INSTANTIATE_TEST_SUITE_P(
    Lz, Runs,
    ::testing::Values(
        // Four bytes: the only search (cap 3) would look past the input: literals.
        RunCase{4, "1 [55] 1 [55] 1 [55] 1 [55]"}, RunCase{5, "1 [55] 0 [FF] 1 1 1 0 1"},
        RunCase{274, "1 [55]" RZ_M272 " 1 [55]"},
        RunCase{600, "1 [55]" RZ_M272 " 1 [55]" RZ_M272 " 1 [55] 0 [FF] 1 1 1 0 0 0 0 0 1 [24]"}));
#undef RZ_M272

// ---------------------------------------------------------------------------
// Flag byte placement.

TEST(LzFlagBytes, NewFlagByteStandsBeforeTheLoOfAMatchWhoseFirstBitIsTheEighth) {
  // Seven literals, then a match of 4 at distance 7: its first flag bit is the
  // eighth bit of the first flag byte.
  const std::vector<uint8_t> input = UniqueTriples(14, 3, {Copy{7, 7, 4}});
  const std::vector<uint8_t> block = EncodeBlock(input);
  ASSERT_GE(block.size(), 12u);
  EXPECT_EQ(block[2], 0xFE);  // seven literal bits, then the match's 0
  for (int i = 0; i < 7; ++i) EXPECT_EQ(block[3 + i], input[i]);
  EXPECT_EQ(block[10], 0xEF);  // 1 1 1 0 1 of the match, then three literal bits
  EXPECT_EQ(block[11], 0xF9);  // lo of 65536 - 7
}

TEST(LzFlagBytes, EndTokenFillingAFlagByteLeavesOneMoreFlagByte) {
  // Six literals and the end token's two bits make eight.
  const std::vector<uint8_t> input = FromText("qwerty");
  const std::vector<uint8_t> block = EncodeBlock(input);
  EXPECT_EQ(block, Bytes({0x06, 0x80, 0xFC, 'q', 'w', 'e', 'r', 't', 'y', 0x00, 0x00}));
}

// ---------------------------------------------------------------------------
// Literal-only blocks and the room test.

class LiteralOnly : public ::testing::TestWithParam<int> {};

TEST_P(LiteralOnly, SizeIsNPlusFourPlusFlagBytes) {
  const int n = GetParam();
  const std::vector<uint8_t> input = UniqueTriples(n, static_cast<uint32_t>(n) + 1);
  const std::vector<uint8_t> block = EncodeBlock(input);
  EXPECT_EQ(static_cast<int>(block.size()), n + 4 + (n + 2) / 8);
  EXPECT_EQ(block, PackLzTokens(n, LiteralTokens(input, 0, n) + kEndToken));
}

INSTANTIATE_TEST_SUITE_P(Lz, LiteralOnly, ::testing::Values(0, 1, 2, 3, 5, 6, 7, 13, 14, 100, 4096, 14336, 14533));

TEST(LzOverflow, LiteralsFitUpTo14533BytesAtCapacity16384) {
  LzEncoder encoder;
  const std::vector<uint8_t> fits = UniqueTriples(14533, 5);
  EXPECT_EQ(EncodeBlock(encoder, fits).size(), 16353u);

  const std::vector<uint8_t> tooLong = UniqueTriples(14534, 5);
  std::vector<uint8_t> out(kCapacity);
  EXPECT_THROW(encoder.Encode(tooLong.data(), 14534, out.data(), kCapacity), OutputOverflow);

  // The encoder is whole again after a failed block.
  EXPECT_EQ(EncodeBlock(encoder, fits).size(), 16353u);
}

struct SmallCapacity {
  int n;
  int capacity;
  int size;  // 0: OutputOverflow
};

class LzSmallCapacity : public ::testing::TestWithParam<SmallCapacity> {};

TEST_P(LzSmallCapacity, NeverWritesBeyondTheCapacity) {
  const SmallCapacity& c = GetParam();
  const std::vector<uint8_t> input = UniqueTriples(c.n, 9);
  LzEncoder encoder;
  // Exact-size output: a write beyond it is caught by the sanitizer builds.
  std::vector<uint8_t> out(static_cast<size_t>(c.capacity));
  if (c.size == 0) {
    EXPECT_THROW(encoder.Encode(input.data(), c.n, out.data(), c.capacity), OutputOverflow);
  } else {
    EXPECT_EQ(encoder.Encode(input.data(), c.n, out.data(), c.capacity), c.size);
  }
}

INSTANTIATE_TEST_SUITE_P(Lz, LzSmallCapacity,
                         ::testing::Values(SmallCapacity{0, 4, 4}, SmallCapacity{0, 3, 0}, SmallCapacity{1, 4, 0},
                                           SmallCapacity{1, 5, 5}, SmallCapacity{10, 8, 0},
                                           SmallCapacity{40, 41, 0}, SmallCapacity{100, 200, 116},
                                           // The room test: 181 bytes written when the last flag byte is due.
                                           SmallCapacity{160, 213, 184}, SmallCapacity{160, 212, 0}));

TEST(LzOverflow, LengthsTheHeaderCannotCarryAreRefused) {
  LzEncoder encoder;
  std::vector<uint8_t> input(16384, 0);
  std::vector<uint8_t> out(kCapacity);
  EXPECT_THROW(encoder.Encode(input.data(), 16384, out.data(), kCapacity), OutputOverflow);
  EXPECT_THROW(encoder.Encode(input.data(), -1, out.data(), kCapacity), OutputOverflow);
  EXPECT_NO_THROW(encoder.Encode(input.data(), 16383, out.data(), kCapacity));
}

// ---------------------------------------------------------------------------
// Choices that show in the stream.

TEST(LzChoices, CandidateWhoseQuickTestWouldLookPastTheInputIsPassedOver) {
  struct Case {
    const char* input;
    const char* tokens;
  };
  const Case cases[] = {
      // At the last search (cap 3) the quick test would look at the byte after the
      // input: the three-byte repeat stays literals.
      {"abcXYZabc", "1 [61] 1 [62] 1 [63] 1 [58] 1 [59] 1 [5A] 1 [61] 1 [62] 1 [63]"},
      // At position 12 (cap 5) the nearer "abcd" makes best 4; the farther
      // "abcde", one longer, would need the byte after the input: passed over, so
      // the nearer match of 4 goes out, not a match of 5 at distance 12.
      {"abcde#abcdX%abcde",
       "1 [61] 1 [62] 1 [63] 1 [64] 1 [65] 1 [23] 0 [FA] 1 1 1 0 1 1 [58] 1 [25] 0 [FA] 1 1 1 0 1 1 [65]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::vector<uint8_t> input = FromText(c.input);
    EXPECT_EQ(EncodeBlock(input),
              PackLzTokens(static_cast<int>(input.size()), std::string(c.tokens) + kEndToken));
  }
}

TEST(LzChoices, OfEquallyLongMatchesTheNearestWins) {
  // At 12 "wxyz" matches 4 at distance 6 and, passing the quick test (A = A), 4 at
  // distance 12: the nearer stays.
  const std::vector<uint8_t> input = FromText("wxyz0Awxyz1Bwxyz2A+-");
  const std::string tokens = LiteralTokens(input, 0, 6) + " 0 [FA] 1 1 1 0 1" + LiteralTokens(input, 10, 2) +
                             " 0 [FA] 1 1 1 0 1" + LiteralTokens(input, 16, 4) + kEndToken;
  EXPECT_EQ(EncodeBlock(input), PackLzTokens(static_cast<int>(input.size()), tokens));
}

TEST(LzChoices, LongerMatchOneStepLaterIsPreferred) {
  // At 10 "bcde" matches 4 (distance 10); at 11 "cdefg" matches 5 at distance 6.
  // The byte at 10 goes out as a literal and the longer match wins.
  const std::vector<uint8_t> input = FromText("bcdeQcdefgbcdefgh!+");
  //                                           0123456789012345678
  const std::vector<uint8_t> block = EncodeBlock(input);
  std::vector<uint8_t> decoded;
  ASSERT_TRUE(sim::DecodeLzBlock(block.data(), static_cast<int>(block.size()), decoded));
  EXPECT_EQ(decoded, input);
  const std::string tokens = LiteralTokens(input, 0, 11) + " 0 [FA] 1 1 1 0 0 1" + LiteralTokens(input, 16, 3) +
                             kEndToken;
  EXPECT_EQ(block, PackLzTokens(static_cast<int>(input.size()), tokens));
}

TEST(LzChoices, TablesStartEmptyForEveryBlock) {
  // A block encoded after another must not find matches in the earlier input.
  const std::vector<uint8_t> first = UniqueTriples(3000, 21);
  std::vector<uint8_t> second(first.begin() + 1000, first.begin() + 1400);
  LzEncoder fresh;
  const std::vector<uint8_t> alone = EncodeBlock(fresh, second);
  LzEncoder used;
  EncodeBlock(used, first);
  EXPECT_EQ(EncodeBlock(used, second), alone);
  EXPECT_EQ(static_cast<int>(alone.size()), 400 + 4 + 402 / 8);
}

}  // namespace
}  // namespace rz
