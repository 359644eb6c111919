// SPDX-License-Identifier: MIT
// What a host file becomes when put into a disk, as the command line and the
// window both decide it: each kind guessed from the name and the bytes, the kind
// asked for, the bytes that leave the guess undecided, and the refusals.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "image/n88_put_plan.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;
using Outcome = N88PutPlan::Outcome;

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// "10 PRINT 1" and "20 END" as N88-BASIC stores them from 0001h.
const Bytes kProgram = {0x09, 0x00, 0x0A, 0x00, 0x91, ' ', 0x12, 0x00, 0x0F, 0x00, 0x14, 0x00, 0x81, 0x00, 0x00, 0x00};
const Bytes kBinary = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};

struct PlanCase {
  const char* what;
  Bytes bytes;
  std::string asName;
  N88PutAsk ask;
  std::optional<uint16_t> load;
  Outcome outcome;
  N88Kind kind;
  bool guessed;
  Bytes stored;  // checked when Planned
};

class PlanTable : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanTable, KindAndStoredBytes) {
  const PlanCase& c = GetParam();
  const N88PutPlan plan = PlanN88Put(c.bytes, c.asName, c.ask, c.load);
  ASSERT_EQ(plan.outcome, c.outcome) << plan.why;
  if (c.outcome != Outcome::Planned) {
    EXPECT_FALSE(plan.why.empty());
    return;
  }
  EXPECT_EQ(plan.kind, c.kind);
  EXPECT_EQ(plan.guessed, c.guessed);
  EXPECT_EQ(plan.stored, c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanTable,
    ::testing::Values(
        PlanCase{"TextIsAscii", Of("A\nB"), "n.txt", N88PutAsk::Guess, {}, Outcome::Planned, N88Kind::Ascii, true,
                 Of("A\r\nB\x1A")},
        PlanCase{"ByteOrderMarkLeftOut", Of("\xEF\xBB\xBF" "A\n"), "n.txt", N88PutAsk::Guess, {}, Outcome::Planned,
                 N88Kind::Ascii, true, Of("A\r\n\x1A")},
        PlanCase{"KanaTextIsAscii", Of("ｶﾅ\r\n"), "K", N88PutAsk::Guess, {}, Outcome::Planned, N88Kind::Ascii, true,
                 {0xB6, 0xC5, '\r', '\n', 0x1A}},
        PlanCase{"ListingNamedBasIsTokenised", Of("10 PRINT 1\n20 END\n"), "p.bas", N88PutAsk::Guess, {},
                 Outcome::Planned, N88Kind::Basic, true, kProgram},
        PlanCase{"StoredProgramKept", kProgram, "P.BAS", N88PutAsk::Guess, {}, Outcome::Planned, N88Kind::Basic, true,
                 kProgram},
        PlanCase{"HeaderIsMachineCode", {0x00, 0xD0, 0x01, 0xD0, 0xC9, 0x00, 0xEE}, "m.bin", N88PutAsk::Guess, {},
                 Outcome::Planned, N88Kind::MachineCode, true, {0x00, 0xD0, 0x01, 0xD0, 0xC9, 0x00}},
        PlanCase{"LoadMakesMachineCode", kBinary, "c.bin", N88PutAsk::Guess, 0xC000, Outcome::Planned,
                 N88Kind::MachineCode, false, {0x00, 0xC0, 0x05, 0xC0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}},
        PlanCase{"BinaryUndecided", kBinary, "c.bin", N88PutAsk::Guess, {}, Outcome::Undecided, N88Kind::Ascii, true,
                 {}},
        PlanCase{"MachineCodeWithoutAddresses", kBinary, "c.bin", N88PutAsk::MachineCode, {}, Outcome::Refused,
                 N88Kind::MachineCode, false, {}},
        PlanCase{"MachineCodePastFFFF", kBinary, "c.bin", N88PutAsk::MachineCode, 0xFFFE, Outcome::Refused,
                 N88Kind::MachineCode, false, {}},
        PlanCase{"AsciiWithTheEndMark", Of("A\x1A" "B"), "a", N88PutAsk::Ascii, {}, Outcome::Refused, N88Kind::Ascii,
                 false, {}},
        PlanCase{"ListingThatDoesNotTokenise", Of("PRINT 1\n"), "p.bas", N88PutAsk::Basic, {}, Outcome::Refused,
                 N88Kind::Basic, false, {}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.what); });

TEST(N88Address, Forms) {
  struct Case {
    const char* text;
    bool ok;
    uint16_t value;
  };
  for (const Case& c : {Case{"&HC000", true, 0xC000}, Case{"&hffff", true, 0xFFFF}, Case{"0x9000", true, 0x9000},
                        Case{"D000H", true, 0xD000}, Case{"49152", true, 49152}, Case{"&H10000", false, 0},
                        Case{"65536", false, 0}, Case{"&H", false, 0}, Case{"12AB", false, 0}, Case{"", false, 0}}) {
    uint16_t v = 0;
    EXPECT_EQ(ParseN88Address(c.text, v), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(N88NameFromUtf8, KanaAndRefusals) {
  N88Name name;
  std::string why;
  ASSERT_TRUE(N88NameFromUtf8("ﾃﾞｰﾀ.DAT", name, why)) << why;
  EXPECT_EQ(name.name, "\xC3\xDE\xB0\xC0");
  EXPECT_EQ(name.extension, "DAT");
  EXPECT_FALSE(N88NameFromUtf8("SEVENCH.TXT", name, why));
  EXPECT_FALSE(N88NameFromUtf8("한.TXT", name, why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace rz
