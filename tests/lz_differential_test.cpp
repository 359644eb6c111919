// SPDX-License-Identifier: MIT
// The production encoder looks at far fewer candidates than the plain walk of the
// reference encoder; its blocks must still be the reference's byte for byte. The
// inputs here are the ones that give the search the most to choose from: long
// candidate lists that fail late, runs, few symbols (every length of match, many
// ties), repeats at the window's edge and at the length cap, every length of
// input up to a whole track, and blocks at the edge of their capacity.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "link/lz_encoder.h"
#include "support/lz_reference.h"
#include "support/lz_tokens.h"

namespace rz {
namespace {

constexpr int kCapacity = 16384;

// The block, or empty when the encoder refused it for its capacity.
std::vector<uint8_t> Encode(LzEncoder& encoder, const std::vector<uint8_t>& input, int capacity = kCapacity) {
  // Input and output in exact-size allocations: the sanitizer builds catch a read
  // or write beyond them.
  const std::vector<uint8_t> exact(input);
  std::vector<uint8_t> out(static_cast<size_t>(capacity));
  try {
    out.resize(static_cast<size_t>(encoder.Encode(exact.data(), static_cast<int>(exact.size()), out.data(), capacity)));
  } catch (const OutputOverflow&) {
    out.clear();
  }
  return out;
}

enum class Kind {
  Random,          // any byte
  Symbols,         // `param` distinct bytes
  WordAndVarying,  // a word of `param` bytes, then one byte of 256
  WordAndFew,      // a word of `param` bytes, then one of two bytes: ties everywhere
  SparseZeros,     // zeros, one byte in `param` random
  ZeroRunsAndFew,  // zero runs of 1..param, each ended by one of three bytes
  OneValue,
  Period2,
  Runs250,         // runs of 250 zeros, each ended by two varying bytes
  FormattedEmpty,  // E5 with a short record head every 262 bytes
  PeriodNearCap,   // a random stretch of `param` bytes repeated, one byte in 97 changed
};

struct Shape {
  const char* name;
  Kind kind;
  int param;
};

std::vector<uint8_t> Make(const Shape& s, int n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(static_cast<size_t>(n));
  auto any = [&rng] { return static_cast<uint8_t>(rng()); };
  auto below = [&rng](int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); };
  switch (s.kind) {
    case Kind::Random:
      for (auto& b : v) b = any();
      break;
    case Kind::Symbols:
      for (auto& b : v) b = static_cast<uint8_t>('a' + below(s.param));
      break;
    case Kind::WordAndVarying:
    case Kind::WordAndFew:
      for (int i = 0; i < n; ++i) {
        const int at = i % (s.param + 1);
        if (at < s.param) v[i] = static_cast<uint8_t>('a' + at);
        else v[i] = s.kind == Kind::WordAndFew ? static_cast<uint8_t>('0' + below(2)) : any();
      }
      break;
    case Kind::SparseZeros:
      for (auto& b : v) b = below(s.param) == 0 ? any() : 0;
      break;
    case Kind::ZeroRunsAndFew:
      for (int i = 0; i < n;) {
        for (int k = 1 + below(s.param); k > 0 && i < n; --k) v[i++] = 0;
        if (i < n) v[i++] = static_cast<uint8_t>(1 + below(3));
      }
      break;
    case Kind::OneValue:
      for (auto& b : v) b = 0xE5;
      break;
    case Kind::Period2:
      for (int i = 0; i < n; ++i) v[i] = (i & 1) ? 0x4E : 0x00;
      break;
    case Kind::Runs250:
      for (int i = 0; i < n; ++i) v[i] = (i % 252 < 250) ? 0x00 : any();
      break;
    case Kind::FormattedEmpty:
      for (int i = 0; i < n; ++i) {
        const int r = i % 262;
        v[i] = static_cast<uint8_t>(r < 6 ? (i / 262) * 7 + r : 0xE5);
      }
      break;
    case Kind::PeriodNearCap:
      for (int i = 0; i < n; ++i) {
        v[i] = i < s.param ? any() : v[i - s.param];
        if (i >= s.param && below(97) == 0) v[i] = any();
      }
      break;
  }
  return v;
}

const Shape kShapes[] = {
    {"Random", Kind::Random, 0},
    {"TwoSymbols", Kind::Symbols, 2},
    {"ThreeSymbols", Kind::Symbols, 3},
    {"FourSymbols", Kind::Symbols, 4},
    {"AbcVarying", Kind::WordAndVarying, 3},
    {"AbcdVarying", Kind::WordAndVarying, 4},
    {"EightLettersVarying", Kind::WordAndVarying, 8},
    {"AbcTwoEndings", Kind::WordAndFew, 3},
    {"AbcdTwoEndings", Kind::WordAndFew, 4},
    {"SixLettersTwoEndings", Kind::WordAndFew, 6},
    {"SparseZeros", Kind::SparseZeros, 7},
    {"SparserZeros", Kind::SparseZeros, 40},
    {"ZeroRunsShort", Kind::ZeroRunsAndFew, 8},
    {"ZeroRunsLong", Kind::ZeroRunsAndFew, 300},
    {"OneValue", Kind::OneValue, 0},
    {"Period2", Kind::Period2, 0},
    {"Runs250", Kind::Runs250, 0},
    {"FormattedEmpty", Kind::FormattedEmpty, 0},
    {"Period271", Kind::PeriodNearCap, 271},
    {"Period272", Kind::PeriodNearCap, 272},
    {"Period273", Kind::PeriodNearCap, 273},
    {"Period274", Kind::PeriodNearCap, 274},
};

class LzSameAsReference : public ::testing::TestWithParam<Shape> {};

TEST_P(LzSameAsReference, AtEverySmallLengthAndTheTrackLengths) {
  const Shape& s = GetParam();
  LzEncoder encoder;  // one encoder for every block, as a connection has
  std::vector<int> lengths;
  for (int n = 0; n <= 40; ++n) lengths.push_back(n);
  for (int n : {255, 256, 271, 272, 273, 274, 275, 276, 545, 546, 547, 1024, 4096, 6656, 8190, 8191, 8192, 8193,
                8194, 8463, 8464, 8465, 12287, 12288, 14336, 16383}) {
    lengths.push_back(n);
  }
  uint32_t seed = 1;
  for (int n : lengths) {
    const std::vector<uint8_t> input = Make(s, n, seed++);
    SCOPED_TRACE(n);
    ASSERT_EQ(Encode(encoder, input), test::ReferenceLzEncode(input));
  }
}

INSTANTIATE_TEST_SUITE_P(Lz, LzSameAsReference, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& p) { return std::string(p.param.name); });

// Lengths of a track payload: each block ends at another place of the same input,
// so the end of the input meets every kind of match and tie. Every length up to
// 2048, then every 37th and those next to each multiple of 256 up to a whole track
// (every single one would take the plain walk minutes under the sanitizers).
TEST(LzSameAsReferenceEveryLength, UpToAWholeTrack) {
  // Pieces of the shapes above one after another, 600 bytes each.
  std::vector<uint8_t> whole;
  uint32_t seed = 7;
  while (whole.size() < 12288) {
    for (const Shape& s : kShapes) {
      const std::vector<uint8_t> piece = Make(s, 600, seed++);
      whole.insert(whole.end(), piece.begin(), piece.end());
    }
  }
  whole.resize(12288);
  LzEncoder encoder;
  std::vector<int> lengths;
  for (int n = 0; n <= 12288; ++n) {
    const int r = n % 256;
    if (n <= 2048 || n % 37 == 0 || r <= 1 || r == 255) lengths.push_back(n);
  }
  for (int n : lengths) {
    const std::vector<uint8_t> input(whole.begin(), whole.begin() + n);
    SCOPED_TRACE(n);
    ASSERT_EQ(Encode(encoder, input), test::ReferenceLzEncode(input));
  }
}

// Matches found 8191 bytes back but not 8192, and long runs that straddle the
// window's edge: the shifted walk must stop at the same place as the plain one.
TEST(LzSameAsReferenceWindow, RepeatsAtTheEdge) {
  LzEncoder encoder;
  for (int distance = 8185; distance <= 8196; ++distance) {
    for (const Shape& s : {Shape{"Random", Kind::Random, 0}, Shape{"TwoEndings", Kind::WordAndFew, 4}}) {
      std::vector<uint8_t> input = Make(s, 16383, static_cast<uint32_t>(distance));
      std::mt19937 rng(static_cast<uint32_t>(distance));
      for (int i = 0; i < 40; ++i) {
        const int at = distance + static_cast<int>(rng() % static_cast<unsigned>(16383 - distance - 300));
        const int length = 3 + static_cast<int>(rng() % 280);
        for (int k = 0; k < length; ++k) input[static_cast<size_t>(at + k)] = input[static_cast<size_t>(at + k - distance)];
      }
      SCOPED_TRACE(distance);
      ASSERT_EQ(Encode(encoder, input), test::ReferenceLzEncode(input));
    }
  }
}

// Blocks at the edge of their capacity: both refuse, or both give the same bytes.
struct CapacityCase {
  const char* name;
  Shape shape;
  int n;
  int lowest;   // capacities lowest..highest
  int highest;
};

class LzSameAsReferenceAtCapacity : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(LzSameAsReferenceAtCapacity, RefusesOrMatches) {
  const CapacityCase& c = GetParam();
  const std::vector<uint8_t> input = Make(c.shape, c.n, 5);
  LzEncoder encoder;
  int refused = 0;
  for (int capacity = c.lowest; capacity <= c.highest; ++capacity) {
    SCOPED_TRACE(capacity);
    const std::vector<uint8_t> block = Encode(encoder, input, capacity);
    ASSERT_EQ(block, test::ReferenceLzEncode(input, capacity));
    refused += block.empty() ? 1 : 0;
  }
  // The range holds both outcomes.
  EXPECT_GT(refused, 0);
  EXPECT_LT(refused, c.highest - c.lowest + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Lz, LzSameAsReferenceAtCapacity,
    ::testing::Values(CapacityCase{"FourSymbols", {"", Kind::Symbols, 4}, 600, 4, 700},
                      CapacityCase{"AbcdTwoEndings", {"", Kind::WordAndFew, 4}, 900, 4, 700},
                      CapacityCase{"SparseZeros", {"", Kind::SparseZeros, 7}, 900, 4, 900},
                      CapacityCase{"RandomWholeTrack", {"", Kind::Random, 0}, 14336, 16150, 16240}),
    [](const ::testing::TestParamInfo<CapacityCase>& p) { return std::string(p.param.name); });

TEST(LzSameAsReferenceAtCapacity, LiteralsAroundTheLongestThatFits) {
  LzEncoder encoder;
  for (int n : {14531, 14532, 14533, 14534, 14535}) {
    const std::vector<uint8_t> input = test::UniqueTriples(n, 5);
    SCOPED_TRACE(n);
    const std::vector<uint8_t> block = Encode(encoder, input);
    ASSERT_EQ(block, test::ReferenceLzEncode(input));
    EXPECT_EQ(block.empty(), n >= 14534);
  }
}

}  // namespace
}  // namespace rz
