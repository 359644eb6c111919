// SPDX-License-Identifier: MIT
// Shift-JIS names: conversion both ways, bytes that do not decode, and cutting
// without splitting a double-byte character.
#include <gtest/gtest.h>

#include <string>

#include "image/sjis.h"

namespace rz {
namespace {

struct RoundTrip {
  const char* name;
  std::string utf8;
  std::string sjis;
};

class SjisRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SjisRoundTrip, ConvertsBothWays) {
  const RoundTrip& c = GetParam();
  EXPECT_EQ(Utf8ToSjis(c.utf8), c.sjis);
  EXPECT_EQ(SjisToUtf8(c.sjis), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(Cases, SjisRoundTrip,
                         ::testing::Values(RoundTrip{"Ascii", "GAME DISK 1", "GAME DISK 1"},
                                           RoundTrip{"Empty", "", ""},
                                           RoundTrip{"Hiragana", "ゲーム", "\x83\x51\x81\x5b\x83\x80"},
                                           RoundTrip{"HalfWidthKana", "ｹﾞｰﾑ", "\xb9\xde\xb0\xd1"},
                                           RoundTrip{"Kanji", "漢字", "\x8a\xbf\x8e\x9a"},
                                           RoundTrip{"NecSpecial", "①", "\x87\x40"},
                                           RoundTrip{"Mixed", "Aあ1ｱ", "A\x82\xa0" "1\xb1"}),
                         [](const auto& p) { return std::string(p.param.name); });

struct Undecodable {
  const char* name;
  std::string sjis;
  std::string shown;
};

class SjisUndecodable : public ::testing::TestWithParam<Undecodable> {};

TEST_P(SjisUndecodable, ShowsEveryByteThatDoesNotDecode) {
  EXPECT_EQ(SjisToUtf8(GetParam().sjis), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SjisUndecodable,
    ::testing::Values(Undecodable{"Byte80", "A\x80" "B", "A\\x80B"},
                      Undecodable{"ByteA0", "\xa0", "\\xA0"},
                      Undecodable{"ByteFF", "\xff\xfe", "\\xFF\\xFE"},
                      Undecodable{"LeadByteAtEnd", "AB\x82", "AB\\x82"},
                      // The byte after a bad lead byte is still shown as itself.
                      Undecodable{"LeadWithBadTrail", "\x82 X", "\\x82 X"},
                      Undecodable{"GoodAfterBad", "\xff\x82\xa0", "\\xFFあ"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Utf8ToSjis, CharactersWithoutAFormBecomeQuestionMarks) {
  struct Case {
    std::string utf8;
    std::string sjis;
  };
  const Case cases[] = {
      {"A😀B", "A?B"},             // no Shift-JIS form
      {"A\xff" "B", "A?B"},        // not UTF-8 at all
      {"\xe3\x81", "?"},           // a sequence cut at the end
      {"\xe3\x81" "A", "?A"},      // a sequence cut before ASCII
      {"한글あ", "??\x82\xa0"},     // Hangul has no form
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToSjis(c.utf8), c.sjis) << c.utf8;
}

TEST(CutSjis, NeverSplitsADoubleByteCharacter) {
  struct Case {
    std::string sjis;
    size_t max;
    std::string kept;
  };
  const std::string a = "\x82\xa0";  // あ
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOPQ", 16, "ABCDEFGHIJKLMNOP"},
      {"ABC", 16, "ABC"},
      {"A" + a + a, 4, "A" + a},
      {"A" + a + a, 5, "A" + a + a},
      {a + a, 3, a},
      {a, 1, ""},
      {"\xb1\xb2\xb3", 2, "\xb1\xb2"},              // half-width kana are single bytes
      {"AB\x82", 16, "AB\x82"},                     // a lone lead byte at the end stays one byte
      {"A\x82\x20", 2, "A\x82"},                    // a lead byte without a trail counts alone
      {"\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40" "A" "\x81\x40", 16,
       "\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40" "A"},
      {"", 16, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CutSjis(c.sjis, c.max), c.kept) << c.max;
}

TEST(SjisBytes, Classes) {
  struct Case {
    uint8_t b;
    bool lead;
    bool trail;
  };
  const Case cases[] = {{0x40, false, true}, {0x7E, false, true}, {0x7F, false, false}, {0x80, false, true},
                        {0x81, true, true},  {0x9F, true, true},  {0xA0, false, true},  {0xDF, false, true},
                        {0xE0, true, true},  {0xFC, true, true},  {0xFD, false, false}, {0x3F, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsSjisLeadByte(c.b), c.lead) << int(c.b);
    EXPECT_EQ(IsSjisTrailByte(c.b), c.trail) << int(c.b);
  }
}

}  // namespace
}  // namespace rz
