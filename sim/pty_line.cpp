// SPDX-License-Identifier: MIT
#include "sim/pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace rz::sim {

namespace {

using Clock = std::chrono::steady_clock;

// speed_t values are system codes, not necessarily bits per second, hence the table; an unlisted
// speed gives 0.
int RateOf(speed_t s) {
  switch (s) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
  }
}

// Polls `fd` for `events` together with the wake pipe. 1 ready, 0 time-out, -1 woken
// or failed.
int WaitReady(int fd, short events, int wakeFd, int timeoutMs) {
  // Fixed once, so that a wait interrupted by a signal resumes with the time left instead of
  // starting over.
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    int wait = -1;
    if (timeoutMs >= 0) {
      // Rounded up: with 0.4 ms left, rounding down would poll for 0 ms and time out early.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    int r = ::poll(p, 2, wait);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // Checked before the line, so a wake-up wins even when data is ready.
    if (p[1].revents) return -1;
    if (r == 0) return 0;
    if (p[0].revents & events) return 1;
    if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      // A pseudo-terminal master without any slave open reports POLLHUP; we keep our
      // own slave descriptor, so this means the line is really gone.
      return -1;
    }
  }
}

}  // namespace

PtyLine::~PtyLine() { Close(); }

bool PtyLine::Open() {
  Close();
  woken_ = false;
  // Non-blocking, so that Wake cannot get stuck on a full pipe.
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  int m = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m < 0) return false;
  master_ = m;
  if (::grantpt(m) != 0 || ::unlockpt(m) != 0) {
    Close();
    return false;
  }
  char name[128];
  if (::ptsname_r(m, name, sizeof name) != 0) {
    Close();
    return false;
  }
  slavePath_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    Close();
    return false;
  }
  // Raw at once: no echo of what the PC sends, no line editing, 8 bits clear.
  termios t{};
  // The settings belong to the terminal, not to this descriptor, so they already hold when the PC
  // opens the device.
  if (::tcgetattr(slave_, &t) == 0) {
    ::cfmakeraw(&t);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(slave_, TCSANOW, &t);
  }
  // ReadByte and Write must not block in the call itself: they wait in WaitReady, where the wake
  // pipe can end the wait.
  int flags = ::fcntl(master_, F_GETFL);
  ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  return true;
}

void PtyLine::Close() {
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  for (int& fd : wake_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  master_ = -1;
  slave_ = -1;
}

int PtyLine::ReadByte(int timeoutMs) {
  for (;;) {
    if (master_ < 0 || woken_) return kClosed;
    uint8_t b = 0;
    ssize_t r = ::read(master_, &b, 1);
    if (r == 1) return b;
    if (r < 0 && errno == EINTR) continue;
    // Only EAGAIN, meaning nothing to read yet, goes on to the wait below.
    if (r == 0 || (r < 0 && errno != EAGAIN)) return kClosed;
    int w = WaitReady(master_, POLLIN, wake_[0], timeoutMs);
    if (w == 0) return kTimeout;
    if (w < 0) return kClosed;
  }
}

bool PtyLine::Write(const uint8_t* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    if (master_ < 0 || woken_) return false;
    ssize_t w = ::write(master_, data + done, n - done);
    if (w > 0) {
      // The terminal may take only part of the data; the loop continues behind it.
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN) return false;
    // No time limit: if the PC stops reading and the buffer fills, this waits until there is room,
    // the line fails or Wake is called.
    if (WaitReady(master_, POLLOUT, wake_[0], -1) <= 0) return false;
  }
  return true;
}

// Leaves the wake pipe open, so Sleep and Wake still work after the line is gone.
void PtyLine::HangUp() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
  // Our own slave descriptor would keep nothing alive now; drop it too.
  if (slave_ >= 0) ::close(slave_);
  slave_ = -1;
}

void PtyLine::Wake() {
  // Set before the pipe is written, so that a thread roused by the byte finds the flag set. The
  // byte is never read: the pipe stays readable and ends later waits too, until Open makes a new
  // one.
  woken_ = true;
  if (wake_[1] >= 0) {
    uint8_t b = 1;
    [[maybe_unused]] ssize_t r = ::write(wake_[1], &b, 1);
  }
}

bool PtyLine::Sleep(int ms) {
  if (ms <= 0) return !woken_;
  if (woken_ || wake_[0] < 0) return false;
  pollfd p{wake_[0], POLLIN, 0};
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return !woken_;
    int r = ::poll(&p, 1, static_cast<int>(left));
    // A time-out or an interrupted poll goes round again and recomputes the time left.
    if (r > 0 || woken_) return false;
  }
}

int PtyLine::SlaveRate() const {
  if (slave_ < 0) return 0;
  termios t{};
  // Both ends' openings of the slave share one set of terminal settings, so our descriptor shows
  // the speed the PC chose.
  if (::tcgetattr(slave_, &t) != 0) return 0;
  return RateOf(::cfgetospeed(&t));
}

int PtyLine::PendingForPeer() const {
  if (slave_ < 0) return 0;
  int n = 0;
  // What the master wrote is the slave's input queue, so its unread count is what the PC has still
  // to fetch.
  if (::ioctl(slave_, FIONREAD, &n) != 0) return 0;
  return n;
}

}  // namespace rz::sim
