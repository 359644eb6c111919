// SPDX-License-Identifier: MIT
#include "link/loopback_check.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "log/log_bridge.h"
#include "link/sio.h"

namespace rz {

namespace {

using Clock = std::chrono::steady_clock;

// How long the line needs for n characters of 10 bits, in milliseconds (rounded up).
int LineMillis(size_t n, int rate) { return static_cast<int>((n * 10 * 1000 + static_cast<size_t>(rate) - 1) / static_cast<size_t>(rate)); }

int MillisLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// The port passes XON and XOFF through as data here: they are byte values like any other.
bool PassFlowCharacters(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return false;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

// Sends `out` and collects what comes back until all of it has or the deadline passes.
void Exchange(int fd, const std::vector<uint8_t>& out, std::vector<uint8_t>& in, Clock::time_point deadline,
              bool& stopped) {
  size_t written = 0;
  while (in.size() < out.size()) {
    if (StopRequested()) {
      stopped = true;
      return;
    }
    const int left = MillisLeft(deadline);
    if (left <= 0) return;
    pollfd p{fd, static_cast<short>(POLLIN | (written < out.size() ? POLLOUT : 0)), 0};
    const int r = ::poll(&p, 1, std::min(left, 100));
    if (r < 0 && errno != EINTR) return;
    if (r <= 0) continue;
    if (p.revents & POLLIN) {
      uint8_t chunk[1024];
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n > 0) in.insert(in.end(), chunk, chunk + n);
    }
    if ((p.revents & POLLOUT) && written < out.size()) {
      const ssize_t n = ::write(fd, out.data() + written, out.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
    }
    if ((p.revents & (POLLERR | POLLNVAL)) || ((p.revents & POLLHUP) && !(p.revents & POLLIN))) return;
  }
}

bool CtsIs(int fd, bool on, Clock::time_point deadline) {
  for (;;) {
    int bits = 0;
    if (::ioctl(fd, TIOCMGET, &bits) != 0) return false;
    if (((bits & TIOCM_CTS) != 0) == on) return true;
    if (MillisLeft(deadline) <= 0 || StopRequested()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

FlowCheck CheckFlow(int fd, int rate, bool& stopped) {
  int bits = 0;
  if (::ioctl(fd, TIOCMGET, &bits) != 0) return FlowCheck::kNotAvailable;
  int rts = TIOCM_RTS;
  ::ioctl(fd, TIOCMBIC, &rts);
  if (!CtsIs(fd, false, Clock::now() + std::chrono::milliseconds(200))) {
    ::ioctl(fd, TIOCMBIS, &rts);
    return FlowCheck::kCtsDoesNotFollowRts;
  }
  // With CTS off nothing may leave: give the bytes several times their line time.
  const std::vector<uint8_t> probe = {0x52, 0x54, 0x53, 0x43, 0x54, 0x53};
  std::vector<uint8_t> early;
  Exchange(fd, probe, early, Clock::now() + std::chrono::milliseconds(200 + 4 * LineMillis(probe.size(), rate)), stopped);
  ::ioctl(fd, TIOCMBIS, &rts);
  // Only reading now: the held bytes are on their way once CTS is back.
  std::vector<uint8_t> late;
  const size_t expected = probe.size() - std::min(early.size(), probe.size());
  const auto deadline = Clock::now() + std::chrono::milliseconds(1000 + 4 * LineMillis(probe.size(), rate));
  while (late.size() < expected && MillisLeft(deadline) > 0 && !StopRequested()) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, std::min(MillisLeft(deadline), 100)) > 0 && (p.revents & POLLIN)) {
      uint8_t chunk[64];
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n > 0) late.insert(late.end(), chunk, chunk + n);
    }
  }
  if (StopRequested()) stopped = true;
  if (!early.empty()) return FlowCheck::kNotHeld;
  return late.size() >= expected ? FlowCheck::kHolds : FlowCheck::kNotReleased;
}

}  // namespace

bool LoopbackReport::good() const {
  if (!openFailure.empty() || rates.empty()) return false;
  return std::all_of(rates.begin(), rates.end(),
                     [](const LoopbackRateResult& r) { return !r.stopped && r.bytesGood() && r.flowGood(); });
}

std::vector<uint8_t> LoopbackPattern() {
  std::vector<uint8_t> pattern;
  for (int v = 0; v < 256; ++v) pattern.push_back(static_cast<uint8_t>(v));
  for (int i = 0; i < 64; ++i) pattern.push_back(i % 2 ? 0xAA : 0x55);
  for (int i = 0; i < 64; ++i) pattern.push_back(i % 2 ? 0xFF : 0x00);
  return pattern;
}

LoopbackReport RunLoopbackCheck(const std::string& device, const std::vector<int>& rates) {
  LoopbackReport report;
  sio port;
  if (port.Open(1, rates.empty() ? 9600 : rates.front(), device) != sio::kOpened) {
    report.openFailure = port.openFailure();
    return report;
  }
  const std::vector<uint8_t> pattern = LoopbackPattern();
  for (int rate : rates) {
    LoopbackRateResult result;
    result.rate = rate;
    if (!port.SetLineRate(rate) || !PassFlowCharacters(port.fd())) {
      report.openFailure = device + " refused the line settings at " + std::to_string(rate) + " bit/s";
      break;
    }
    std::vector<uint8_t> back;
    // Twice the line time and a second besides: a slow adapter still makes it, a
    // missing plug is told within a few seconds.
    Exchange(port.fd(), pattern, back,
             Clock::now() + std::chrono::milliseconds(1000 + 2 * LineMillis(pattern.size(), rate)), result.stopped);
    result.sent = pattern.size();
    result.returned = std::min(back.size(), pattern.size());
    result.firstDifference = static_cast<size_t>(
        std::mismatch(back.begin(), back.begin() + static_cast<long>(result.returned), pattern.begin()).first -
        back.begin());
    if (result.firstDifference < result.returned) {
      result.sentByte = pattern[result.firstDifference];
      result.gotByte = back[result.firstDifference];
    }
    if (result.returned > 0 && !result.stopped) result.flow = CheckFlow(port.fd(), rate, result.stopped);
    ::tcflush(port.fd(), TCIOFLUSH);
    report.rates.push_back(result);
    if (result.returned == 0 || result.stopped) break;
  }
  return report;
}

}  // namespace rz
