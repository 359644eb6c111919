// SPDX-License-Identifier: MIT
#include "link/sio.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>

#include "log/log_bridge.h"
#include "log/text_language.h"

namespace rz {

namespace {

using Clock = std::chrono::steady_clock;

// Longest single sleep while waiting, so that a stop request is seen promptly.
constexpr int kWaitSliceMs = 100;

speed_t SpeedFor(int rate) {
  switch (rate) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
  }
}

int MillisLeft(Clock::time_point deadline) {
  // Rounded up: a wait never ends before its deadline.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on fd until the deadline; false on time-out, hang-up or stop.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    if (StopRequested()) return false;
    int left = MillisLeft(deadline);
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, std::min(left, kWaitSliceMs));
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) continue;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return false;
    if (p.revents & events) return true;
  }
}

}  // namespace

ModemLines ReadModemLines(int fd) {
  ModemLines lines;
  int bits = 0;
  if (fd < 0 || ::ioctl(fd, TIOCMGET, &bits) != 0) return lines;
  lines.available = true;
  lines.cts = (bits & TIOCM_CTS) != 0;
  lines.dsr = (bits & TIOCM_DSR) != 0;
  lines.dcd = (bits & TIOCM_CAR) != 0;
  return lines;
}

std::string DescribeModemLines(const ModemLines& lines) {
  if (!lines.available) return "modem lines not available (pseudo-terminal or an adapter without them)";
  auto state = [](bool on) { return on ? "on" : "off"; };
  return std::string("CTS ") + state(lines.cts) + ", DSR " + state(lines.dsr) + ", DCD " + state(lines.dcd);
}

ModemLinesProbe ProbeModemLines(const std::string& device) {
  ModemLinesProbe probe;
  const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    probe.reason = std::strerror(errno);
    return probe;
  }
  if (!::isatty(fd)) {
    ::close(fd);
    probe.result = ModemLinesProbe::kNotSerial;
    return probe;
  }
  probe.lines = ReadModemLines(fd);
  ::close(fd);
  probe.result = ModemLinesProbe::kRead;
  return probe;
}

std::string sio::DescribeLine() const {
  std::string text = "line: " + DescribeModemLines(modemLines());
  if (outputHeld_) {
    text += "; output held (XOFF or CTS)";
    const ModemLines lines = modemLines();
    if (lines.available && !lines.cts) text += ": CTS is off (check the cable's handshake lines)";
  }
  if (bytesReceived_ == 0) {
    text += "; no byte received from the other side since the port was opened"
            " (check the cable, the port, and that the client runs)";
  } else {
    text += "; " + std::to_string(bytesReceived_) + " bytes received since the port was opened";
  }
  return text;
}

void sio::DiagnoseFailure() {
  if (!IsOpen() || StopRequested()) return;
  const std::string text = DescribeLine();
  NoteLineDiagnosis(text);
  diagnosisNoted_ = true;
  diagnosis_ = text;
}

void sio::LogLineDiagnosis() {
  if (!verboseOn || !diagnosisNoted_ || diagnosis_ == lastLogged_) return;
  EndOpenLine();  // not behind a track's line that the failure cut short
  LogPrint("%s\n", diagnosis_.c_str());
  lastLogged_ = diagnosis_;
}

void sio::LineWorked() {
  if (!diagnosisNoted_) return;
  diagnosisNoted_ = false;
  lastLogged_.clear();
  ClearLineDiagnosis();
}

std::string DefaultDevicePath(int port) { return "/dev/ttyS" + std::to_string(port - 1); }

int PerByteAllowance(int rate) {
  if (rate <= 0) return 1;
  return static_cast<int>(20000u / static_cast<unsigned>(rate) + 1u);
}

sio::~sio() { Close(); }

namespace {

// The reason an open of `device` failed with `error`, in a line for the log.
std::string OpenFailureText(const std::string& device, int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return TrFormat("デバイス %s がありません.", device.c_str());
    case EACCES:
    case EPERM:
    case EROFS:
      return TrFormat("デバイス %s を使う権限がありません.", device.c_str());
    case EBUSY:
    case EWOULDBLOCK:
      return TrFormat("デバイス %s はほかのプログラムが使用中です.", device.c_str());
    case ENOTTY:
    case EISDIR:
      return TrFormat("%s はシリアルポートではありません.", device.c_str());
    default:
      return TrFormat("デバイス %s を開けません(%s).", device.c_str(), std::strerror(error));
  }
}

}  // namespace

int sio::Open(int port, int rate, const std::string& device) {
  if (IsOpen()) Close();
  openFailure_.clear();
  if (port < 1) {
    openFailure_ = TrFormat("ポート番号 %d はありません(1〜256).", port);
    return kBadPortNumber;
  }
  device_ = device.empty() ? DefaultDevicePath(port) : device;
  readConstant_ = 2000;
  int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    openFailure_ = OpenFailureText(device_, errno);
    return kOpenFailed;
  }
  // Exclusive use: an advisory lock that every program of ours honours, and the
  // terminal's own exclusive mode for everyone else.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    openFailure_ = OpenFailureText(device_, errno);
    ::close(fd);
    return kOpenFailed;
  }
  if (!::isatty(fd)) {
    openFailure_ = OpenFailureText(device_, ENOTTY);
    ::close(fd);
    return kLineRefused;
  }
  ::ioctl(fd, TIOCEXCL);
  fd_ = fd;
  if (!SetLineRate(rate)) {
    Close();
    openFailure_ = OpenFailureText(device_, ENOTTY);
    return kLineRefused;
  }
  int dtr = TIOCM_DTR;
  ::ioctl(fd_, TIOCMBIS, &dtr);  // a pseudo-terminal has no modem lines
  ::tcflush(fd_, TCIOFLUSH);
  pending_.clear();
  pendingPos_ = 0;
  bytesReceived_ = 0;
  outputHeld_ = false;
  diagnosisNoted_ = false;
  lastLogged_.clear();
  return kOpened;
}

int sio::Close() {
  if (!IsOpen()) return 0;
  // Bytes that Write reported as written must leave: wait for the output queue to
  // empty (bounded), then discard only what was received and not read.
  auto deadline = Clock::now() + std::chrono::milliseconds(2000);
  for (;;) {
    int queued = 0;
    if (::ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) break;
    if (MillisLeft(deadline) <= 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, queued * perByteAllowance() / 2)));
  }
  ::tcflush(fd_, TCIFLUSH);
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
  pending_.clear();
  pendingPos_ = 0;
  return 0;
}

bool sio::ApplyLineSettings(int rate) {
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return false;
  speed_t speed = SpeedFor(rate);
  if (speed == B0) return false;
  // Raw 8-bit transfer, 8N1, no end-of-file or other special characters.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXOFF | IXANY | INPCK);
  t.c_iflag |= IXON;  // output waits after XOFF until XON; the PC itself never sends them
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | HUPCL);
  t.c_cflag |= CS8 | CREAD | CLOCAL | CRTSCTS;
  // VMIN 1: a non-blocking read with nothing to give fails with EAGAIN, so a read of
  // 0 bytes means the line hung up (with VMIN 0 it would mean both).
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  t.c_cc[VSTART] = 0x11;
  t.c_cc[VSTOP] = 0x13;
  if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0) return false;
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) return false;
  return true;
}

bool sio::SetLineRate(int rate) {
  if (!IsOpen()) return false;
  ::tcflush(fd_, TCIOFLUSH);
  pending_.clear();
  pendingPos_ = 0;
  bool ok = ApplyLineSettings(rate);
  if (ok) rate_ = rate;
  SetReadTimeout(readConstant_);
  return ok;
}

bool sio::SetReadTimeout(int constant) {
  readConstant_ = constant;
  return IsOpen();
}

int sio::Write(const void* data, int n) {
  // A write that times out with bytes not taken or still queued is held by flow
  // control: the tty layer stops output on XOFF (IXON) and on CTS off (CRTSCTS).
  auto fail = [this](bool held) {
    if (verboseOn) {
      EndOpenLine();  // a line of its own, not the end of a track's line
      LogPrint("sio::write error\n");
    }
    if (held) outputHeld_ = true;
    DiagnoseFailure();
    return 1;
  };
  if (!IsOpen() || n < 0) return fail(false);
  auto deadline = Clock::now() + std::chrono::milliseconds(2000 + static_cast<int64_t>(n) * perByteAllowance());
  const auto* p = static_cast<const uint8_t*>(data);
  int done = 0;
  while (done < n) {
    ssize_t w = ::write(fd_, p + done, static_cast<size_t>(n - done));
    if (w > 0) {
      done += static_cast<int>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN) return fail(false);
    if (!WaitFor(fd_, POLLOUT, deadline)) return fail(!StopRequested());
  }
  // Return only once the bytes have left the port (or the limit has passed).
  for (;;) {
    int queued = 0;
    if (::ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) break;
    if (StopRequested() || MillisLeft(deadline) <= 0) return fail(!StopRequested());
    // Sleep about as long as the line needs for what is queued (10 bits a character):
    // any longer adds to every turnaround, as the reply is already on its way.
    const int64_t lineMicros = static_cast<int64_t>(queued) * 10'000'000 / std::max(rate_, 1);
    const int64_t sliceMicros = 1000 * static_cast<int64_t>(std::min(kWaitSliceMs, MillisLeft(deadline) + 1));
    std::this_thread::sleep_for(std::chrono::microseconds(std::clamp<int64_t>(lineMicros, 200, sliceMicros)));
  }
  // Output flowing again ends a held-output note; a note about silence from the
  // other side stays until a byte arrives.
  if (outputHeld_) {
    outputHeld_ = false;
    LineWorked();
  }
  return 0;
}

int sio::Read(void* buffer, int n) {
  auto fail = [this] {
    if (verboseOn) {
      EndOpenLine();  // a line of its own, not the end of a track's line
      LogPrint("sio::read error\n");
    }
    DiagnoseFailure();
    return 1;
  };
  if (!IsOpen() || n < 0) return fail();
  auto deadline = Clock::now() + std::chrono::milliseconds(readConstant_ + static_cast<int64_t>(n) * perByteAllowance());
  auto* out = static_cast<uint8_t*>(buffer);
  int got = 0;
  while (got < n) {
    if (pendingPos_ < pending_.size()) {
      size_t take = std::min(pending_.size() - pendingPos_, static_cast<size_t>(n - got));
      std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pendingPos_), take, out + got);
      pendingPos_ += take;
      got += static_cast<int>(take);
      continue;
    }
    uint8_t chunk[4096];
    ssize_t r = ::read(fd_, chunk, sizeof chunk);
    if (r > 0) {
      pending_.assign(chunk, chunk + r);
      pendingPos_ = 0;
      bytesReceived_ += r;
      LineWorked();
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno != EAGAIN) return fail();  // hang-up (EIO) or device error
    // r == 0: in raw mode without a minimum count an empty queue reads as 0 bytes,
    // not as EAGAIN; a real hang-up shows as POLLHUP in the wait.
    if (!WaitFor(fd_, POLLIN, deadline)) return fail();
  }
  return 0;
}

}  // namespace rz
