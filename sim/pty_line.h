// SPDX-License-Identifier: MIT
// The client's end of the line: the master side of a pseudo-terminal whose slave is
// the device the PC opens. Reads and writes wake up on Wake() so the client can stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace rz::sim {

class PtyLine {
 public:
  PtyLine() = default;
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  // Creates the pair, puts the slave into raw mode and keeps a descriptor of it open,
  // so that the PC closing its end neither drops unread bytes nor hangs up the line.
  bool Open();
  void Close();
  const std::string& slavePath() const { return slavePath_; }
  bool hungUp() const { return master_ < 0; }

  // Reads one byte, waiting at most `timeoutMs` (negative: no limit).
  // Returns the byte, kTimeout, or kClosed (woken, hung up or failed).
  static constexpr int kTimeout = -1;
  static constexpr int kClosed = -2;
  int ReadByte(int timeoutMs);
  // Writes all bytes; false when woken or the line is gone.
  bool Write(const uint8_t* data, size_t n);

  // Closes the master for good: the PC's reads and writes fail from now on.
  void HangUp();
  // Makes every current and later wait return kClosed / false.
  void Wake();
  bool woken() const { return woken_.load(); }
  // Sleeps up to `ms`, returning early (false) when woken.
  bool Sleep(int ms);

  // What the PC has set on its end: the output speed in bit/s (0 unknown).
  int SlaveRate() const;
  // Bytes written by us that the PC has not read yet.
  int PendingForPeer() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  int wake_[2] = {-1, -1};
  // Set by the thread that stops the client while the serving thread reads it.
  std::atomic<bool> woken_{false};
  std::string slavePath_;
};

}  // namespace rz::sim
