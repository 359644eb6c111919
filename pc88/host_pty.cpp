// SPDX-License-Identifier: MIT
#include "pc88/host_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace rz::pc88 {

namespace {

int RateOf(speed_t s) {
  switch (s) {
    case B75: return 75;
    case B150: return 150;
    case B300: return 300;
    case B600: return 600;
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

}  // namespace

HostPty::~HostPty() {
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

bool HostPty::Open() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return false;
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return false;
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) return false;
  slavePath_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) return false;
  termios t{};
  if (::tcgetattr(slave_, &t) == 0) {
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);
    ::tcsetattr(slave_, TCSANOW, &t);
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

std::vector<uint8_t> HostPty::ReadSome(size_t max) {
  std::vector<uint8_t> out(max);
  for (;;) {
    const ssize_t r = ::read(master_, out.data(), max);
    if (r < 0 && errno == EINTR) continue;
    out.resize(r > 0 ? static_cast<size_t>(r) : 0);
    return out;
  }
}

void HostPty::Send(const std::vector<uint8_t>& bytes) {
  out_.insert(out_.end(), bytes.begin(), bytes.end());
  Flush();
  // Nobody reads the line: what goes past a megabyte is lost, as on a cable with no
  // one at the other end.
  constexpr size_t kMostQueued = size_t{1} << 20;
  if (out_.size() > kMostQueued) out_.erase(out_.begin(), out_.end() - static_cast<std::ptrdiff_t>(kMostQueued));
}

void HostPty::Flush() {
  while (!out_.empty()) {
    uint8_t chunk[512];
    size_t n = 0;
    while (n < sizeof chunk && n < out_.size()) {
      chunk[n] = out_[n];
      ++n;
    }
    const ssize_t w = ::write(master_, chunk, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;  // the PC has not read what is there: later
    out_.erase(out_.begin(), out_.begin() + w);
  }
}

void HostPty::WaitInput(int ms, int extraFd) {
  pollfd p[2] = {{master_, POLLIN, 0}, {extraFd, POLLIN, 0}};
  ::poll(p, extraFd >= 0 ? 2 : 1, ms);
}

LineFormat HostPty::PeerFormat() const {
  LineFormat f;
  termios t{};
  if (::tcgetattr(slave_, &t) != 0) return f;
  f.rate = RateOf(::cfgetospeed(&t));
  switch (t.c_cflag & CSIZE) {
    case CS5: f.dataBits = 5; break;
    case CS6: f.dataBits = 6; break;
    case CS7: f.dataBits = 7; break;
    default: f.dataBits = 8; break;
  }
  f.parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? 'O' : 'E') : 'N';
  f.stopHalves = (t.c_cflag & CSTOPB) ? 4 : 2;
  return f;
}

}  // namespace rz::pc88
