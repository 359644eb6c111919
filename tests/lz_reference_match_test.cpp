// SPDX-License-Identifier: MIT
// The production encoder passes over candidates it can prove cannot win; its blocks
// must still be exactly those of the plain reading of the rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "link/lz_encoder.h"
#include "support/lz_reference.h"

namespace rz {
namespace {

std::vector<uint8_t> Encode(LzEncoder& encoder, const std::vector<uint8_t>& input) {
  std::vector<uint8_t> out(16384);
  try {
    out.resize(static_cast<size_t>(encoder.Encode(input.data(), static_cast<int>(input.size()), out.data(), 16384)));
  } catch (const OutputOverflow&) {
    out.clear();
  }
  return out;
}

// Runs of random lengths of a few byte values, with random bytes between: the
// shapes where runs meet runs of equal, shorter and longer length.
std::vector<uint8_t> RunsInput(std::mt19937& rng, int n, int maxRun, int values) {
  std::vector<uint8_t> v;
  while (static_cast<int>(v.size()) < n) {
    const int len = 1 + static_cast<int>(rng() % static_cast<unsigned>(maxRun));
    const auto value = static_cast<uint8_t>(rng() % static_cast<unsigned>(values));
    for (int i = 0; i < len && static_cast<int>(v.size()) < n; ++i) v.push_back(value);
    if (rng() % 3 == 0 && static_cast<int>(v.size()) < n) v.push_back(static_cast<uint8_t>(rng()));
  }
  return v;
}

struct Shape {
  const char* name;
  int maxRun;
  int values;
};

class LzMatchesReference : public ::testing::TestWithParam<Shape> {};

TEST_P(LzMatchesReference, OnRunsOfManyLengths) {
  const Shape& s = GetParam();
  std::mt19937 rng(static_cast<uint32_t>(s.maxRun * 31 + s.values));
  LzEncoder encoder;
  for (int i = 0; i < 60; ++i) {
    const int n = i < 20 ? i + 3 : static_cast<int>(rng() % 16384);
    const std::vector<uint8_t> input = RunsInput(rng, n, s.maxRun, s.values);
    SCOPED_TRACE(n);
    ASSERT_EQ(Encode(encoder, input), test::ReferenceLzEncode(input));
  }
}

INSTANTIATE_TEST_SUITE_P(Lz, LzMatchesReference,
                         ::testing::Values(Shape{"ShortRunsTwoValues", 8, 2}, Shape{"ShortRunsOneValue", 6, 1},
                                           Shape{"MediumRuns", 40, 3}, Shape{"LongRuns", 400, 2},
                                           Shape{"VeryLongRuns", 3000, 2}, Shape{"Text", 3, 40}),
                         [](const ::testing::TestParamInfo<Shape>& p) { return std::string(p.param.name); });

TEST(LzMatchesReference, OnRunsAtTheWindowEdge) {
  // Equal runs 8191 and 8192 bytes apart, and a run that straddles the edge.
  LzEncoder encoder;
  for (int gap : {8185, 8186, 8187, 8188, 8189, 8190, 8191, 8192}) {
    std::vector<uint8_t> input(16383);
    std::mt19937 rng(static_cast<uint32_t>(gap));
    for (auto& b : input) b = static_cast<uint8_t>(rng());
    for (int i = 100; i < 120; ++i) input[static_cast<size_t>(i)] = 0;
    for (int i = 100 + gap; i < 120 + gap; ++i) input[static_cast<size_t>(i)] = 0;
    for (int i = 5000; i < 5400; ++i) input[static_cast<size_t>(i)] = 7;
    for (int i = 5000 + gap - 3; i < 5400 + gap + 3; ++i) input[static_cast<size_t>(i)] = 7;
    SCOPED_TRACE(gap);
    ASSERT_EQ(Encode(encoder, input), test::ReferenceLzEncode(input));
  }
}

}  // namespace
}  // namespace rz
