// SPDX-License-Identifier: MIT
// The disk sub-system behind the main CPU's 8255 (FCh-FFh), modelled at the level of
// its standard commands: the handshake on port C bit by bit, with the unit's own
// reaction time and the drive's seek and rotation in virtual time, over two floppies.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "pc88/floppy.h"

namespace rz::pc88 {

class DiskUnit {
 public:
  // Times in main-CPU T-states.
  struct Timing {
    uint64_t react = 60;            // the unit's CPU answering one handshake edge
    uint64_t rotation = 798'720;    // one turn at 300 rpm (200 ms at 3.9936 MHz)
    uint64_t stepPerCylinder = 11'981;  // 3 ms
    uint64_t settle = 59'904;       // 15 ms after a seek
  };
  // Bits of the result status (command 06).
  static constexpr uint8_t kStatusDone = 0x80;
  static constexpr uint8_t kStatusBufferFull = 0x40;
  static constexpr uint8_t kStatusError = 0x01;
  // The unit's memory: 2 KB ROM at 0000h, RAM 4000h-7FFFh with the write buffer at
  // 4000h and the read buffer at 5000h.
  static constexpr uint16_t kWriteBuffer = 0x4000;
  static constexpr uint16_t kReadBuffer = 0x5000;
  static constexpr uint8_t kFormatFill = 0xFF;

  DiskUnit();
  explicit DiskUnit(Timing timing);

  // A floppy in drive 0 or 1 (none: the drive is empty).
  void Insert(int drive, Floppy floppy);
  const std::optional<Floppy>& floppy(int drive) const { return drives_[drive & 1]; }
  // Counts the writes and formats done; a recorder compares it with what it saved.
  uint64_t changes() const { return changes_; }
  void SetRom(std::vector<uint8_t> rom) { rom_ = std::move(rom); }

  // The main CPU's side, at virtual time `now`.
  void Out(uint8_t port, uint8_t value, uint64_t now);  // FCh-FFh
  uint8_t In(uint8_t port, uint64_t now);               // FCh-FFh

  // Commands taken so far (their first byte), for tests and the log.
  const std::vector<uint8_t>& commands() const { return commands_; }

 private:
  enum class Phase { WaitAttention, Receive, Send, Busy };
  enum class Next { ReceiveCommand, ReceiveParams, ReceiveData, SendBytes, BusyThenIdle };

  void Advance(uint64_t now);
  bool Step(uint64_t at);
  void SetMainBits(uint8_t c, uint64_t now);
  void StartReceive(bool two);
  void StartSend(std::vector<uint8_t> bytes, bool two);
  void OnReceived(uint8_t b);
  void OnCommandBytes();
  void Finish(uint64_t busyFor);
  uint64_t SeekAndFind(int drive, int track, int r, uint64_t at);
  void DoRead();
  void DoWrite();
  uint8_t Memory(uint16_t addr) const;

  Timing timing_;
  std::array<std::optional<Floppy>, 2> drives_;
  std::array<int, 2> cylinder_{0, 0};
  std::vector<uint8_t> rom_;
  std::vector<uint8_t> ram_;  // 4000h-7FFFh
  uint64_t changes_ = 0;

  // The main side's outputs: port B data, port C upper bits (ATN b7, DAC b6, RFD b5, DAV b4).
  uint8_t mainData_ = 0;
  uint8_t mainC_ = 0;
  uint8_t mainMode_ = 0;
  // The unit's outputs: its data, DAV, RFD, DAC.
  uint8_t unitData_ = 0;
  bool dav_ = false, rfd_ = false, dac_ = false;

  Phase phase_ = Phase::WaitAttention;
  int step_ = 0;
  bool two_ = false;  // fast commands: two bytes per handshake
  uint64_t readyAt_ = 0;
  uint64_t lastChange_ = 0;
  uint64_t busyUntil_ = 0;
  uint8_t firstByte_ = 0;
  std::vector<uint8_t> sendBytes_;
  size_t sendPos_ = 0;

  // The command being taken.
  std::vector<uint8_t> command_;
  size_t dataExpected_ = 0;
  std::vector<uint8_t> data_;
  uint8_t status_ = kStatusDone;
  int lastReadSectors_ = 0;
  uint8_t mode_ = 0x0F;  // command 17h: one bit per drive
  std::vector<uint8_t> commands_;
  uint64_t now_ = 0;
};

}  // namespace rz::pc88
