// SPDX-License-Identifier: MIT
// `ports --test` against a pseudo-terminal: a thread on the master side plays the
// loopback plug (every byte back, or one byte changed), or plays a port with nothing
// plugged in (nothing back).
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "cli/ports.h"
#include "link/loopback_check.h"
#include "support/cli_process.h"
#include "support/pty_pair.h"

namespace rz {
namespace {

using linktest::PtyPair;

enum class Plug { kNone, kLoopback, kChangesByte100 };

// Plays the far end of the line until destroyed.
class FarEnd {
 public:
  FarEnd(PtyPair& pty, Plug plug) : thread_([this, &pty, plug] { Run(pty.master(), plug); }) {}
  ~FarEnd() {
    done_ = true;
    thread_.join();
  }

 private:
  void Run(int master, Plug plug) {
    size_t seen = 0;
    while (!done_) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      uint8_t buf[512];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) continue;
      for (ssize_t i = 0; i < n; ++i, ++seen)
        if (plug == Plug::kChangesByte100 && seen == 100) buf[i] ^= 0x08;
      if (plug == Plug::kNone) continue;
      for (ssize_t off = 0; off < n && !done_;) {
        const ssize_t w = ::write(master, buf + off, static_cast<size_t>(n - off));
        if (w > 0) off += w;
        else {
          pollfd o{master, POLLOUT, 0};
          ::poll(&o, 1, 20);
        }
      }
    }
  }

  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST(LoopbackCheck, ReportsEachRateFromWhatCameBack) {
  const std::vector<uint8_t> pattern = LoopbackPattern();
  const struct {
    const char* what;
    Plug plug;
    size_t rates;       // rates checked: the check stops where nothing came back
    size_t returned;
    size_t difference;  // first changed byte at the first rate; == returned: none
    bool good;
    const char* line;   // in the report
  } cases[] = {
      {"loopback plug", Plug::kLoopback, 3, pattern.size(), pattern.size(), true,
       "38400 bit/s: all 384 bytes came back unchanged; RTS/CTS not available (the device has no modem lines)\n"},
      {"nothing plugged in", Plug::kNone, 1, 0, 0, false,
       "9600 bit/s: no data came back; is the loopback plug on (TX to RX, RTS to CTS)?\n"},
      {"a byte changed on the way", Plug::kChangesByte100, 3, pattern.size(), 100, false,
       "9600 bit/s: byte 100 came back changed (sent 0x64, got 0x6C); all 384 bytes came back;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    FarEnd far(pty, c.plug);
    const LoopbackReport report = RunLoopbackCheck(pty.slavePath(), {9600, 19200, 38400});
    EXPECT_TRUE(report.openFailure.empty()) << report.openFailure;
    ASSERT_EQ(report.rates.size(), c.rates);
    EXPECT_EQ(report.rates[0].rate, 9600);
    EXPECT_EQ(report.rates[0].returned, c.returned);
    EXPECT_EQ(report.rates[0].firstDifference, c.difference);
    // Every value, XON and XOFF among them, is data in this check.
    EXPECT_EQ(report.rates[0].sent, pattern.size());
    EXPECT_EQ(report.good(), c.good);
    const std::string text = cli::FormatLoopbackReport(pty.slavePath(), report);
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
  }
}

TEST(LoopbackCheck, PatternHoldsEveryByteValue) {
  const std::vector<uint8_t> pattern = LoopbackPattern();
  std::vector<bool> seen(256);
  for (uint8_t b : pattern) seen[b] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
}

TEST(LoopbackCheck, CommandExitsByTheResult) {
  const struct {
    const char* what;
    Plug plug;
    int exit;
    const char* line;
  } cases[] = {
      {"loopback plug", Plug::kLoopback, 0, ": the line works at every rate.\n"},
      {"nothing plugged in", Plug::kNone, 1, "9600 bit/s: no data came back;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    FarEnd far(pty, c.plug);
    const test::CliResult r = test::RunCli({"ports", "--test", pty.slavePath()});
    EXPECT_EQ(r.exitCode, c.exit) << r.out << r.err;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
  }
  const test::CliResult missing = test::RunCli({"ports", "--test", "/nonexistent/ttyUSB9"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.out.find("/nonexistent/ttyUSB9"), std::string::npos) << missing.out;
}

}  // namespace
}  // namespace rz
