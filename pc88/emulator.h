// SPDX-License-Identifier: MIT
// rudazezu2-pc88's session: the emulated PC-8801 on a pseudo-terminal. It waits at
// BASIC's load "COM:" for the client program, runs it, and goes back to BASIC when
// the program returns. The machine runs in virtual time, as fast as the host goes
// while there is work, and at about real time while it waits for the line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc88/host_pty.h"
#include "pc88/machine.h"

namespace rz::pc88 {

struct EmulatorOptions {
  std::string linkPath;
  std::string disk1, disk2;
  std::string recordFile;
  int rate = 9600;  // the machine's bit rate (its jumper, or what BASIC wrote to 6Fh)
  bool verbose = false;
};

class Emulator {
 public:
  explicit Emulator(EmulatorOptions options);
  ~Emulator();

  // Reads the floppies, opens the pseudo-terminal and makes the link. False with
  // `error` set when something is missing.
  bool Open(std::string& error);
  const std::string& devicePath() const { return pty_.slavePath(); }
  // Serves until `stopFd` becomes readable (a signal file descriptor).
  void Run(int stopFd);
  // Writes drive 1's floppy to the record file (when one is given).
  bool Record(std::string& error);

  Machine& machine() { return machine_; }

 private:
  void Upload(int stopFd);
  bool Serve(int stopFd);  // false when stopped
  void ToPc(const std::vector<uint8_t>& bytes);
  void Note(const std::string& text) const;

  EmulatorOptions options_;
  HostPty pty_;
  Machine machine_;
  uint64_t recordedChanges_ = 0;
  uint64_t peerLineEnd_ = 0;  // when what the PC has sent so far has crossed the line
  bool peerHeld_ = false;     // the client sent XOFF
  LineFormat peerFormat_;     // the PC's line settings, read now and then
  bool linkMade_ = false;
};

}  // namespace rz::pc88
