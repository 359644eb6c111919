// SPDX-License-Identifier: MIT
// Encoding one track payload (12288 bytes) of typical and of hard contents.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "link/lz_encoder.h"

namespace {

constexpr int kPayload = 12288;
constexpr int kCapacity = 16384;

std::vector<uint8_t> Payload(int kind) {
  std::vector<uint8_t> v(kPayload);
  std::mt19937 rng(1234);
  switch (kind) {
    case 0:  // formatted, empty: E5 fill with a short record head every 256 bytes
      for (size_t i = 0; i < v.size(); ++i) {
        const size_t r = i % 262;
        v[i] = r < 6 ? static_cast<uint8_t>((i / 262) * 7 + r) : 0xE5;
      }
      break;
    case 1: {  // BASIC-like text
      static const char* const words[] = {"PRINT ", "GOTO ", "IF ", "THEN ", "A$=", "CHR$(", "FOR I=1 TO ",
                                          "NEXT", ":", "\r\n", "LOCATE ", "COLOR ", "\"", "0", "1", "20"};
      std::string text;
      int line = 10;
      while (text.size() < v.size()) {
        text += std::to_string(line) + " ";
        line += 10;
        const int words_in_line = 3 + static_cast<int>(rng() % 8);
        for (int w = 0; w < words_in_line; ++w) text += words[rng() % 16];
        text += "\r\n";
      }
      for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(text[i]);
      break;
    }
    case 2: {  // Z80-like code: common opcodes, small immediates, addresses in a few pages
      static const uint8_t ops[] = {0x3E, 0x21, 0xCD, 0xC9, 0x7E, 0x23, 0x77, 0x10, 0x18, 0x20, 0x28, 0xFE,
                                    0xE5, 0xD5, 0xC5, 0xE1, 0xD1, 0xC1, 0x11, 0x01, 0xAF, 0xB7, 0x06, 0x0E};
      size_t i = 0;
      while (i < v.size()) {
        const uint8_t op = ops[rng() % sizeof ops];
        v[i++] = op;
        if (op == 0x21 || op == 0xCD || op == 0x11 || op == 0x01) {
          if (i < v.size()) v[i++] = static_cast<uint8_t>(rng() % 64 * 4);
          if (i < v.size()) v[i++] = static_cast<uint8_t>(0x80 + rng() % 8);
        } else if (op == 0x3E || op == 0x10 || op == 0x18 || op == 0x20 || op == 0x28 || op == 0xFE ||
                   op == 0x06 || op == 0x0E) {
          if (i < v.size()) v[i++] = static_cast<uint8_t>(rng() % 32);
        }
      }
      break;
    }
    case 3:  // random
      for (auto& b : v) b = static_cast<uint8_t>(rng());
      break;
    case 4:  // one byte value throughout
      for (auto& b : v) b = 0xE5;
      break;
    case 5:  // period 2: every position has the same long chain
      for (size_t i = 0; i < v.size(); ++i) v[i] = (i & 1) ? 0x4E : 0x00;
      break;
    case 6:  // "abc" + one varying byte: long chains whose quick tests fail
      for (size_t i = 0; i < v.size(); ++i) v[i] = (i % 4 == 3) ? static_cast<uint8_t>(rng()) : "abc"[i % 4];
      break;
    case 7:  // "abcd" + one varying byte: quick tests pass, every candidate is counted
      for (size_t i = 0; i < v.size(); ++i) v[i] = (i % 5 == 4) ? static_cast<uint8_t>(rng()) : "abcd"[i % 5];
      break;
    case 8:  // mostly zeros with a random byte in seven: many short runs
      for (auto& b : v) b = (rng() % 7 == 0) ? static_cast<uint8_t>(rng()) : 0;
      break;
    case 9:  // runs of 250 bytes of one value, each ended by two varying bytes
      for (size_t i = 0; i < v.size(); ++i) v[i] = (i % 252 < 250) ? 0x00 : static_cast<uint8_t>(rng());
      break;
    case 10:  // two symbols at random: matches of every length, ties everywhere
      for (auto& b : v) b = static_cast<uint8_t>('a' + rng() % 2);
      break;
    case 11:  // "abcd" + one of two bytes: long candidate lists, half of them tied
      for (size_t i = 0; i < v.size(); ++i) v[i] = (i % 5 == 4) ? static_cast<uint8_t>('0' + rng() % 2) : "abcd"[i % 5];
      break;
    case 12:  // "abcdefgh" + one varying byte: the common prefix is longer than a hash
      for (size_t i = 0; i < v.size(); ++i) v[i] = (i % 9 == 8) ? static_cast<uint8_t>(rng()) : "abcdefgh"[i % 9];
      break;
    case 13:  // zero runs of 1 to 300 bytes, each ended by one of three bytes
      for (size_t i = 0; i < v.size();) {
        for (int k = 1 + static_cast<int>(rng() % 300); k > 0 && i < v.size(); --k) v[i++] = 0;
        if (i < v.size()) v[i++] = static_cast<uint8_t>(1 + rng() % 3);
      }
      break;
    case 14:  // 273 random bytes repeated with one byte in 97 changed: matches just over the cap
      for (size_t i = 0; i < v.size(); ++i) {
        v[i] = i < 273 ? static_cast<uint8_t>(rng()) : v[i - 273];
        if (i >= 273 && rng() % 97 == 0) v[i] = static_cast<uint8_t>(rng());
      }
      break;
  }
  return v;
}

const char* const kNames[] = {"FormattedEmpty", "Text",           "Z80Code",      "Random",       "OneValue",
                              "Period2",        "AbcVarying",     "AbcdVarying",  "SparseZeros",  "Runs250",
                              "TwoSymbols",     "AbcdTwoEndings", "EightVarying", "ZeroRunsLong", "Period273"};

void BM_EncodeTrack(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const std::vector<uint8_t> input = Payload(kind);
  std::vector<uint8_t> out(kCapacity);
  rz::LzEncoder encoder;
  int size = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the library's loop form
    try {
      size = encoder.Encode(input.data(), kPayload, out.data(), kCapacity);
    } catch (const rz::OutputOverflow&) {
      size = -1;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(kNames[kind]);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPayload);
  state.counters["block"] = size;
  state.counters["ratio%"] = size * 100.0 / kPayload;
}

BENCHMARK(BM_EncodeTrack)->DenseRange(0, 14)->Unit(benchmark::kMicrosecond);

}  // namespace
