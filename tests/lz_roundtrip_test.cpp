// SPDX-License-Identifier: MIT
// Blocks from the encoder expand back to their input through the client's
// expansion, and the expansion refuses streams that are malformed.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "link/lz_encoder.h"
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

constexpr int kCapacity = 16384;

// Ordered from data that hardly repeats to patterns that stress one part of the match search;
// Mixed puts several of them into one input.
enum class Shape { Random, Run, ShortPeriod, Text, FormattedTrack, SparseBits, Mixed };

// Builds n bytes that depend only on the shape, n and seed, so a failing case can be made again
// from those three. A length of 0 gives an empty vector in every shape.
std::vector<uint8_t> MakeInput(Shape shape, int n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(static_cast<size_t>(n));
  switch (shape) {
    case Shape::Random:
      for (auto& b : v) b = static_cast<uint8_t>(rng());
      break;
    case Shape::Run:
      for (auto& b : v) b = static_cast<uint8_t>(seed);
      break;
    case Shape::ShortPeriod: {
      // Periods run from 1 to 9. Because 37 is odd, the bytes within one period all differ modulo
      // 256, so the data repeats at exactly this distance and at its multiples.
      const size_t period = 1 + rng() % 9;
      for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>((i % period) * 37 + seed);
      break;
    }
    case Shape::Text: {
      static const char* const words[] = {"10 PRINT ", "GOTO ", "\"HELLO\"", " FOR I=1 TO 10", ":NEXT", "\r\n",
                                          "CLS", "LOCATE ", "DATA 0,1,2,3", " REM "};
      // Whole words are appended until there is enough text, so it may run past n; the copy below
      // takes just the first n characters. The 10 in the draw has to stay equal to the number of
      // words.
      std::string text;
      while (text.size() < v.size()) text += words[rng() % 10];
      for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(text[i]);
      break;
    }
    case Shape::FormattedTrack:
      // Mostly one value, with a few bytes of record heads every 256 bytes.
      for (size_t i = 0; i < v.size(); ++i) {
        // Each head starts with its sector number and counts up: byte 256 is 1 and byte 513 is 2 +
        // 1 = 3. Neighbouring heads therefore share values shifted by one place, between runs of
        // 252 equal bytes.
        v[i] = (i % 256) < 4 ? static_cast<uint8_t>(i / 256 + (i % 256)) : 0xE5;
      }
      break;
    case Shape::SparseBits:
      for (auto& b : v) b = (rng() % 7 == 0) ? static_cast<uint8_t>(rng()) : 0;
      break;
    case Shape::Mixed: {
      size_t i = 0;
      while (i < v.size()) {
        // Stretches of 1 to 600 bytes can be longer than the longest match, 272, so one repeat may
        // need several matches.
        const size_t len = 1 + rng() % 600;
        const int kind = static_cast<int>(rng() % 4);
        for (size_t k = 0; k < len && i < v.size(); ++k, ++i) {
          // Kind 2 copies from 8191 back, the farthest distance a match can have, and counts
          // upward until that much data exists. Kind 3 picks each byte on its own from the last
          // 300, so values recur but long repeats are rare; the test for i >= 300 keeps the lowest
          // index, 300 - 1 - 299, at 0.
          if (kind == 0) v[i] = static_cast<uint8_t>(rng());
          else if (kind == 1) v[i] = 0x20;
          else if (kind == 2 && i >= 8191) v[i] = v[i - 8191];  // at the window's edge
          else if (kind == 2) v[i] = static_cast<uint8_t>(k);
          else v[i] = i >= 300 ? v[i - 1 - rng() % 300] : static_cast<uint8_t>(rng());
        }
      }
      break;
    }
  }
  return v;
}

// Returns void because the ASSERT macros need it; a failed one leaves this helper only, and the
// caller goes on with its next size.
void ExpectRoundTrip(LzEncoder& encoder, const std::vector<uint8_t>& input) {
  std::vector<uint8_t> block(kCapacity);
  int size = 0;
  try {
    size = encoder.Encode(input.data(), static_cast<int>(input.size()), block.data(), kCapacity);
  } catch (const OutputOverflow&) {
    // Only data that hardly shrinks, at a length where literals no longer fit.
    EXPECT_GE(input.size(), 14534u);
    // The caller keeps using the same encoder, so the next size also shows that an overflow left
    // nothing behind.
    return;
  }
  // The largest block of literals alone, for 14533 bytes, is 14533 + 4 + 1816 = 16353 bytes,
  // within the 16360 allowed here.
  ASSERT_LE(size, kCapacity - 24);
  // The block in an exact-size buffer: the expansion must stay inside it.
  std::vector<uint8_t> exact(block.begin(), block.begin() + size);
  std::vector<uint8_t> out;
  int used = 0;
  ASSERT_TRUE(sim::DecodeLzBlock(exact.data(), size, out, used)) << "n = " << input.size();
  // The expansion must end exactly where the encoder stopped, with no spare byte behind the end
  // token.
  EXPECT_EQ(used, size);
  ASSERT_EQ(out.size(), input.size());
  EXPECT_TRUE(out == input) << "n = " << input.size();
}

struct RoundTripCase {
  const char* name;
  Shape shape;
};

class LzRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(LzRoundTrip, ManySizes) {
  LzEncoder encoder;  // one encoder for every block, as a connection has
  // The sizes stand around the limits: 272 for the longest match, 8191 for the window, 14533 for
  // literals that still fit, and 16383 for the length the header can carry.
  const int sizes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 255, 256, 257, 272, 273, 274, 545, 4096,
                       8191, 8192, 8193, 8465, 12288, 14336, 14533, 14534, 16383};
  uint32_t seed = 1;
  for (int n : sizes) {
    SCOPED_TRACE(n);
    ExpectRoundTrip(encoder, MakeInput(GetParam().shape, n, seed++));
  }
  // A fixed seed gives every shape the same 40 lengths, from 0 to 16383.
  std::mt19937 rng(99);
  for (int i = 0; i < 40; ++i) {
    const int n = static_cast<int>(rng() % 16384);
    SCOPED_TRACE(n);
    ExpectRoundTrip(encoder, MakeInput(GetParam().shape, n, seed++));
  }
}

INSTANTIATE_TEST_SUITE_P(Lz, LzRoundTrip,
                         ::testing::Values(RoundTripCase{"Random", Shape::Random}, RoundTripCase{"Run", Shape::Run},
                                           RoundTripCase{"ShortPeriod", Shape::ShortPeriod},
                                           RoundTripCase{"Text", Shape::Text},
                                           RoundTripCase{"FormattedTrack", Shape::FormattedTrack},
                                           RoundTripCase{"SparseBits", Shape::SparseBits},
                                           RoundTripCase{"Mixed", Shape::Mixed}),
                         CaseName());

TEST(LzRoundTrip, RunsAcrossTheWholeBlock) {
  LzEncoder encoder;
  // A literal and a full match cover 273 bytes, two such pairs 546; the neighbouring sizes leave
  // one or two bytes over.
  for (int n : {274, 275, 546, 547, 548, 16383}) {
    for (int value : {0x00, 0xE5, 0xFF}) {
      SCOPED_TRACE(n);
      const std::vector<uint8_t> input(static_cast<size_t>(n), static_cast<uint8_t>(value));
      ExpectRoundTrip(encoder, input);
    }
  }
  // A run shrinks to about one bit in 18 bytes.
  std::vector<uint8_t> block(kCapacity);
  const std::vector<uint8_t> run(16383, 0xE5);
  // Each 273 bytes cost 9 bits for the literal and 26 for the match, so 60 such groups and the
  // rest come to about 270 bytes, far below the bound of 1638.
  EXPECT_LT(encoder.Encode(run.data(), 16383, block.data(), kCapacity), 16383 / 10);
}

// ---------------------------------------------------------------------------
// The expansion refuses what the encoder never makes.

struct Malformed {
  const char* name;
  // The length written to the header, which may disagree with what the tokens expand to.
  int n;
  // Bare digits are flag bits, highest bit of a flag byte first; brackets hold a data byte in hex.
  // "1 [41]" is the literal 0x41 and "0 [00] 0" the end token.
  const char* tokens;
  int cut;             // bytes removed from the end of the block
  bool ok;
};

class LzDecoderStreams : public ::testing::TestWithParam<Malformed> {};

TEST_P(LzDecoderStreams, AcceptOrRefuse) {
  const Malformed& c = GetParam();
  std::vector<uint8_t> block = test::PackLzTokens(c.n, c.tokens);
  block.resize(block.size() - static_cast<size_t>(c.cut));
  std::vector<uint8_t> out;
  EXPECT_EQ(sim::DecodeLzBlock(block.data(), static_cast<int>(block.size()), out), c.ok);
}

// A refused stream breaks a rule on length, distance or completeness: LongMatchPastN makes 1 + 17
// = 18 bytes where n is 17. LongFormLengthThree is accepted although the writer would choose the
// short form at distance 1.
INSTANTIATE_TEST_SUITE_P(
    Lz, LzDecoderStreams,
    ::testing::Values(
        Malformed{"Empty", 0, "0 [00] 0", 0, true},
        Malformed{"OneLiteral", 1, "1 [41] 0 [00] 0", 0, true},
        Malformed{"ShortMatch", 5, "1 [41] 1 [42] 0 [FE] 0 0 [00] 0", 0, true},
        Malformed{"LongFormLengthThree", 4, "1 [41] 0 [FF] 1 1 1 1 0 [00] 0", 0, true},
        Malformed{"EndWithoutItsFlagByte", 6, "1 [31] 1 [32] 1 [33] 1 [34] 1 [35] 1 [36] 0 [00] 0", 1, false},
        Malformed{"NoEndToken", 1, "1 [41] 0 [00] 0", 2, false},
        Malformed{"OnlyTheHeader", 0, "0 [00] 0", 2, false},
        Malformed{"LiteralBeyondN", 0, "1 [41] 0 [00] 0", 0, false},
        Malformed{"EndBeforeN", 2, "1 [41] 0 [00] 0", 0, false},
        Malformed{"ShortMatchBeforeTheStart", 4, "1 [41] 0 [FE] 0 0 [00] 0", 0, false},
        Malformed{"LongMatchBeforeTheStart", 4, "1 [41] 0 [00] 1 1 1 1 0 [00] 0", 0, false},
        Malformed{"Distance8192BeforeTheStart", 8, "1 [41] 0 [00] 1 0 0 0 0 0 0 0 0 0 1 0 [00] 0", 0, false},
        Malformed{"MatchPastN", 3, "1 [41] 0 [FF] 0 0 [00] 0", 0, false},
        Malformed{"LongMatchPastN", 17, "1 [41] 0 [FF] 1 1 1 0 0 0 0 0 1 [00] 0 [00] 0", 0, false},
        Malformed{"CutInsideTheLengthByte", 18, "1 [41] 0 [FF] 1 1 1 0 0 0 0 0 1 [00] 0 [00] 0", 4, false},
        Malformed{"CutInsideTheDistanceCode", 18, "1 [41] 1 1 1 1 1 1 0 [FF] 1 1 0 0 1 0 1 0 1 0 0 0 0", 0,
                  false}),
    CaseName());

TEST(LzDecoder, RefusesOtherMethodsAndTinyBlocks) {
  // The method is the top two bits of the second byte. The first three blocks differ from a valid
  // one-byte block, 01 80 80 41 00, in those bits alone, so nothing else can cause the refusal.
  const std::vector<std::vector<uint8_t>> blocks = {
      {0x01, 0x00, 0x80, 0x41, 0x00},  // stored
      {0x01, 0x40, 0x80, 0x41, 0x00},  // run-length
      {0x01, 0xC0, 0x80, 0x41, 0x00},  // undefined
      {0x00, 0x80},                    // no flag byte
      {0x00},
  };
  for (const auto& b : blocks) {
    std::vector<uint8_t> out{1, 2, 3};
    EXPECT_FALSE(sim::DecodeLzBlock(b.data(), static_cast<int>(b.size()), out));
  }
  std::vector<uint8_t> out;
  EXPECT_FALSE(sim::DecodeLzBlock(nullptr, 0, out));
}

TEST(LzDecoder, LeavesTheBytesAfterTheBlockAlone) {
  // The packet carries the raw data's CRC behind the block.
  const std::vector<uint8_t> block = {0x01, 0x80, 0x80, 0x41, 0x00, 0x12, 0x34};
  std::vector<uint8_t> out;
  int used = 0;
  ASSERT_TRUE(sim::DecodeLzBlock(block.data(), static_cast<int>(block.size()), out, used));
  EXPECT_EQ(out, std::vector<uint8_t>{0x41});
  // Two header bytes, a flag byte, the literal and the end token's byte make 5; a caller finds the
  // CRC at this offset.
  EXPECT_EQ(used, 5);
}

TEST(LzDecoder, CopiesOverlappingMatchesByteByByte) {
  // "ab", then 6 bytes from distance 2: "ababababab".
  const std::vector<uint8_t> block = test::PackLzTokens(8, "1 [61] 1 [62] 0 [FE] 1 1 1 0 0 0 1 0 [00] 0");
  std::vector<uint8_t> out;
  ASSERT_TRUE(sim::DecodeLzBlock(block.data(), static_cast<int>(block.size()), out));
  // The match is longer than its distance, so from its third byte on it reads what the same copy
  // has just written. Two literals and six copied bytes give 8.
  EXPECT_EQ(std::string(out.begin(), out.end()), "abababab");
}

}  // namespace
}  // namespace rz
