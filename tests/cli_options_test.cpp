// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/ports.h"
#include "cli/text_width.h"
#include "support/cli_process.h"

namespace rz::cli {
namespace {

const std::vector<OptionSpec> kSpecs = {{"name", true}, {"protect", false}, {"drive", true}};

TEST(CliOptionsTest, ParsesLongOptionsFlagsAndPositionals) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::vector<std::string> positional;
    std::string name;  // value of --name, "-" when absent
    bool protect;
    std::string errorPart;
  } cases[] = {
      {{"a.d88"}, true, {"a.d88"}, "-", false, ""},
      {{"a.d88", "--name", "GAME", "--protect"}, true, {"a.d88"}, "GAME", true, ""},
      {{"--name=ゲーム", "a.d88"}, true, {"a.d88"}, "ゲーム", false, ""},
      {{"--name", "--protect"}, true, {}, "--protect", false, ""},  // a value may look like an option
      {{"--name=", "x"}, true, {"x"}, "", false, ""},
      {{"--name", "A", "--name", "B"}, true, {}, "B", false, ""},  // the last one counts
      {{"--", "--protect"}, true, {"--protect"}, "-", false, ""},
      {{"-"}, true, {"-"}, "-", false, ""},
      {{"--bogus"}, false, {}, "-", false, "unknown option: --bogus"},
      {{"-x"}, false, {}, "-", false, "unknown option: -x"},
      {{"a", "--name"}, false, {}, "-", false, "needs a value"},
      {{"--protect=yes"}, false, {}, "-", false, "takes no value"},
  };
  for (const auto& c : cases) {
    ParsedArgs parsed;
    std::string error;
    std::string label = c.args.empty() ? "" : c.args.front();
    ASSERT_EQ(ParseArgs(c.args, kSpecs, parsed, error), c.ok) << label << " " << error;
    if (!c.ok) {
      EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(parsed.positional, c.positional) << label;
    EXPECT_EQ(parsed.Has("name") ? parsed.Value("name") : "-", c.name) << label;
    EXPECT_EQ(parsed.Has("protect"), c.protect) << label;
  }
}

TEST(CliOptionsTest, ReadsTheLineOptionsAndRefusesBadValues) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    int port = 0, rate = 0;
    bool fast = false, verbose = false, yes = false;
    std::string device = {}, label = {};
  } cases[] = {
      {{}, true, 1, 19200, true, false, false, "", "/dev/ttyS0"},
      {{"--port", "3", "--rate", "9600", "--no-fast", "--verbose", "--yes"}, true, 3, 9600, false, true, true,
       "", "/dev/ttyS2"},
      {{"--device", "/dev/ttyUSB0"}, true, 1, 19200, true, false, false, "/dev/ttyUSB0", "/dev/ttyUSB0"},
      {{"--device", "/dev/ttyUSB0", "--port", "7"}, true, 7, 19200, true, false, false, "/dev/ttyUSB0",
       "/dev/ttyUSB0"},
      {{"--port", "256", "--fast"}, true, 256, 19200, true, false, false, "", "/dev/ttyS255"},
      {{"--port", "0"}, false},  // COM ports count from 1
      {{"--port", "-1"}, false},
      {{"--port", "257"}, false},
      {{"--port", "1x"}, false},
      {{"--port", ""}, false},
      {{"--rate", "4800"}, false},
      {{"--rate", "19200.0"}, false},
      {{"--fast", "--no-fast"}, false},
      {{"--device", ""}, false},
  };
  for (const auto& c : cases) {
    ParsedArgs parsed;
    std::string error;
    ASSERT_TRUE(ParseArgs(c.args, LinkOptionSpecs(), parsed, error)) << error;
    LinkOptions link;
    std::string label = c.args.empty() ? "(none)" : c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : "");
    ASSERT_EQ(ReadLinkOptions(parsed, link, error), c.ok) << label;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << label;
      continue;
    }
    EXPECT_EQ(link.port, c.port) << label;
    EXPECT_EQ(link.rate, c.rate) << label;
    EXPECT_EQ(link.fast, c.fast) << label;
    EXPECT_EQ(link.verbose, c.verbose) << label;
    EXPECT_EQ(link.yes, c.yes) << label;
    EXPECT_EQ(link.device, c.device) << label;
    EXPECT_EQ(DeviceLabel(link), c.label) << label;
  }
}

// A device path is taken against the folder the command was started in, since roms and
// the uploads may change folder before the line is opened.
TEST(CliOptionsTest, ARelativeDevicePathIsTakenAgainstTheStartingFolder) {
  char here[4096];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  struct Case {
    std::string given, expected;
  } cases[] = {{"pc88", std::string(here) + "/pc88"},
               {"sub/pc88", std::string(here) + "/sub/pc88"},
               {"/dev/ttyUSB0", "/dev/ttyUSB0"}};
  for (const auto& c : cases) {
    ParsedArgs parsed;
    std::string error;
    ASSERT_TRUE(ParseArgs({"--device", c.given}, LinkOptionSpecs(), parsed, error)) << error;
    LinkOptions link;
    ASSERT_TRUE(ReadLinkOptions(parsed, link, error)) << error;
    EXPECT_EQ(link.device, c.expected) << c.given;
  }
}

TEST(CliOptionsTest, WholeNumbersOnly) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {{"0", true, 0},          {"12", true, 12},   {"+3", true, 3},       {"-4", true, -4},
               {"", false, 0},          {"-", false, 0},    {" 1", false, 0},      {"1 ", false, 0},
               {"0x10", false, 0},      {"2147483647", true, 2147483647},        {"2147483648", false, 0},
               {"-2147483648", true, INT_MIN}, {"-2147483649", false, 0},
               // Past what 64 bits hold: a wrapped reading would look small.
               {"18446744073709551617", false, 0}, {"+-1", false, 0}};
  for (const auto& c : cases) {
    int v = -999;
    EXPECT_EQ(ParseInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(CliOptionsTest, DiskExtensionIsAddedToNamesOfNoExistingFile) {
  test::TempFolder dir;
  test::WriteBytes(dir.File("a.img"), {1});
  test::WriteBytes(dir.File("plain"), {1});
  struct Case {
    std::string name, expected;
  } cases[] = {
      {dir.File("disk1"), dir.File("disk1.D88")},
      {dir.File("disk1.d88"), dir.File("disk1.d88")},
      {dir.File("disk1.D88"), dir.File("disk1.D88")},
      {dir.File("a.img"), dir.File("a.img")},
      {dir.File("b.img"), dir.File("b.img.D88")},
      {dir.File("plain"), dir.File("plain")},
      {dir.File("x.D8"), dir.File("x.D8.D88")},
      {dir.File("x.D88X"), dir.File("x.D88X.D88")},
      {dir.File("x.e88"), dir.File("x.e88.D88")},
      // The FM-7's D77 is the same container under its own name.
      {dir.File("game.d77"), dir.File("game.d77")},
      {dir.File("game.D77"), dir.File("game.D77")},
      {dir.File("x.d78"), dir.File("x.d78.D88")},
      {dir.File("x.d87"), dir.File("x.d87.D88")},
      {dir.File("x.D7"), dir.File("x.D7.D88")},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WithDiskExtension(c.name), c.expected) << c.name;
}

TEST(CliOptionsTest, DrivesOneAndTwoOnly) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    int drive;
  } cases[] = {{{}, true, 1}, {{"--drive", "2"}, true, 2}, {{"--drive", "1"}, true, 1},
               {{"--drive", "0"}, false, 0}, {{"--drive", "3"}, false, 0}, {{"--drive", "B"}, false, 0}};
  for (const auto& c : cases) {
    ParsedArgs parsed;
    std::string error;
    ASSERT_TRUE(ParseArgs(c.args, {{"drive", true}}, parsed, error));
    int drive = 0;
    EXPECT_EQ(ReadDrive(parsed, drive, error), c.ok);
    if (c.ok) {
      EXPECT_EQ(drive, c.drive);
    }
  }
}

TEST(CliOptionsTest, ColumnWidthsOfJapaneseText) {
  struct Case {
    std::string text;
    int width;
  } cases[] = {{"", 0},          {"GAME", 4},         {"ゲーム", 6},   {"ﾃﾞｨｽｸ名", 7},
               {"漢字ABC", 7},   {"\\x85", 4},        {"ＡＢ", 4},
               // Control characters keep one column each; characters beyond the
               // Japanese ranges count as the terminal counts them.
               {"A\x1b\x7f", 3}, {"😀", 2},         {"e\u0301", 1},
               {"한글", 4}};
  for (const auto& c : cases) EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;
  EXPECT_EQ(PadToWidth("ゲーム", 8), "ゲーム  ");
  EXPECT_EQ(PadToWidth("LONGNAME", 4), "LONGNAME");
  EXPECT_EQ(EscapeControls(std::string("A\x1b[2J\x7f", 6)), "A\\x1B[2J\\x7F");
}

TEST(CliPortsTest, ComNumbersFollowTheDefaultDevices) {
  struct Case {
    const char* device;
    int com;
  } cases[] = {{"/dev/ttyS0", 1},   {"/dev/ttyS31", 32}, {"/dev/ttyS255", 256}, {"/dev/ttyS256", 0},
               {"/dev/ttyUSB0", 0}, {"/dev/ttyS", 0},    {"/dev/ttySx", 0},     {"/dev/ttyS-1", 0},
               {"/dev/ttyACM0", 0}, {"/tmp/ttyS0", 0}};
  for (const auto& c : cases) EXPECT_EQ(ComNumberOf(c.device), c.com) << c.device;
}

TEST(CliPortsTest, ScanningFindsSerialDevicesAndUsbDescriptions) {
  test::TempFolder dev, sys;
  for (const char* name : {"ttyS0", "ttyS1", "ttyUSB0", "ttyACM3", "tty1", "ttyS", "ttyUSBx", "null"})
    test::WriteBytes(dev.File(name), {});
  ASSERT_EQ(::mkdir(sys.File("ttyUSB0").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(sys.File("ttyUSB0/device").c_str(), 0755), 0);
  test::WriteBytes(sys.File("ttyUSB0/product"), {'U', 'S', 'B', '-', 'S', 'e', 'r', 'i', 'a', 'l', '\n'});
  test::WriteBytes(sys.File("ttyUSB0/manufacturer"), {'A', 'c', 'm', 'e', '\n'});

  auto ports = ScanDevFolder(dev.path(), sys.path());
  std::map<std::string, SerialPortEntry> byName;
  for (const auto& p : ports) byName[p.device.substr(dev.path().size() + 1)] = p;
  ASSERT_EQ(byName.size(), 4u);
  EXPECT_EQ(byName["ttyS0"].comNumber, 1);
  EXPECT_EQ(byName["ttyS1"].comNumber, 2);
  EXPECT_EQ(byName["ttyUSB0"].comNumber, 0);
  EXPECT_EQ(byName["ttyUSB0"].description, "USB: Acme USB-Serial");
  EXPECT_EQ(byName["ttyACM3"].comNumber, 0);
  EXPECT_EQ(byName["ttyS0"].description, "built-in serial port");
}

}  // namespace
}  // namespace rz::cli
