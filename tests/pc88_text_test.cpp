// SPDX-License-Identifier: MIT
// PC-8801 text bytes to UTF-8 and back: every byte string the listing prints comes
// back as the same bytes, in both character sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/pc88_text.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;

std::string Decode(const Bytes& b, Pc88Charset c) {
  std::string out;
  AppendPc88Text(out, b.data(), b.size(), c);
  return out;
}

void ExpectBack(const Bytes& b, Pc88Charset c) {
  const std::string text = Decode(b, c);
  const Pc88Bytes back = Utf8ToPc88Text(text, c);
  ASSERT_TRUE(back.ok) << text << ": " << back.error;
  ASSERT_EQ(back.bytes, b) << text;
}

TEST(Pc88Text, EveryTwoByteStringComesBack) {
  for (Pc88Charset c : {Pc88Charset::Kanji, Pc88Charset::Graphics}) {
    for (int a = 0; a < 256; ++a) {
      for (int b = 0; b < 256; ++b) ExpectBack({static_cast<uint8_t>(a), static_cast<uint8_t>(b)}, c);
    }
  }
}

TEST(Pc88Text, TextsThatLookLikeEscapesComeBack) {
  const std::vector<Bytes> cases = {
      {'\\', 'x', '4', '1'},           {'\\', 'x', 'f', 'F', 'A'},  {'\\', '\\', 'x', '8', '0'},
      {'\\', 'x', '4'},                {'\\', 'x', 'G', '1'},       {'\\'},
      {0x8A, 0xBF, '\\', 'x', '0', '0'}, {0xF2, 0x94, 0x4E, 0xF2}, {0x87, 0x90, 0x81, 0xE0},
      {0xED, 0x40, 0xFA, 0x40},        {0x95, ' ', 0x84, 0x9F},     {0xEC, 0xED, 0x20},
  };
  for (Pc88Charset c : {Pc88Charset::Kanji, Pc88Charset::Graphics}) {
    for (const Bytes& b : cases) ExpectBack(b, c);
  }
}

struct EncodeCase {
  const char* text;
  Pc88Charset charset;
  Bytes bytes;
};

TEST(Pc88Text, CharactersBecomeTheirBytes) {
  const EncodeCase cases[] = {
      {"A ｱﾝ", Pc88Charset::Kanji, {'A', ' ', 0xB1, 0xDD}},
      {"漢字", Pc88Charset::Kanji, {0x8A, 0xBF, 0x8E, 0x9A}},
      {"年", Pc88Charset::Kanji, {0x94, 0x4E}},     // the kanji pair with kanji
      {"年", Pc88Charset::Graphics, {0xF2}},        // the graphic character without
      {"┼═♠▁", Pc88Charset::Graphics, {0x8F, 0xE0, 0xE8, 0x80}},
      {"\\xFF\\x0d¥", Pc88Charset::Kanji, {0xFF, 0x0D, 0x5C}},
      {"\\X41\\x4", Pc88Charset::Kanji, {'\\', 'X', '4', '1', '\\', 'x', '4'}},
  };
  for (const EncodeCase& c : cases) {
    const Pc88Bytes b = Utf8ToPc88Text(c.text, c.charset);
    ASSERT_TRUE(b.ok) << c.text << ": " << b.error;
    EXPECT_EQ(b.bytes, c.bytes) << c.text;
  }
}

TEST(Pc88Text, CharactersWithoutBytesAreNamed) {
  const Pc88Bytes kanji = Utf8ToPc88Text("AB漢", Pc88Charset::Graphics);
  EXPECT_FALSE(kanji.ok);
  EXPECT_EQ(kanji.badOffset, 2u);
  EXPECT_NE(kanji.error.find("U+6F22"), std::string::npos) << kanji.error;
  const Pc88Bytes emoji = Utf8ToPc88Text("x😀", Pc88Charset::Kanji);
  EXPECT_FALSE(emoji.ok);
  EXPECT_EQ(emoji.badOffset, 1u);
  const Pc88Bytes broken = Utf8ToPc88Text("x\xE3\x81", Pc88Charset::Kanji);
  EXPECT_FALSE(broken.ok);
  EXPECT_NE(broken.error.find("UTF-8"), std::string::npos);
}

TEST(Pc88Text, KanjiListsLoneGraphicsWithPairsEscaped) {
  EXPECT_EQ(Decode({0xF2, 0x94, 0x4E}, Pc88Charset::Kanji), "\\xF2年");
  EXPECT_EQ(Decode({0xF2}, Pc88Charset::Graphics), "年");
  EXPECT_EQ(Decode({'\\', 'x', '4', '1'}, Pc88Charset::Kanji), "\\x5Cx41");
  EXPECT_EQ(Decode({'\\', 'A'}, Pc88Charset::Kanji), "\\A");
}

}  // namespace
}  // namespace rz
