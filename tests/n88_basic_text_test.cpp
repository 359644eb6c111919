// SPDX-License-Identifier: MIT
// Tokenised N88-BASIC as text: keywords of both tables, every kind of numeric
// constant, line number references, text kept as typed, characters mapped to
// Unicode, and programs that end too early or are saved encrypted.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "image/n88_basic_text.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;

// Lays lines out as BASIC keeps them in memory from `base`: link, number, bytes, 0.
struct Program {
  uint16_t base = 0x8001;
  Bytes bytes;

  Program& Line(uint16_t number, const Bytes& body) {
    const auto next = static_cast<uint16_t>(base + bytes.size() + 4 + body.size() + 1);
    bytes.push_back(static_cast<uint8_t>(next & 0xFF));
    bytes.push_back(static_cast<uint8_t>(next >> 8));
    bytes.push_back(static_cast<uint8_t>(number & 0xFF));
    bytes.push_back(static_cast<uint8_t>(number >> 8));
    bytes.insert(bytes.end(), body.begin(), body.end());
    bytes.push_back(0);
    return *this;
  }
  uint16_t AddressOfNext() const { return static_cast<uint16_t>(base + bytes.size()); }
  Bytes End() const {
    Bytes all = bytes;
    all.push_back(0);
    all.push_back(0);
    return all;
  }
};

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(N88BasicText, ListsEveryKindOfConstantAndReference) {
  Program p;
  const uint16_t line10 = p.AddressOfNext();
  // 10 A=&H1F+&O17+5+200+1234-2+-32768
  p.Line(10, Cat({Text("A"), {0xF1, 0x0C, 0x1F, 0x00, 0xF3, 0x0B, 0x0F, 0x00, 0xF3, 0x16, 0xF3, 0x0F, 0xC8, 0xF3,
                              0x1C, 0xD2, 0x04, 0xF4, 0x13, 0xF3, 0x1C, 0x00, 0x80}}));
  // 20 B=.5+1.5E+10+123.4567+100000!+.01+1E-03
  p.Line(20, Cat({Text("B"), {0xF1, 0x1D, 0x00, 0x00, 0x00, 0x80, 0xF3, 0x1D, 0x76, 0x84, 0x5F, 0xA2, 0xF3, 0x1D,
                              0xD5, 0xE9, 0x76, 0x87, 0xF3, 0x1D, 0x00, 0x50, 0x43, 0x91, 0xF3, 0x1D, 0x0A, 0xD7,
                              0x23, 0x7A, 0xF3, 0x1D, 0x6F, 0x12, 0x03, 0x77}}));
  // 30 C#=.1#+1D+20+123.4567#
  p.Line(30, Cat({Text("C#"), {0xF1, 0x1F, 0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x4C, 0x7D, 0xF3, 0x1F, 0x00, 0x62,
                               0xAC, 0xC5, 0xEB, 0x78, 0x2D, 0xC3, 0xF3, 0x1F, 0x99, 0x2A, 0x18, 0x95, 0xD4, 0xE9,
                               0x76, 0x87}}));
  // 40 IF A THEN 10 ELSE GOSUB 20:GOTO 10 (ELSE stored as ":ELSE", the last reference
  // as an in-memory pointer)
  p.Line(40, Cat({{0x8B}, Text(" A "), {0xDD, 0x20, 0x0E, 0x0A, 0x00, 0x20, 0x3A, 0x9F, 0x20, 0x8D, 0x20, 0x0E, 0x14, 0x00,
                                        0x3A, 0x89, 0x20, 0x0D, static_cast<uint8_t>((line10 - 1) & 0xFF),
                                        static_cast<uint8_t>((line10 - 1) >> 8)}}));
  // 50 PRINT SQR(2);LEFT$(A$,1);CHR$(&H41);INKEY$
  p.Line(50, Cat({{0x91, 0x20, 0xFF, 0x87, 0x28, 0x13, 0x29, 0x3B, 0xFF, 0x81}, Text("(A$,"),
                  {0x12, 0x29, 0x3B, 0xFF, 0x96, 0x28, 0x0C, 0x41, 0x00, 0x29, 0x3B, 0xEF}}));
  // 60 REM PRINT "x":GOTO — kept as typed
  p.Line(60, Cat({{0x8F}, Text(" PRINT \"x\":GOTO")}));
  // 70 A=1:'ｱｲ — the ' stored as ":REM'" after the colon typed
  p.Line(70, Cat({Text("A"), {0xF1, 0x12, 0x3A, 0x3A, 0x8F, 0xE9, 0xB1, 0xB2}}));
  // 80 DATA 1,"A:B",PRINT:PRINT
  p.Line(80, Cat({{0x84}, Text(" 1,\"A:B\",PRINT:"), {0x91}}));
  // 90 PRINT "漢字▁♠" then an unknown keyword code
  p.Line(90, Cat({{0x91, 0x20, 0x22, 0x8A, 0xBF, 0x8E, 0x9A, 0x80, 0xE8, 0x22, 0xB2}}));
  // 100 FOR I=0 TO 20 STEP .5 (as in a published dump)
  p.Line(100, {0x82, 0x20, 0x49, 0xF1, 0x11, 0x20, 0xDC, 0x20, 0x0F, 0x14, 0x20, 0xDF, 0x20, 0x1D, 0x00, 0x00, 0x00,
               0x80});

  const N88ProgramText t = N88BasicToText(p.End(), false);
  EXPECT_FALSE(t.refused);
  EXPECT_TRUE(t.damage.empty()) << t.damage.front();
  EXPECT_EQ(t.lines, 10);
  EXPECT_EQ(t.text,
            "10 A=&H1F+&O17+5+200+1234-2+-32768\n"
            "20 B=.5+1.5E+10+123.4567+100000!+.01+1E-03\n"
            "30 C#=.1#+1D+20+123.4567#\n"
            "40 IF A THEN 10 ELSE GOSUB 20:GOTO 10\n"
            "50 PRINT SQR(2);LEFT$(A$,1);CHR$(&H41);INKEY$\n"
            "60 REM PRINT \"x\":GOTO\n"
            "70 A=1:'ｱｲ\n"
            "80 DATA 1,\"A:B\",PRINT:PRINT\n"
            "90 PRINT \"漢字▁♠\"\\xB2\n"
            "100 FOR I=0 TO 20 STEP .5\n");
}

TEST(N88BasicText, GraphicsCharsetReadsEveryByteAsOneCharacter) {
  Program p;
  p.Line(10, {0x91, 0x22, 0x8F, 0x8F, 0xE0, 0x41, 0x22});
  EXPECT_EQ(N88BasicToText(p.End(), false, Pc88Charset::Graphics).text, "10 PRINT\"┼┼═A\"\n");
  EXPECT_NE(N88BasicToText(p.End(), false, Pc88Charset::Kanji).text, "10 PRINT\"┼┼═A\"\n");
}

// ---------------------------------------------------------------------------

struct NumberCase {
  const char* name;
  Bytes bytes;  // 4: single, 8: double
  const char* text;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class N88Numbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(N88Numbers, ReadAsListWritesThem) {
  const NumberCase& c = GetParam();
  const std::string text = c.bytes.size() == 4 ? N88SingleText(c.bytes.data()) : N88DoubleText(c.bytes.data());
  EXPECT_EQ(text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Mbf, N88Numbers,
    ::testing::Values(NumberCase{"Half", {0x00, 0x00, 0x00, 0x80}, ".5"},
                      NumberCase{"One", {0x00, 0x00, 0x00, 0x81}, "1!"},
                      NumberCase{"Ten", {0x00, 0x00, 0x20, 0x84}, "10!"},
                      NumberCase{"OneAndAHalf", {0x00, 0x00, 0x40, 0x81}, "1.5"},
                      NumberCase{"Negative", {0x00, 0x00, 0x90, 0x82}, "-2.25"},
                      NumberCase{"Zero", {0x12, 0x34, 0x56, 0x00}, "0!"},
                      NumberCase{"EightDigits", {0x4E, 0x61, 0x3C, 0x98}, "1.234568E+07"},
                      NumberCase{"Hundredth", {0x0A, 0xD7, 0x23, 0x7A}, ".01"},
                      NumberCase{"Thousandth", {0x6F, 0x12, 0x03, 0x77}, "1E-03"},
                      NumberCase{"DoubleTenth", {0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x4C, 0x7D}, ".1#"},
                      NumberCase{"DoubleLarge", {0x00, 0x62, 0xAC, 0xC5, 0xEB, 0x78, 0x2D, 0xC3}, "1D+20"},
                      NumberCase{"DoubleOne", {0, 0, 0, 0, 0, 0, 0x00, 0x81}, "1#"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------

struct BrokenCase {
  const char* name;
  Bytes program;
  const char* text;    // what is still listed
  const char* damage;  // part of the report
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class N88BrokenPrograms : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(N88BrokenPrograms, ListWhatTheyCanAndSayWhere) {
  const BrokenCase& c = GetParam();
  const N88ProgramText t = N88BasicToText(c.program, false);
  EXPECT_FALSE(t.refused);
  EXPECT_EQ(t.text, c.text);
  ASSERT_FALSE(t.damage.empty());
  EXPECT_NE(t.damage.front().find(c.damage), std::string::npos) << t.damage.front();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, N88BrokenPrograms,
    ::testing::Values(
        BrokenCase{"NoEndMark", {0x07, 0x80, 0x0A, 0x00, 0x90, 0x00}, "10 STOP\n", "without its end mark"},
        BrokenCase{"EmptyFile", {}, "", "without its end mark"},
        BrokenCase{"CutInLineHead", {0x07, 0x80, 0x0A}, "", "inside the head of a line"},
        BrokenCase{"CutInLine", {0x07, 0x80, 0x0A, 0x00, 0x91, 0x20}, "10 PRINT \n",
                   "line 10 runs past the end"},
        BrokenCase{"CutInSingle", {0x07, 0x80, 0x14, 0x00, 0x41, 0xF1, 0x1D, 0x00, 0x00}, "20 A=\n",
                   "line 20 runs past the end"},
        BrokenCase{"CutInDouble", {0x07, 0x80, 0x14, 0x00, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "20 \n",
                   "line 20 runs past the end"},
        BrokenCase{"PointerToNoLine",
                   {0x0A, 0x80, 0x1E, 0x00, 0x89, 0x0D, 0x34, 0x12, 0x00, 0x00, 0x00},
                   "30 GOTO\\x0D\\x34\\x12\n", "refers to the address &H1234"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------

struct ListedCase {
  const char* name;
  Bytes body;        // one line, number 10
  const char* text;  // its listing without the number
};

void PrintTo(const ListedCase& c, std::ostream* os) { *os << c.name; }

class N88ListedLines : public ::testing::TestWithParam<ListedCase> {};

TEST_P(N88ListedLines, ListAsPublishedTablesName) {
  const ListedCase& c = GetParam();
  Program p;
  p.Line(10, c.body);
  const N88ProgramText t = N88BasicToText(p.End(), false);
  EXPECT_TRUE(t.damage.empty());
  EXPECT_EQ(t.text, std::string("10 ") + c.text + "\n");
}

// The PC-8801's own statements and functions of the second table, and the
// constant byte of 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, N88ListedLines,
    ::testing::Values(
        ListedCase{"DskfViewWindow", {0x41, 0xF1, 0xFF, 0xD0, 0x28, 0x12, 0x29, 0x3A, 0xFF, 0xD1, 0x3A, 0xFF, 0xD2},
                   "A=DSKF(1):VIEW:WINDOW"},
        ListedCase{"PointCsrlinMapSearch", {0xFF, 0xD3, 0x20, 0xFF, 0xD4, 0x20, 0xFF, 0xD5, 0x20, 0xFF, 0xD6},
                   "POINT CSRLIN MAP SEARCH"},
        ListedCase{"MotorPenDateCom", {0xFF, 0xD7, 0x20, 0xFF, 0xD8, 0x20, 0xFF, 0xD9, 0x20, 0xFF, 0xDA},
                   "MOTOR PEN DATE$ COM"},
        ListedCase{"KeyTime", {0xFF, 0xDB, 0x20, 0xEE, 0x3A, 0x91, 0x20, 0xFF, 0xDC}, "KEY OFF:PRINT TIME$"},
        ListedCase{"GpibWords", {0xFF, 0xDD, 0x20, 0xFF, 0xDE, 0x20, 0xFF, 0xDF, 0x20, 0xFF, 0xE0, 0x20, 0xFF, 0xE1,
                                 0x20, 0xFF, 0xE2, 0x20, 0xFF, 0xE3},
                   "WBYTE RBYTE POLL ISET IEEE IRESET STATUS"},
        ListedCase{"Cmd", {0xFF, 0xE4, 0x20, 0x8A}, "CMD RUN"},
        ListedCase{"AfterTheTable", {0xFF, 0xE5, 0xFF, 0xCF}, "\\xFF\\xE5\\xFF\\xCF"},
        ListedCase{"Ten", {0x41, 0xF1, 0x1B, 0xF3, 0x1A}, "A=10+9"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(N88BasicText, AnEncryptedProgramIsRefused) {
  Program p;
  p.Line(10, {0x90});
  const N88ProgramText t = N88BasicToText(p.End(), true);
  EXPECT_TRUE(t.refused);
  EXPECT_TRUE(t.text.empty());
  EXPECT_NE(t.error.find("encrypted"), std::string::npos);
}

TEST(N88BasicText, KeywordTablesHoldTheirKnownCodes) {
  struct Known {
    uint8_t code;
    const char* word;
  };
  // Codes seen in published dumps of N88-BASIC programs.
  for (const Known& k : {Known{0x82, "FOR"}, Known{0x83, "NEXT"}, Known{0x89, "GOTO"}, Known{0x8B, "IF"},
                         Known{0x8D, "GOSUB"}, Known{0x91, "PRINT"}, Known{0xDC, "TO"}, Known{0xDF, "STEP"},
                         Known{0xF1, "="}}) {
    ASSERT_NE(N88Keyword(k.code), nullptr) << int{k.code};
    EXPECT_STREQ(N88Keyword(k.code), k.word);
  }
  EXPECT_STREQ(N88ExtendedKeyword(0x87), "SQR");
  EXPECT_EQ(N88Keyword(0x80), nullptr);
  EXPECT_EQ(N88Keyword(0xFF), nullptr);
  EXPECT_EQ(N88ExtendedKeyword(0x00), nullptr);
  EXPECT_EQ(N88ExtendedKeyword(0xFE), nullptr);
  EXPECT_EQ(N88ExtendedKeyword(0xAA), nullptr);
  EXPECT_STREQ(N88ExtendedKeyword(0xE4), "CMD");
  EXPECT_EQ(N88ExtendedKeyword(0xE5), nullptr);
}

}  // namespace
}  // namespace rz
