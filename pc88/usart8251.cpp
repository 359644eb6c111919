// SPDX-License-Identifier: MIT
#include "pc88/usart8251.h"

namespace rz::pc88 {

namespace {
constexpr uint8_t kCmdTxEnable = 0x01;
constexpr uint8_t kCmdRxEnable = 0x04;
constexpr uint8_t kCmdErrorReset = 0x10;
constexpr uint8_t kCmdInternalReset = 0x40;
}  // namespace

LineFormat Usart8251::format() const {
  LineFormat f;
  const int factor = (mode_ & 3) == 1 ? 1 : (mode_ & 3) == 3 ? 64 : 16;
  f.rate = baseRate_ * 16 / factor;
  f.dataBits = 5 + ((mode_ >> 2) & 3);
  f.parity = (mode_ & 0x10) ? ((mode_ & 0x20) ? 'E' : 'O') : 'N';
  const int stop = (mode_ >> 6) & 3;
  f.stopHalves = stop == 3 ? 4 : stop == 2 ? 3 : 2;
  return f;
}

void Usart8251::SetupAsBasic() {
  expectMode_ = false;
  mode_ = 0x4E;     // 1 stop bit, no parity, 8 bits, x16
  command_ = 0x37;  // RTS, error reset, receiver on, DTR, transmitter on
}

void Usart8251::Write(uint8_t port, uint8_t value, uint64_t now) {
  Advance(now);
  if ((port & 1) == 0) {
    txData_ = value;
    txFull_ = true;
    txWrittenAt_ = now;
    Advance(now);
    return;
  }
  if (expectMode_) {
    mode_ = value;
    expectMode_ = false;
    // Synchronous modes take one or two sync characters next.
    syncLeft_ = (value & 3) == 0 ? ((value & 0x80) ? 1 : 2) : 0;
    return;
  }
  if (syncLeft_ > 0) {
    --syncLeft_;
    return;
  }
  if (value & kCmdInternalReset) {
    expectMode_ = true;
    command_ = 0;
    rxReady_ = false;
    errors_ = 0;
    return;
  }
  command_ = value;
  if (value & kCmdErrorReset) errors_ = 0;
}

uint8_t Usart8251::Read(uint8_t port, uint64_t now) {
  Advance(now);
  if ((port & 1) == 0) {
    rxReady_ = false;
    return rxData_;
  }
  uint8_t s = static_cast<uint8_t>(errors_ | kDsr);
  if (!txFull_) s |= kTxReady;
  if (!txFull_ && shiftUntil_ <= now) s |= kTxEmpty;
  if (rxReady_) {
    s |= kRxReady;
  } else {
    ++emptyPolls_;
  }
  return s;
}

void Usart8251::Advance(uint64_t now) {
  lastNow_ = now;
  // Transmitter: the waiting character goes into the shift register when it is free.
  while (txFull_ && (command_ & kCmdTxEnable)) {
    const uint64_t start = shiftUntil_ > txWrittenAt_ ? shiftUntil_ : txWrittenAt_;
    if (start > now) break;
    shiftUntil_ = start + Ticks(CharSeconds(format()));
    txFull_ = false;
    if (connected_) sent_.push_back(txData_);
  }
  // Receiver: characters complete in order; one not read before the next is lost.
  while (!incoming_.empty() && incoming_.front().at <= now) {
    const LineChar c = incoming_.front().c;
    incoming_.pop_front();
    if (!(command_ & kCmdRxEnable) || !connected_) continue;
    if (rxReady_) errors_ |= kOverrun;
    rxData_ = static_cast<uint8_t>(c.value & ((1 << format().dataBits) - 1));
    rxReady_ = true;
    if (c.framingError) errors_ |= kFramingError;
    if (c.parityError) errors_ |= kParityError;
  }
}

void Usart8251::Receive(const std::vector<LineChar>& chars, uint64_t startAt) {
  for (const LineChar& c : chars) {
    incoming_.push_back({startAt + Ticks(c.endSeconds), c});
    if (incoming_.back().at > rxLineEnd_) rxLineEnd_ = incoming_.back().at;
  }
}

std::vector<uint8_t> Usart8251::TakeSent() {
  std::vector<uint8_t> out;
  out.swap(sent_);
  return out;
}

}  // namespace rz::pc88
