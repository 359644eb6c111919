// SPDX-License-Identifier: MIT
// The 8251 USART at ports 20h (data) and 21h (mode/command, status), in virtual time:
// a character takes its line time to go out or come in, one waiting character each
// way, overrun when the CPU is late.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "pc88/line_signal.h"

namespace rz::pc88 {

class Usart8251 {
 public:
  // Status bits (port 21h).
  static constexpr uint8_t kTxReady = 0x01;
  static constexpr uint8_t kRxReady = 0x02;
  static constexpr uint8_t kTxEmpty = 0x04;
  static constexpr uint8_t kParityError = 0x08;
  static constexpr uint8_t kOverrun = 0x10;
  static constexpr uint8_t kFramingError = 0x20;
  static constexpr uint8_t kDsr = 0x80;

  explicit Usart8251(uint64_t clockHz) : clockHz_(clockHz) {}

  // The clock the machine gives the USART, as the bit rate with a x16 factor
  // (port 6Fh or the jumper).
  void SetBaseRate(int rate) { baseRate_ = rate; }
  int baseRate() const { return baseRate_; }
  // The line format the mode word and the base rate make.
  LineFormat format() const;

  // The state BASIC leaves: x16, 8 data bits, no parity, 1 stop bit; transmitter
  // and receiver on, DTR and RTS.
  void SetupAsBasic();

  void Write(uint8_t port, uint8_t value, uint64_t now);
  uint8_t Read(uint8_t port, uint64_t now);
  // Brings the transmitter and receiver up to `now`.
  void Advance(uint64_t now);

  // Characters from the line with the times they are complete in the receiver.
  struct Incoming {
    uint64_t at;
    LineChar c;
  };
  void Receive(const std::vector<LineChar>& chars, uint64_t startAt);
  size_t pendingIn() const { return incoming_.size(); }
  // When the last character given to Receive has crossed the line.
  uint64_t lineBusyUntil() const { return rxLineEnd_; }
  // Characters sent so far, taken by the caller (the machine puts them on the line).
  std::vector<uint8_t> TakeSent();
  bool transmitting() const { return txFull_ || shiftUntil_ > lastNow_; }
  // Polls of the status that found nothing to read: the CPU waits for the line.
  uint64_t emptyPolls() const { return emptyPolls_; }
  // Whether the port is connected to the RS-232C line (port 30h bits 5-4 = 10).
  void SetConnected(bool on) { connected_ = on; }
  bool connected() const { return connected_; }

 private:
  uint64_t Ticks(double seconds) const { return static_cast<uint64_t>(seconds * static_cast<double>(clockHz_)); }

  uint64_t clockHz_;
  int baseRate_ = 9600;
  bool expectMode_ = true;
  int syncLeft_ = 0;
  uint8_t mode_ = 0x4E;
  uint8_t command_ = 0;
  uint8_t errors_ = 0;
  bool connected_ = true;

  uint8_t rxData_ = 0;
  bool rxReady_ = false;
  std::deque<Incoming> incoming_;
  uint64_t rxLineEnd_ = 0;

  uint8_t txData_ = 0;
  bool txFull_ = false;
  uint64_t txWrittenAt_ = 0;
  uint64_t shiftUntil_ = 0;
  std::vector<uint8_t> sent_;
  uint64_t lastNow_ = 0;
  uint64_t emptyPolls_ = 0;
};

}  // namespace rz::pc88
