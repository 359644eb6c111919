// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log_bridge.h"
#include "link/block_decoder.h"
#include "support/recording_receiver.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Repeat(uint8_t v, size_t n) { return Bytes(n, v); }

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes Sequence(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 3 + 1);
  return b;
}

struct DecodeCase {
  const char* name;
  Bytes block;
  int capacity;
  bool ok;
  Bytes written;  // the first bytes of the output; the rest keeps its filler
};

constexpr uint8_t kFiller = 0xEE;
constexpr size_t kOutputSize = 300;

TEST(BlockDecoderTest, ExpandsStoredAndRunLengthBlocks) {
  const DecodeCase cases[] = {
      {"run-length", {0x09, 0x40, 0x83, 0x41, 0x02, 0x42, 0x43, 0x44}, 300, true,
       {0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x42, 0x43, 0x44}},
      {"run-length cut to capacity", {0x09, 0x40, 0x83, 0x41, 0x02, 0x42, 0x43, 0x44}, 4, true, Repeat(0x41, 4)},
      {"run-length cut inside a literal", {0x09, 0x40, 0x83, 0x41, 0x02, 0x42, 0x43, 0x44}, 7, true,
       {0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x42}},
      {"stored, bytes after the body ignored", {0x05, 0x00, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x12, 0x34}, 300, true,
       {0x48, 0x45, 0x4C, 0x4C, 0x4F}},
      {"stored cut to capacity", {0x05, 0x00, 0x48, 0x45, 0x4C, 0x4C, 0x4F}, 2, true, {0x48, 0x45}},
      {"repeat longer than n", {0x04, 0x40, 0x85, 0x5A}, 300, true, Repeat(0x5A, 4)},
      {"items beyond n ignored", {0x04, 0x40, 0x85, 0x5A, 0x00, 0x11, 0xFF}, 300, true, Repeat(0x5A, 4)},
      {"literal crossing n needs only its bytes up to n", {0x03, 0x40, 0x04, 0x41, 0x42, 0x43}, 300, true,
       {0x41, 0x42, 0x43}},
      {"stored, n 0", {0x00, 0x00}, 300, true, {}},
      {"run-length, n 0", {0x00, 0x40}, 300, true, {}},
      {"capacity 0", {0x09, 0x40, 0x83, 0x41, 0x02, 0x42, 0x43, 0x44}, 0, true, {}},
      {"negative capacity", {0x05, 0x00, 1, 2, 3, 4, 5}, -1, true, {}},
      {"control 0x00 copies one byte", {0x01, 0x40, 0x00, 0xAA}, 300, true, {0xAA}},
      {"control 0x7F copies 128", Join({{0x80, 0x40, 0x7F}, Sequence(128)}), 300, true, Sequence(128)},
      {"control 0x80 repeats 3 times", {0x03, 0x40, 0x80, 0x77}, 300, true, Repeat(0x77, 3)},
      {"control 0xFF repeats 130 times", {0x82, 0x40, 0xFF, 0x66}, 300, true, Repeat(0x66, 130)},
      {"mixed items", {0x0A, 0x40, 0x81, 0x00, 0x01, 0xAB, 0xCD, 0x82, 0xFF, 0x00, 0x01}, 300, true,
       {0x00, 0x00, 0x00, 0x00, 0xAB, 0xCD, 0xFF, 0xFF, 0xFF, 0xFF}},
      // A body that ends before n bytes are produced is damaged: refused whole.
      {"stored body short", {0x05, 0x00, 0x48, 0x45, 0x4C}, 300, false, {}},
      {"stored body short beyond capacity", {0x05, 0x00, 0x48, 0x45, 0x4C}, 2, false, {}},
      {"run-length body empty", {0x05, 0x40}, 300, false, {}},
      {"literal short", {0x05, 0x40, 0x04, 0x41, 0x42}, 300, false, {}},
      {"repeat without its byte", {0x05, 0x40, 0x81, 0x01, 0x85}, 300, false, {}},
      {"items end early", {0x09, 0x40, 0x83, 0x41}, 300, false, {}},
      {"items end early beyond capacity", {0x09, 0x40, 0x83, 0x41}, 4, false, {}},
      {"half a header", {0x05}, 300, false, {}},
      {"no header", {}, 300, false, {}},
  };
  test::RecordingReceiver log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes output(kOutputSize, kFiller);
    // The block sits in a vector of exactly its size, so a read past it shows
    // under the address sanitizer.
    const Bytes block = c.block;
    EXPECT_EQ(DecodeBlock(output.data(), c.capacity, block.data(), static_cast<int>(block.size())), c.ok);
    Bytes expected = c.written;
    expected.resize(kOutputSize, kFiller);
    EXPECT_EQ(output, expected);
  }
  EXPECT_TRUE(log.Entries().empty());
}

TEST(BlockDecoderTest, LargestStoredBlock) {
  const Bytes body = Sequence(16383);
  const Bytes block = Join({{0xFF, 0x3F}, body});
  Bytes output(16383, 0);
  EXPECT_TRUE(DecodeBlock(output.data(), 16383, block.data(), static_cast<int>(block.size())));
  EXPECT_EQ(output, body);
}

TEST(BlockDecoderTest, RefusesMethodsItDoesNotDecodeWhateverTheVerboseSetting) {
  const Bytes blocks[] = {{0x10, 0x80}, {0x10, 0xC0}, {0x10, 0x80, 0x01, 0x02, 0x03}, {0x00, 0xC0}};
  for (bool verbose : {false, true}) {
    verboseOn = verbose;
    for (const auto& block : blocks) {
      test::RecordingReceiver log;
      Bytes output(32, kFiller);
      EXPECT_FALSE(DecodeBlock(output.data(), 32, block.data(), static_cast<int>(block.size())));
      EXPECT_EQ(output, Bytes(32, kFiller));
      EXPECT_EQ(log.Lines(), std::vector<std::string>{"unsupported-compression method"});
    }
  }
  verboseOn = false;
}

}  // namespace
}  // namespace rz
