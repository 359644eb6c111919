// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "log/log_bridge.h"
#include "link/sio.h"
#include "support/pty_pair.h"
#include "support/recording_receiver.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using linktest::PtyPair;

Bytes Pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 13 + 5);
  return b;
}

// Bytes for the PC to read: XON and XOFF are flow control on that side, not data.
Bytes InboundPattern(size_t n) {
  Bytes b = Pattern(n);
  for (auto& c : b) {
    if (c == 0x11 || c == 0x13) c = 0x12;
  }
  return b;
}

// A regular file that exists for the life of the test.
class TempFile {
 public:
  TempFile() {
    char name[] = "/tmp/sio_test_XXXXXX";
    int fd = ::mkstemp(name);
    if (fd >= 0) ::close(fd);
    path_ = name;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(SioTest, OpenResults) {
  TempFile file;
  struct OpenCase {
    const char* name;
    int port;
    std::string device;
    int result;
  };
  const OpenCase cases[] = {
      {"port 0", 0, "/dev/null", sio::kBadPortNumber},
      {"negative port", -1, "/dev/null", sio::kBadPortNumber},
      {"missing device", 1, "/nonexistent/ttyXYZ", sio::kOpenFailed},
      {"regular file", 1, file.path(), sio::kLineRefused},
      {"not a terminal", 1, "/dev/null", sio::kLineRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sio port;
    EXPECT_EQ(port.Open(c.port, 19200, c.device), c.result);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Close(), 0);
  }
}

TEST(SioTest, PortIsUsedByOneOpenerAtATime) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  sio first;
  sio second;
  ASSERT_EQ(first.Open(1, 19200, pty.slavePath()), sio::kOpened);
  EXPECT_EQ(second.Open(1, 19200, pty.slavePath()), sio::kOpenFailed);
  EXPECT_FALSE(second.IsOpen());
  first.Close();
  EXPECT_EQ(first.Close(), 0);  // harmless when closed
  EXPECT_EQ(second.Open(1, 19200, pty.slavePath()), sio::kOpened);
}

TEST(SioTest, OpenOnAnOpenPortClosesItFirst) {
  PtyPair a;
  PtyPair b;
  ASSERT_TRUE(a.ok() && b.ok());
  sio port;
  ASSERT_EQ(port.Open(1, 19200, a.slavePath()), sio::kOpened);
  ASSERT_EQ(port.Open(2, 9600, b.slavePath()), sio::kOpened);
  EXPECT_EQ(port.devicePath(), b.slavePath());
  EXPECT_EQ(port.rate(), 9600);
  sio other;
  EXPECT_EQ(other.Open(1, 19200, a.slavePath()), sio::kOpened);  // the first port was let go
}

TEST(SioTest, PerByteAllowanceFollowsTheRate) {
  const std::pair<int, int> cases[] = {{9600, 3}, {19200, 2}, {38400, 1}};
  for (auto [rate, m] : cases) EXPECT_EQ(PerByteAllowance(rate), m) << rate;

  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  sio port;
  ASSERT_EQ(port.Open(1, 19200, pty.slavePath()), sio::kOpened);
  EXPECT_EQ(port.readTimeConstant(), 2000);
  port.SetReadTimeout(10000);
  EXPECT_TRUE(port.SetLineRate(38400));
  EXPECT_EQ(port.perByteAllowance(), 1);
  EXPECT_EQ(pty.SlaveRate(), 38400);
  EXPECT_TRUE(port.SetLineRate(19200));
  EXPECT_EQ(port.perByteAllowance(), 2);
  EXPECT_EQ(port.readTimeConstant(), 10000);
  EXPECT_FALSE(port.SetLineRate(12345));
  EXPECT_EQ(port.rate(), 19200);
}

TEST(SioTest, TransfersExactByteCounts) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  sio port;
  ASSERT_EQ(port.Open(1, 19200, pty.slavePath()), sio::kOpened);
  port.SetReadTimeout(200);
  const size_t sizes[] = {1, 7, 300, 5000};
  for (size_t n : sizes) {
    SCOPED_TRACE(n);
    const Bytes out = Pattern(n);
    EXPECT_EQ(port.Write(out.data(), static_cast<int>(n)), 0);
    EXPECT_EQ(pty.Receive(n), out);
    EXPECT_TRUE(pty.Drain(20).empty());

    const Bytes in = InboundPattern(n + 3);
    ASSERT_TRUE(pty.Send(in));
    Bytes got(n, 0);
    EXPECT_EQ(port.Read(got.data(), static_cast<int>(n)), 0);
    EXPECT_EQ(got, Bytes(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n)));
    // Three bytes are left; asking for four fails, asking for three gives them.
    Bytes rest(4, 0);
    EXPECT_EQ(port.Read(rest.data(), 4), 1);
  }
  // Every byte value passes unchanged, NUL, XON/XOFF and line ends included on output.
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  EXPECT_EQ(port.Write(all.data(), 256), 0);
  EXPECT_EQ(pty.Receive(256), all);
}

TEST(SioTest, ReadsEveryInputByteExceptTheFlowControlCharacters) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  sio port;
  ASSERT_EQ(port.Open(1, 19200, pty.slavePath()), sio::kOpened);
  port.SetReadTimeout(200);
  Bytes in;
  for (int i = 0; i < 256; ++i) {
    if (i != 0x11 && i != 0x13) in.push_back(static_cast<uint8_t>(i));
  }
  ASSERT_TRUE(pty.Send(in));
  Bytes got(in.size(), 0);
  EXPECT_EQ(port.Read(got.data(), static_cast<int>(got.size())), 0);
  EXPECT_EQ(got, in);
}

TEST(SioTest, QuietReadFailsNoSoonerThanItsDeadline) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  sio port;
  ASSERT_EQ(port.Open(1, 9600, pty.slavePath()), sio::kOpened);
  port.SetReadTimeout(1000);
  test::RecordingReceiver log;
  verboseOn = true;
  uint8_t b = 0;
  const auto begin = Clock::now();
  EXPECT_EQ(port.Read(&b, 1), 1);
  EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(1003));
  verboseOn = false;
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"sio::read error"});
}

TEST(SioTest, RateChangeDiscardsPendingInput) {
  struct Case {
    const char* name;
    bool readOneFirst;  // a byte read first leaves the rest in the port's read-ahead
  };
  for (const Case c : {Case{"queued in the device", false}, Case{"already read ahead", true}}) {
    SCOPED_TRACE(c.name);
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    sio port;
    ASSERT_EQ(port.Open(1, 19200, pty.slavePath()), sio::kOpened);
    port.SetReadTimeout(100);
    ASSERT_TRUE(pty.Send(InboundPattern(50)));
    ASSERT_TRUE(pty.WaitSlaveQueued(50));
    uint8_t b = 0;
    if (c.readOneFirst) {
      ASSERT_EQ(port.Read(&b, 1), 0);
    }
    EXPECT_TRUE(port.SetLineRate(38400));
    EXPECT_EQ(port.Read(&b, 1), 1);
    ASSERT_TRUE(pty.Send({0x42}));
    EXPECT_EQ(port.Read(&b, 1), 0);
    EXPECT_EQ(b, 0x42);
  }
}

TEST(SioTest, CloseKeepsWhatWasWritten) {
  for (bool pairHoldsSlave : {true, false}) {
    SCOPED_TRACE(pairHoldsSlave ? "slave held" : "slave released");
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    sio port;
    ASSERT_EQ(port.Open(1, 19200, pty.slavePath()), sio::kOpened);
    if (!pairHoldsSlave) pty.ReleaseSlave();
    const Bytes out = Pattern(3000);
    ASSERT_EQ(port.Write(out.data(), 3000), 0);
    port.Close();
    EXPECT_EQ(pty.Receive(3000, 5000), out);
  }
}

TEST(SioTest, WriteHeldByXoffPastItsDeadlineFails) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  sio port;
  ASSERT_EQ(port.Open(1, 9600, pty.slavePath()), sio::kOpened);
  ASSERT_TRUE(pty.Send({0x13}));
  ASSERT_TRUE(pty.WaitSlaveOutputStopped());
  test::RecordingReceiver log;
  verboseOn = true;
  const Bytes out = Pattern(10);
  const auto begin = Clock::now();
  EXPECT_EQ(port.Write(out.data(), 10), 1);
  EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(2000 + 10 * 3));
  verboseOn = false;
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"sio::write error"});
  // After XON the line moves again.
  ASSERT_TRUE(pty.Send({0x11}));
  EXPECT_EQ(port.Write(out.data(), 10), 0);
  EXPECT_EQ(pty.Receive(10), out);
}

TEST(SioTest, ClosedPortFailsTransfers) {
  sio port;
  uint8_t b = 0;
  EXPECT_EQ(port.Write(&b, 1), 1);
  EXPECT_EQ(port.Read(&b, 1), 1);
  EXPECT_FALSE(port.SetLineRate(19200));
}

}  // namespace
}  // namespace rz
