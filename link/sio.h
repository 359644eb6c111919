// SPDX-License-Identifier: MIT
// The serial port at the bottom of the link: fixed line settings (8N1 raw, RTS/CTS,
// XON/XOFF on output only, DTR on), rate-dependent time limits, exact byte counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rz {

// The device a COM port number means when no device is given: COMn -> /dev/ttyS(n-1).
std::string DefaultDevicePath(int port);

// Per-byte allowance in milliseconds at a bit rate: 20000 / rate + 1.
int PerByteAllowance(int rate);

// The modem status lines as the port reports them.
struct ModemLines {
  bool available = false;  // false: the device has none (a pseudo-terminal, some adapters)
  bool cts = false, dsr = false, dcd = false;
};

// Reads the modem lines of an open terminal.
ModemLines ReadModemLines(int fd);
// "CTS on, DSR off, DCD off" or a note that the lines are not available.
std::string DescribeModemLines(const ModemLines& lines);

// The modem lines of a port, read without taking it over (no lock, no line
// settings), so that a port another program uses can be looked at too.
struct ModemLinesProbe {
  enum Result { kRead, kCannotOpen, kNotSerial } result = kCannotOpen;
  ModemLines lines;
  std::string reason;  // kCannotOpen: the system's reason
};
ModemLinesProbe ProbeModemLines(const std::string& device);

class sio {
 public:
  // Results of Open.
  static constexpr int kOpened = 0;
  static constexpr int kBadPortNumber = 2;
  static constexpr int kOpenFailed = 3;
  static constexpr int kLineRefused = 4;

  sio() = default;
  ~sio();
  sio(const sio&) = delete;
  sio& operator=(const sio&) = delete;

  // Opens COM port `port` (device: `device`, or DefaultDevicePath(port) when empty).
  // 0 opened; 2 port number below 1; 3 the device failed to open or is in use;
  // 4 the device refused the line settings (not a serial port or pseudo-terminal).
  int Open(int port, int rate, const std::string& device = {});
  // Why the last Open failed, as a line for the log naming the device and the cause
  // (no such device, no permission, in use by another program, not a serial port);
  // empty after a good Open.
  const std::string& openFailure() const { return openFailure_; }
  // Waits for written bytes to leave, discards unread input, closes. Always 0.
  int Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Changes the bit rate; discards buffered input and output.
  bool SetLineRate(int rate);
  // Sets the read time constant T (ms) and reapplies the per-byte allowance.
  bool SetReadTimeout(int constant);

  // 0 when all n bytes were sent within 2000 + n*M ms, 1 otherwise.
  int Write(const void* data, int n);
  // 0 when all n bytes arrived within T + n*M ms, 1 otherwise.
  int Read(void* buffer, int n);

  // What the line shows now: modem lines, output held, bytes from the other side.
  // One English line starting with "line: ".
  std::string DescribeLine() const;
  ModemLines modemLines() const { return ReadModemLines(fd_); }
  // In verbose mode, logs the description noted at the last failure, once until the
  // line works again (the callers decide when a failure is final).
  void LogLineDiagnosis();
  // The last write could not get its bytes out (XOFF received, or CTS off).
  bool outputHeld() const { return outputHeld_; }
  // Bytes received from the other side since the port was opened.
  int64_t bytesReceived() const { return bytesReceived_; }

  int rate() const { return rate_; }
  int readTimeConstant() const { return readConstant_; }
  int perByteAllowance() const { return PerByteAllowance(rate_); }
  const std::string& devicePath() const { return device_; }
  int fd() const { return fd_; }

 private:
  bool ApplyLineSettings(int rate);
  // A write or read failed for the line's sake: describe the line and note it for
  // the failure summary.
  void DiagnoseFailure();
  void LineWorked();

  int fd_ = -1;
  std::string device_;
  std::string openFailure_;
  int rate_ = 9600;
  int readConstant_ = 2000;
  // Bytes already read from the device but not yet handed out.
  std::vector<uint8_t> pending_;
  size_t pendingPos_ = 0;
  int64_t bytesReceived_ = 0;
  bool outputHeld_ = false;
  bool diagnosisNoted_ = false;
  std::string diagnosis_;
  std::string lastLogged_;
};

}  // namespace rz
