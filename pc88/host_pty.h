// SPDX-License-Identifier: MIT
// The emulated machine's end of the cable: the master side of a pseudo-terminal whose
// slave is the device the PC opens, with what the PC has set on its end (bit rate
// and character format) read back from the slave's settings.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "pc88/line_signal.h"

namespace rz::pc88 {

class HostPty {
 public:
  HostPty() = default;
  ~HostPty();
  HostPty(const HostPty&) = delete;
  HostPty& operator=(const HostPty&) = delete;

  // Creates the pair (raw) and keeps a descriptor of the slave, so that the PC closing
  // its end drops nothing and the settings stay readable.
  bool Open();
  const std::string& slavePath() const { return slavePath_; }

  // Takes up to `max` bytes the PC has sent, without waiting.
  std::vector<uint8_t> ReadSome(size_t max);
  // Queues bytes for the PC and writes what the pseudo-terminal takes now.
  void Send(const std::vector<uint8_t>& bytes);
  void Flush();
  size_t queuedOut() const { return out_.size(); }
  // Waits until the PC sends something, `extraFd` is readable, or `ms` pass.
  void WaitInput(int ms, int extraFd);

  // The PC's line settings as it set them on its end (rate 0: none we know).
  LineFormat PeerFormat() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  std::deque<uint8_t> out_;
};

}  // namespace rz::pc88
