// SPDX-License-Identifier: MIT
// A pseudo-terminal pair for link tests: the test plays the client on the master
// side, the code under test opens the slave path as its serial port.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rz::linktest {

class PtyPair {
 public:
  // Opens the master (non-blocking) and puts the slave into raw mode. Keeps a slave
  // descriptor of its own so the master never sees a hang-up in between.
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  const std::string& slavePath() const { return slavePath_; }
  int master() const { return master_; }

  // Writes all bytes into the line towards the slave.
  bool Send(const std::vector<uint8_t>& bytes);
  // Reads exactly n bytes that the slave side wrote; fewer only when `guardMs` passes
  // first (a guard against hanging, not a timing check).
  std::vector<uint8_t> Receive(size_t n, int guardMs = 20000);
  // Reads whatever arrives until the line has been quiet for `quietMs`.
  std::vector<uint8_t> Drain(int quietMs);
  // Waits until bytes sent so far have reached the slave's input queue (at least n).
  bool WaitSlaveQueued(int n, int guardMs = 20000);
  // Waits until the slave's output is held (after an XOFF from this side).
  bool WaitSlaveOutputStopped(int guardMs = 20000);
  // The slave's current bit rate as the line settings say (0 if unknown).
  int SlaveRate() const;
  // Waits until the slave's line runs at `rate`.
  bool WaitForRate(int rate, int guardMs = 20000);
  // Closes the slave descriptor held by the pair.
  void ReleaseSlave();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

}  // namespace rz::linktest
