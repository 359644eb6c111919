// SPDX-License-Identifier: MIT
#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace rz::linktest {

namespace {

using Clock = std::chrono::steady_clock;

// Opens a pseudo-terminal pair and works its master end as the far side of a serial line. The
// master does not block, so sending, receiving and waiting go in short steps against a deadline on
// the steady clock. The pair's own slave descriptor also serves to look at the input queue and at
// writability, so after ReleaseSlave those two waits can only time out. The remaining time is
// rounded up, so 0 means that the deadline has really been reached.
int MillisLeft(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

int RateOf(speed_t s) {
  switch (s) {
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
  }
}

}  // namespace

// A failure before the slave is opened closes the master again; if only opening the slave fails,
// the master stays for the destructor. Either way ok() is false.
PtyPair::PtyPair() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return;
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    ::close(master_);
    master_ = -1;
    return;
  }
  char name[128] = {};
  if (::ptsname_r(master_, name, sizeof name) != 0) {
    ::close(master_);
    master_ = -1;
    return;
  }
  slavePath_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) return;
  // Raw mode turns off echo, newline translation and signal characters, which would otherwise
  // alter binary packets.
  termios t{};
  ::tcgetattr(slave_, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(slave_, TCSANOW, &t);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
  ReleaseSlave();
  if (master_ >= 0) ::close(master_);
}

void PtyPair::ReleaseSlave() {
  if (slave_ >= 0) ::close(slave_);
  // The reset keeps a second call, or the destructor, from closing a descriptor number that may by
  // then belong to something else.
  slave_ = -1;
}

// The 20 seconds cover the whole call. On false, some of the bytes may already be on the line.
bool PtyPair::Send(const std::vector<uint8_t>& bytes) {
  auto deadline = Clock::now() + std::chrono::seconds(20);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN) return false;
    if (MillisLeft(deadline) == 0) return false;
    pollfd p{master_, POLLOUT, 0};
    ::poll(&p, 1, 10);
  }
  return true;
}

std::vector<uint8_t> PtyPair::Receive(size_t n, int guardMs) {
  std::vector<uint8_t> out;
  auto deadline = Clock::now() + std::chrono::milliseconds(guardMs);
  while (out.size() < n) {
    uint8_t chunk[4096];
    // Asking for no more than is missing leaves later bytes in the line for the next call.
    size_t want = std::min(sizeof chunk, n - out.size());
    ssize_t r = ::read(master_, chunk, want);
    if (r > 0) {
      out.insert(out.end(), chunk, chunk + r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    // Any read that brings nothing, errors included, is tried again until the deadline, which is
    // set once and not renewed by arriving data.
    int left = MillisLeft(deadline);
    if (left == 0) break;
    pollfd p{master_, POLLIN, 0};
    ::poll(&p, 1, std::min(left, 50));
  }
  return out;
}

// The quiet time starts afresh after each chunk, so a sender that never pauses that long keeps
// this running.
std::vector<uint8_t> PtyPair::Drain(int quietMs) {
  std::vector<uint8_t> out;
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, quietMs) <= 0 || !(p.revents & POLLIN)) break;
    uint8_t chunk[4096];
    ssize_t r = ::read(master_, chunk, sizeof chunk);
    if (r <= 0) break;
    out.insert(out.end(), chunk, chunk + r);
  }
  return out;
}

bool PtyPair::WaitSlaveQueued(int n, int guardMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(guardMs);
  for (;;) {
    int queued = 0;
    // FIONREAD counts unread bytes only, so n of them must be waiting at once; a reader that takes
    // them meanwhile lowers the count.
    if (slave_ >= 0 && ::ioctl(slave_, FIONREAD, &queued) == 0 && queued >= n) return true;
    if (MillisLeft(deadline) == 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool PtyPair::WaitSlaveOutputStopped(int guardMs) {
  // A held terminal has no room for output, so it stops polling as writable.
  auto deadline = Clock::now() + std::chrono::milliseconds(guardMs);
  for (;;) {
    pollfd p{slave_, POLLOUT, 0};
    // The descriptor check matters because poll ignores a negative descriptor and returns 0, which
    // would look like held output.
    if (slave_ >= 0 && ::poll(&p, 1, 0) == 0) return true;
    if (MillisLeft(deadline) == 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int PtyPair::SlaveRate() const {
  // On a pseudo-terminal the master reports the slave's line settings.
  termios t{};
  if (::tcgetattr(master_, &t) != 0) return 0;
  return RateOf(::cfgetospeed(&t));
}

bool PtyPair::WaitForRate(int rate, int guardMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(guardMs);
  // The rate is compared before the clock, so a line already at `rate` succeeds even with a guard
  // of 0.
  while (SlaveRate() != rate) {
    if (MillisLeft(deadline) == 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace rz::linktest
