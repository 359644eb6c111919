// SPDX-License-Identifier: MIT
// Listings back to tokenised N88-BASIC: every kind of constant and line reference,
// ELSE and ' with their colons, text kept as typed, lines in any order, the
// refusals naming their line, and tokenising a listing giving back the program it
// was listed from (the sample disk's among them).
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "image/d88_tracks.h"
#include "image/n88_basic_text.h"
#include "image/n88_basic_tokenize.h"
#include "image/n88_fs.h"
#include "sim/virtual_client.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Lines laid out as N88-BASIC keeps them from `base`, ended by the zero link.
Bytes Stored(const std::vector<std::pair<uint16_t, Bytes>>& lines, uint16_t base = kN88ProgramBase) {
  Bytes p;
  for (const auto& [number, body] : lines) {
    const auto next = static_cast<uint16_t>(base + p.size() + 4 + body.size() + 1);
    p.insert(p.end(), {static_cast<uint8_t>(next & 0xFF), static_cast<uint8_t>(next >> 8),
                       static_cast<uint8_t>(number & 0xFF), static_cast<uint8_t>(number >> 8)});
    p.insert(p.end(), body.begin(), body.end());
    p.push_back(0);
  }
  p.push_back(0);
  p.push_back(0);
  return p;
}

struct LineCase {
  const char* name;
  const char* body;  // the line after "10 "
  Bytes stored;      // its bytes, hand-checked against the token tables
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class N88Tokenize : public ::testing::TestWithParam<LineCase> {};

TEST_P(N88Tokenize, LinesAreStoredAsN88BasicStoresThem) {
  const LineCase& c = GetParam();
  const TokenizeResult r = TokenizeN88Listing(std::string("10 ") + c.body + "\n");
  ASSERT_FALSE(r.error) << r.error->message;
  EXPECT_EQ(r.program, Stored({{10, c.stored}}));
  EXPECT_EQ(r.lines, 1);
  // And the listing reads the same.
  EXPECT_EQ(N88BasicToText(r.program, false).text, std::string("10 ") + c.body + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, N88Tokenize,
    ::testing::Values(
        LineCase{"Digits", "A=0+9", {'A', 0xF1, 0x11, 0xF3, 0x1A}},
        LineCase{"OneByte", "A=10+255", {'A', 0xF1, 0x0F, 10, 0xF3, 0x0F, 0xFF}},
        LineCase{"TwoBytes", "A=256+32767", {'A', 0xF1, 0x1C, 0x00, 0x01, 0xF3, 0x1C, 0xFF, 0x7F}},
        LineCase{"Single", "A=.5+1.5+32768!", {'A', 0xF1, 0x1D, 0, 0, 0, 0x80, 0xF3, 0x1D, 0, 0, 0x40, 0x81, 0xF3,
                                              0x1D, 0, 0, 0, 0x90}},
        LineCase{"SingleExponent", "B=1.5E+10+100000!+.01+1E-03",
                 {'B', 0xF1, 0x1D, 0x76, 0x84, 0x5F, 0xA2, 0xF3, 0x1D, 0x00, 0x50, 0x43, 0x91, 0xF3, 0x1D, 0x0A, 0xD7,
                  0x23, 0x7A, 0xF3, 0x1D, 0x6F, 0x12, 0x03, 0x77}},
        LineCase{"Double", "C#=.1#+1D+20+123.4567#",
                 {'C', '#', 0xF1, 0x1F, 0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x4C, 0x7D, 0xF3, 0x1F, 0x00, 0x62, 0xAC,
                  0xC5, 0xEB, 0x78, 0x2D, 0xC3, 0xF3, 0x1F, 0x99, 0x2A, 0x18, 0x95, 0xD4, 0xE9, 0x76, 0x87}},
        LineCase{"HexOctal", "A=&H1F+&O17+&HFFFF", {'A', 0xF1, 0x0C, 0x1F, 0x00, 0xF3, 0x0B, 0x0F, 0x00, 0xF3, 0x0C,
                                                    0xFF, 0xFF}},
        LineCase{"Goto", "GOTO 100", {0x89, ' ', 0x0E, 100, 0}},
        LineCase{"ThenElse", "IF A THEN 10 ELSE 20",
                 {0x8B, ' ', 'A', ' ', 0xDD, ' ', 0x0E, 10, 0, ' ', ':', 0x9F, ' ', 0x0E, 20, 0}},
        LineCase{"OnGosubList", "ON X GOSUB 10,20,300",
                 {0x95, ' ', 'X', ' ', 0x8D, ' ', 0x0E, 10, 0, ',', 0x0E, 20, 0, ',', 0x0E, 0x2C, 0x01}},
        LineCase{"Erl", "IF ERL=100 THEN RESUME NEXT",
                 {0x8B, ' ', 0xE4, 0xF1, 0x0E, 100, 0, ' ', 0xDD, ' ', 0xA6, ' ', 0x83}},
        LineCase{"ListRange", "LIST 10-20", {0x93, ' ', 0x0E, 10, 0, 0xF4, 0x0E, 20, 0}},
        LineCase{"ThenStatement", "IF A THEN PRINT 10", {0x8B, ' ', 'A', ' ', 0xDD, ' ', 0x91, ' ', 0x0F, 10}},
        LineCase{"RestoreRun", "RESTORE 50:RUN 60", {0x8C, ' ', 0x0E, 50, 0, ':', 0x8A, ' ', 0x0E, 60, 0}},
        LineCase{"Apostrophe", "A=1:' ｱｲ GOTO", {'A', 0xF1, 0x12, ':', ':', 0x8F, 0xE9, ' ', 0xB1, 0xB2, ' ', 'G',
                                                 'O', 'T', 'O'}},
        LineCase{"Rem", "REM PRINT \"x\":GOTO", Cat({{0x8F}, Text(" PRINT \"x\":GOTO")})},
        LineCase{"Data", "DATA 1,\"A:B\",PRINT:PRINT", Cat({{0x84}, Text(" 1,\"A:B\",PRINT:"), {0x91}})},
        LineCase{"Strings", "PRINT \"漢字▁♠\";\"A", {0x91, ' ', '"', 0x8A, 0xBF, 0x8E, 0x9A, 0x80, 0xE8, '"', ';', '"', 'A'}},
        LineCase{"Packed", "FORI=1TO10:NEXT", {0x82, 'I', 0xF1, 0x12, 0xDC, 0x0F, 10, ':', 0x83}},
        LineCase{"Functions", "A$=LEFT$(B$,1)+CHR$(65)+INKEY$",
                 {'A', '$', 0xF1, 0xFF, 0x81, '(', 'B', '$', ',', 0x12, ')', 0xF3, 0xFF, 0x96, '(', 0x0F, 65, ')',
                  0xF3, 0xEF}},
        LineCase{"PcKeywords", "KEY OFF:CMD:A$=TIME$", {0xFF, 0xDB, ' ', 0xEE, ':', 0xFF, 0xE4, ':', 'A', '$', 0xF1,
                                                        0xFF, 0xDC}},
        LineCase{"NamesWithKeywordsInside", "XTO=B\\C MOD 2", {'X', 'T', 'O', 0xF1, 'B', 0xFE, 'C', ' ', 0xFD, ' ',
                                                               0x13}},
        LineCase{"CodesWithoutKeywords", "\\x80\\xFF\\xE5", {0x80, 0xFF, 0xE5}},
        LineCase{"IntegerMark", "A%=5%", {'A', '%', 0xF1, 0x16, '%'}},
        LineCase{"NumberBeforeElse", "IF A THEN B=2ELSE C=3",
                 {0x8B, ' ', 'A', ' ', 0xDD, ' ', 'B', 0xF1, 0x13, ':', 0x9F, ' ', 'C', 0xF1, 0x14}}),
    [](const auto& p) { return std::string(p.param.name); });

struct SpellingCase {
  const char* listing;
  const char* as;  // how it lists after tokenising
};

TEST(N88TokenizeText, OtherSpellingsTakeTheirKeywords) {
  const SpellingCase cases[] = {
      {"10 print a$:goto 10\n", "10 PRINT A$:GOTO 10\n"},
      {"10 ?X\n", "10 PRINTX\n"},
      {"10 A=&17+&h1f\n", "10 A=&O17+&H1F\n"},
      {"10 A=007+1.0+12345678\n", "10 A=7+1!+12345678#\n"},
      {"  10 PRINT \"Z\"\r\n", "10 PRINT \"Z\"\n"},
      {"10   X\n", "10   X\n"},  // the first space is the listing's own
  };
  for (const SpellingCase& c : cases) {
    const TokenizeResult r = TokenizeN88Listing(c.listing);
    ASSERT_FALSE(r.error) << c.listing << r.error->message;
    EXPECT_EQ(N88BasicToText(r.program, false).text, c.as) << c.listing;
  }
}

TEST(N88TokenizeText, LinesAreTakenAsLoadTakesThem) {
  // Sorted, a later line replacing an earlier one, a number alone deleting its line,
  // blank lines skipped.
  const TokenizeResult r = TokenizeN88Listing("30 C\n\n10 A\n20 X\n30 D\n20 B\n40 E\n40\n");
  ASSERT_FALSE(r.error) << r.error->message;
  EXPECT_EQ(r.program, Stored({{10, {'A'}}, {20, {'B'}}, {30, {'D'}}}));
  EXPECT_EQ(r.lines, 3);
  const TokenizeResult empty = TokenizeN88Listing("");
  ASSERT_FALSE(empty.error);
  EXPECT_EQ(empty.program, (Bytes{0, 0}));
}

struct RefusalCase {
  const char* name;
  const char* listing;
  size_t line;
  const char* message;  // part of it
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class N88TokenizeRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(N88TokenizeRefusals, NameTheLineAndProduceNothing) {
  const RefusalCase& c = GetParam();
  const TokenizeResult r = TokenizeN88Listing(c.listing);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->line, c.line);
  EXPECT_NE(r.error->message.find(c.message), std::string::npos) << r.error->message;
  EXPECT_TRUE(r.program.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, N88TokenizeRefusals,
    ::testing::Values(
        RefusalCase{"NoLineNumber", "10 A\nPRINT 1\n", 2, "does not start with a line number"},
        RefusalCase{"LineNumberTooHigh", "10 A\n\n65530 END\n", 3, "above 65529"},
        RefusalCase{"NulInString", "10 PRINT \"\\x00\"\n", 1, "would end the line"},
        RefusalCase{"ConstantHeadInCode", "10 A=\\x0F\n", 1, "read as a constant"},
        RefusalCase{"PrintableEscapeInCode", "10 \\x41\n", 1, "write that instead"},
        RefusalCase{"KanjiOutsideQuotes", "10 A=漢\n", 1, "outside quotes"},
        RefusalCase{"NoCharacter", "10 PRINT \"😀\"\n", 1, "no PC-8801 character"},
        RefusalCase{"HexOverflow", "10 A=&H10000\n", 1, "overflow"},
        RefusalCase{"SingleOverflow", "10 A=1E+39\n", 1, "overflow"},
        RefusalCase{"LoneExtendedLead", "10 A=\\xFF\n", 1, "\\xFF"},
        RefusalCase{"NumberRunsOn", "10 A=1.5!2\n", 1, "put a space after it"},
        RefusalCase{"NumberJoinsHex", "10 A=&H1F.5E+10\n", 1, "digits of the number before it"},
        RefusalCase{"NumberJoinsName", "10 A=1.5E+.0\n", 1, "reads back otherwise"},
        RefusalCase{"PrintJoinsName", "10 A?B\n", 1, "part of the name before it"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(N88TokenizeText, ALineOverTheLimitIsRefused) {
  const TokenizeResult r = TokenizeN88Listing("10 A\n20 REM " + std::string(260, 'x') + "\n");
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->line, 2u);
  EXPECT_NE(r.error->message.find("at most 255"), std::string::npos) << r.error->message;
}

// ---------------------------------------------------------------------------
// Listing then tokenising gives the program back.

Bytes SampleDiskProgram() {
  DiskTracks disk;
  std::string error;
  EXPECT_TRUE(ParseDiskTracks(sim::VirtualClient::SampleDisk(), disk, error)) << error;
  N88Directory directory;
  EXPECT_TRUE(ReadN88Directory(disk, directory, error)) << error;
  for (const N88Entry& e : directory.files) {
    if (e.kind == N88Kind::Basic) return ExtractN88File(disk, directory, e).bytes;
  }
  ADD_FAILURE() << "no BASIC program on the sample disk";
  return {};
}

// The stored program up to and with its zero link.
Bytes UpToTheEnd(const Bytes& program) {
  size_t pos = 0;
  while (pos + 2 <= program.size()) {
    if ((program[pos] | program[pos + 1]) == 0) return Bytes(program.begin(), program.begin() + pos + 2);
    const auto link = static_cast<size_t>(program[pos] | (program[pos + 1] << 8));
    pos = link - kN88ProgramBase;
  }
  return program;
}

TEST(N88TokenizeRoundTrip, TheSampleDisksProgramComesBack) {
  const Bytes stored = UpToTheEnd(SampleDiskProgram());
  ASSERT_FALSE(stored.empty());
  const N88ProgramText listing = N88BasicToText(stored, false);
  ASSERT_TRUE(listing.damage.empty());
  const TokenizeResult r = TokenizeN88Listing(listing.text);
  ASSERT_FALSE(r.error) << r.error->message;
  EXPECT_EQ(r.program, stored) << listing.text;
  EXPECT_TRUE(LooksLikeTokenizedN88(stored));
}

TEST(N88TokenizeRoundTrip, ProgramsComeBackFromTheirListings) {
  const std::vector<std::vector<std::pair<uint16_t, Bytes>>> programs = {
      {{10, {'A', 0xF1, 0x0C, 0x1F, 0x00, 0xF3, 0x0B, 0x0F, 0x00, 0xF3, 0x16, 0xF3, 0x0F, 0xC8, 0xF3, 0x1C, 0xD2, 0x04}},
       {20, {'B', 0xF1, 0x1D, 0x76, 0x84, 0x5F, 0xA2, 0xF3, 0x1D, 0x00, 0x50, 0x43, 0x91}},
       {30, {'C', '#', 0xF1, 0x1F, 0x00, 0x62, 0xAC, 0xC5, 0xEB, 0x78, 0x2D, 0xC3}},
       {40, {0x8B, ' ', 'A', ' ', 0xDD, ' ', 0x0E, 10, 0, ' ', ':', 0x9F, ' ', 0x8D, ' ', 0x0E, 20, 0}},
       {50, {0x91, ' ', 0xFF, 0x87, '(', 0x13, ')', ';', 0xFF, 0x81, '(', 'A', '$', ',', 0x12, ')', ';', 0xEF}},
       {60, Cat({{0x8F}, Text(" PRINT \"x\":GOTO")})},
       {70, {'A', 0xF1, 0x12, ':', ':', 0x8F, 0xE9, 0xB1, 0xB2}},
       {80, Cat({{0x84}, Text(" 1,\"A:B\",PRINT:"), {0x91}})},
       {90, {0x91, ' ', '"', 0x8A, 0xBF, 0x8E, 0x9A, 0x80, 0xE8, '"', 0xB2}},
       {100, {0x82, ' ', 'I', 0xF1, 0x11, ' ', 0xDC, ' ', 0x0F, 0x14, ' ', 0xDF, ' ', 0x1D, 0, 0, 0, 0x80}},
       {65529, {0xFF, 0xDB, ' ', 0xEE, ':', 0xFF, 0xE4, ':', 0x91, ' ', 0xFF, 0xDC, ';', '"', 0xF2, '\\', 'x', '4'}}},
  };
  for (const auto& lines : programs) {
    for (uint16_t base : {kN88ProgramBase, uint16_t{0x8001}}) {
      const Bytes stored = Stored(lines, base);
      ASSERT_TRUE(LooksLikeTokenizedN88(stored));
      const N88ProgramText listing = N88BasicToText(stored, false);
      ASSERT_TRUE(listing.damage.empty());
      const TokenizeResult r = TokenizeN88Listing(listing.text);
      ASSERT_FALSE(r.error) << r.error->message << "\n" << listing.text;
      // The links aside: LOAD lays the lines out again from its own base.
      EXPECT_EQ(r.program, Stored(lines)) << listing.text;
    }
  }
}

TEST(N88TokenizeRoundTrip, TextIsNotTakenForAProgram) {
  EXPECT_FALSE(LooksLikeTokenizedN88(Text("10 PRINT \"HELLO\"\r\n20 END\r\n")));
  EXPECT_FALSE(LooksLikeTokenizedN88(Bytes{}));
  EXPECT_FALSE(LooksLikeTokenizedN88(Bytes{0x07, 0x00, 0x0A, 0x00, 0x90}));               // no line end
  Bytes badLink = Stored({{10, {0x90}}, {20, {0x81}}});
  badLink[5 + 1] ^= 0x01;  // the second line's link no longer follows its length
  EXPECT_FALSE(LooksLikeTokenizedN88(badLink));
  EXPECT_FALSE(LooksLikeTokenizedN88(Stored({{20, {0x90}}, {10, {0x81}}})));  // out of order
  EXPECT_TRUE(LooksLikeTokenizedN88(Bytes{0, 0}));
}

}  // namespace
}  // namespace rz
