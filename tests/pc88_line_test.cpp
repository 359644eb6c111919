// SPDX-License-Identifier: MIT
// The serial line of the emulated PC-8801: characters at equal settings pass, at
// another rate or format they arrive as a UART would take them; and the whole path
// through the pseudo-terminal: a program uploaded as BASIC takes it, run, echoing
// what the PC sends, at the machine's rate only.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "pc88/basic_loader.h"
#include "pc88/emulator.h"
#include "pc88/line_signal.h"

namespace {

using rz::pc88::LineFormat;
using rz::pc88::ReceiveAs;

std::vector<uint8_t> Values(const std::vector<rz::pc88::LineChar>& chars) {
  std::vector<uint8_t> v;
  for (const auto& c : chars) v.push_back(c.value);
  return v;
}

TEST(Pc88LineSignal, EqualFormatsPassOthersGarble) {
  const std::vector<uint8_t> text = {'H', 'E', 'L', 'L', 'O', 0x00, 0xFF, 0x55, 0xAA, 0x1A};
  const LineFormat at9600{9600, 8, 'N', 2}, at19200{19200, 8, 'N', 2};
  EXPECT_EQ(Values(ReceiveAs(text, at9600, at9600)), text);
  EXPECT_EQ(Values(ReceiveAs(text, at19200, at19200)), text);
  // The receiver at another rate or format never gets the text back.
  struct Case {
    LineFormat tx, rx;
  } cases[] = {
      {at9600, at19200}, {at19200, at9600}, {{4800, 8, 'N', 2}, at9600}, {at9600, {9600, 7, 'E', 2}},
  };
  for (const Case& c : cases) {
    const auto got = ReceiveAs(text, c.tx, c.rx);
    EXPECT_NE(Values(got), text) << c.tx.rate << "->" << c.rx.rate;
    bool anyError = false;
    for (const auto& ch : got) anyError = anyError || ch.framingError || ch.parityError;
    EXPECT_TRUE(anyError) << c.tx.rate << "->" << c.rx.rate;
  }
  // Sent twice as fast, each character looks like two to the slow receiver at most.
  EXPECT_LE(ReceiveAs(text, at19200, at9600).size(), text.size());
  // A 0xFF byte at half the rate reads as a start bit then ones: 0xF0-ish, never FF.
  const auto slow = ReceiveAs({0x00}, at9600, at19200);
  ASSERT_FALSE(slow.empty());
  EXPECT_EQ(slow[0].value, 0x00);
  EXPECT_TRUE(slow[0].framingError);
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Pc88BasicLoader, TakesTheProgramsOwnRulesAndRefusesBadOnes) {
  const std::string head =
      "10 CLEAR 256,&HBFFF\r\n20 AD=&HC000:S=0:N=0\r\n30 READ A$:IF A$=\"*\" THEN 60\r\n"
      "40 FOR I=1 TO LEN(A$) STEP 2:B=VAL(\"&H\"+MID$(A$,I,2)):POKE AD+N,B:S=S+B:N=N+1:NEXT I:GOTO 30\r\n"
      "60 READ L,C:IF N<>L OR S<>C THEN PRINT \"CHECKSUM ERROR\":END\r\n70 X=&HC100:CALL X\r\n";
  struct Case {
    const char* name;
    std::string data;
    bool ok;
    const char* error;
  } cases[] = {
      {"good", "1000 DATA \"3E01D3\"\r\n1010 DATA \"30C9\"\r\n9000 DATA \"*\",5,523\r\n", true, ""},
      {"lower-case data keyword", "1000 data \"C9\"\r\n9000 data \"*\",1,201\r\n", true, ""},
      {"bad sum", "1000 DATA \"3E01D3\"\r\n9000 DATA \"*\",3,1\r\n", false, "CHECKSUM ERROR"},
      {"bad length", "1000 DATA \"3E01D3\"\r\n9000 DATA \"*\",4,276\r\n", false, "CHECKSUM ERROR"},
      {"no end item", "1000 DATA \"3E01D3\"\r\n", false, "Out of DATA"},
      {"long line", "1000 DATA \"" + std::string(250, '0') + "\"\r\n9000 DATA \"*\",125,0\r\n", false,
       "Line buffer overflow"},
      {"line number above 65529", "65530 DATA \"C9\"\r\n9000 DATA \"*\",1,201\r\n", false, "Syntax error"},
      {"line number of 25 digits", "1234567890123456789012345 DATA \"C9\"\r\n", false, "Syntax error"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto p = rz::pc88::LoadBasicProgram(Bytes(head + c.data), error);
    EXPECT_EQ(p.has_value(), c.ok) << c.name << ": " << error;
    if (!p || !c.ok) {
      EXPECT_EQ(error, c.error) << c.name;
      continue;
    }
    EXPECT_EQ(p->loadAddress, 0xC000) << c.name;
    EXPECT_EQ(p->entry, 0xC100) << c.name;
    ASSERT_TRUE(p->memoryTop.has_value());
    EXPECT_EQ(*p->memoryTop, 0xBFFF);
  }
  std::string error;
  const auto p = rz::pc88::LoadBasicProgram(Bytes(head + cases[0].data), error);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->code, (std::vector<uint8_t>{0x3E, 0x01, 0xD3, 0x30, 0xC9}));
}

// A program that echoes every character until ESC, then returns to BASIC.
const char* kEchoProgram =
    "10 CLEAR 256,&HBFFF\r\n20 AD=&HC000:S=0:N=0\r\n30 READ A$:IF A$=\"*\" THEN 60\r\n"
    "40 FOR I=1 TO LEN(A$) STEP 2:B=VAL(\"&H\"+MID$(A$,I,2)):POKE AD+N,B:S=S+B:N=N+1:NEXT I:GOTO 30\r\n"
    "60 READ L,C:IF N<>L OR S<>C THEN PRINT \"CHECKSUM ERROR\":END\r\n70 X=&HC000:CALL X\r\n"
    // F3 DI; loop: IN A,(21h); AND 2; JR Z,loop; IN A,(20h); LD B,A;
    // tx: IN A,(21h); AND 1; JR Z,tx; LD A,B; OUT (20h),A; CP 1Bh; JR NZ,loop; RET
    "1000 DATA \"F3DB21E60228FADB2047DB21E60128FA78D320FE1B20EAC9\"\r\n"
    "9000 DATA \"*\",24,";

std::string EchoProgramText() {
  const std::vector<uint8_t> code = {0xF3, 0xDB, 0x21, 0xE6, 0x02, 0x28, 0xFA, 0xDB, 0x20, 0x47, 0xDB, 0x21,
                                     0xE6, 0x01, 0x28, 0xFA, 0x78, 0xD3, 0x20, 0xFE, 0x1B, 0x20, 0xEA, 0xC9};
  int sum = 0;
  for (uint8_t b : code) sum += b;
  return std::string(kEchoProgram) + std::to_string(sum) + "\r\n\x1a";
}

speed_t SpeedOf(int rate) { return rate == 19200 ? B19200 : B9600; }

// Opens the device as the PC would, at `rate`, 8N1, raw.
int OpenAsPc(const std::string& path, int rate) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, SpeedOf(rate));
  ::cfsetospeed(&t, SpeedOf(rate));
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 1;
  ::tcsetattr(fd, TCSANOW, &t);
  return fd;
}

std::vector<uint8_t> ReadFor(int fd, size_t want, int tenths) {
  std::vector<uint8_t> got;
  for (int i = 0; i < tenths && got.size() < want; ++i) {
    uint8_t buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) got.insert(got.end(), buf, buf + n);
  }
  return got;
}

TEST(Pc88LineSignal, UploadedProgramEchoesAtTheMachinesRateOnly) {
  struct Case {
    int machineRate, pcRate;
    bool echoes;
  } cases[] = {{9600, 9600, true}, {19200, 19200, true}, {9600, 19200, false}, {19200, 9600, false}};
  for (const Case& c : cases) {
    rz::pc88::EmulatorOptions options;
    options.rate = c.machineRate;
    rz::pc88::Emulator emulator(options);
    std::string error;
    ASSERT_TRUE(emulator.Open(error)) << error;
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    // Closed after the machine has stopped, as a PC leaves the line.
    struct Closer {
      int fd = -1;
      ~Closer() {
        if (fd >= 0) ::close(fd);
      }
    } closer;
    std::thread runner([&] { emulator.Run(stop[0]); });
    // Stops and joins the machine however the case ends, a failed assertion too.
    struct Stopper {
      std::thread& runner;
      int* stop;
      ~Stopper() {
        (void)!::write(stop[1], "x", 1);
        runner.join();
        ::close(stop[0]);
        ::close(stop[1]);
      }
    } stopper{runner, stop};
    closer.fd = OpenAsPc(emulator.devicePath(), c.pcRate);
    const int pc = closer.fd;
    const std::string program = EchoProgramText();
    ASSERT_EQ(::write(pc, program.data(), program.size()), static_cast<ssize_t>(program.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string hello = "PC-8801 ECHO";
    ASSERT_EQ(::write(pc, hello.data(), hello.size()), static_cast<ssize_t>(hello.size()));
    const std::vector<uint8_t> got = ReadFor(pc, hello.size(), c.echoes ? 50 : 5);
    if (c.echoes) {
      EXPECT_EQ(std::string(got.begin(), got.end()), hello) << c.machineRate;
      EXPECT_TRUE(emulator.machine().running());
      // ESC ends the program: back at BASIC.
      const uint8_t esc = 0x1B;
      ASSERT_EQ(::write(pc, &esc, 1), 1);
      ReadFor(pc, 1, 50);
      for (int i = 0; i < 100 && emulator.machine().running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_FALSE(emulator.machine().running());
    } else {
      // The program never arrived whole: BASIC is still loading, nothing comes back.
      EXPECT_NE(std::string(got.begin(), got.end()), hello) << c.machineRate;
      EXPECT_FALSE(emulator.machine().running()) << c.machineRate;
    }
  }
}

}  // namespace
