// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstring>

#include "log/log_bridge.h"
#include "link/block_decoder.h"
#include "link/crc16.h"
#include "link/peer_link.h"

namespace rz {

namespace {

// Every packet, command or data, is tried this many times.
constexpr int kSendAttempts = 3;
// Failed reads tolerated while hunting for a start character.
constexpr int kHuntFailures = 3;
// Values 0..127 travel as the bytes 0x40..0xBF.
constexpr uint8_t kWireOffset = 0x40;

// A port call failed: a stop request ends the job, anything else is a line failure.
[[noreturn]] void RaiseLineFailure() {
  throw LinkError{StopRequested() ? kLinkStopped : kLinkLineFailure};
}

bool IsDataStart(int c) { return c == kStartData || c == kStartBlock || c == kStartDataAlt; }

}  // namespace

PeerLink::PeerLink() { BuildCrcTable(); }

PeerLink::~PeerLink() { Disconnect(); }

void PeerLink::PutLineByte(uint8_t byte) {
  if (!gathering_) {
    if (port.Write(&byte, 1) != 0) RaiseLineFailure();
    return;
  }
  if (lineOutCount_ == kLineBufferSize) FlushLineBytes();
  lineOut_[lineOutCount_++] = byte;
}

void PeerLink::FlushLineBytes() {
  const int count = lineOutCount_;
  lineOutCount_ = 0;
  // One write per packet: its deadline 2000 + n*M ms covers the whole packet, so a
  // stalled line still fails the attempt.
  if (count > 0 && port.Write(lineOut_, count) != 0) RaiseLineFailure();
}

void PeerLink::PutWireChar(int value) { PutLineByte(static_cast<uint8_t>((value & 0x7F) + kWireOffset)); }

int PeerLink::GetWireChar() {
  uint8_t byte = 0;
  if (port.Read(&byte, 1) != 0) RaiseLineFailure();
  const auto value = static_cast<uint8_t>(byte - kWireOffset);
  if (value & 0x80) {
    // Not a wire character (perhaps the start of the next packet): keep it for the
    // next hunt.
    pushedBack = byte;
    throw LinkError{kLinkProtocolError};
  }
  return value;
}

void PeerLink::PutPacketByte(uint8_t byte, bool intoCrc) {
  PutWireChar(((byte >> (bitCount + 1)) | (bitAccumulator & 0xFF)) & 0x7F);
  if (bitCount < 6) {
    bitAccumulator = byte << (6 - bitCount);
    ++bitCount;
  } else {
    PutWireChar(byte & 0x7F);
    bitCount = 0;
    bitAccumulator = 0;
  }
  if (intoCrc) crc = CrcUpdate(crc, byte);
}

void PeerLink::FlushBits() {
  if (bitCount != 0) PutWireChar(bitAccumulator & 0x7F);
}

uint8_t PeerLink::GetPacketByte(bool intoCrc) {
  if (bitCount == 0) {
    bitAccumulator = GetWireChar() * 2;
    bitCount = 7;
  }
  const int value = GetWireChar();
  const auto byte = static_cast<uint8_t>((value >> (bitCount - 1)) | bitAccumulator);
  bitAccumulator = (value << (9 - bitCount)) & 0xFF;
  --bitCount;
  if (intoCrc) crc = CrcUpdate(crc, byte);
  return byte;
}

// Every exchange leaves its result for the failure summary of a front end; a stop is
// the user's doing, not the line's, and is left out.
int PeerLink::SendPacket(const uint8_t* data, int length, bool isCommand, bool isBlock) {
  const int result = SendPacketAttempts(data, length, isCommand, isBlock);
  if (result != kLinkStopped) NoteLinkResult(result);
  return result;
}

int PeerLink::SendPacketAttempts(const uint8_t* data, int length, bool isCommand, bool isBlock) {
  if (StopRequested()) return kLinkStopped;
  // The length field has 14 bits; a longer payload could only go out corrupted.
  if (length < 0 || length > kMaxPayload || (length > 0 && data == nullptr)) return kLinkProtocolError;
  int result = kLinkLineFailure;
  for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
    try {
      gathering_ = true;
      lineOutCount_ = 0;
      PutLineByte(isCommand ? kStartCommand : isBlock ? kStartBlock : kStartData);
      bitCount = 0;
      bitAccumulator = 0;
      crc = kCrcPreset;
      if (isCommand) ++sequence;
      PutPacketByte(static_cast<uint8_t>(sequence & 0xFF), true);
      PutPacketByte(static_cast<uint8_t>(sequence >> 8), true);
      PutPacketByte(static_cast<uint8_t>(length & 0xFF), true);
      PutPacketByte(static_cast<uint8_t>(length >> 8), true);
      for (int i = 0; i < length; ++i) PutPacketByte(data[i], true);
      const uint16_t sum = crc;
      PutPacketByte(static_cast<uint8_t>(sum & 0xFF), false);
      PutPacketByte(static_cast<uint8_t>(sum >> 8), false);
      FlushBits();
      gathering_ = false;
      FlushLineBytes();
      if (!isCommand) return kLinkOk;

      // The acknowledgement: one byte, nonzero when the command was accepted. An
      // acknowledgement without payload leaves the byte at 0 and so counts as a
      // refusal: the command goes out again while attempts remain.
      uint8_t ack = 0;
      const int received = ReceivePacket(&ack, 1, false);
      if (received == kLinkStopped) return kLinkStopped;
      if (received != kLinkOk) continue;  // a lost acknowledgement keeps the result
      if (ack != 0) return kLinkOk;
      throw LinkError{kLinkProtocolError};
    } catch (const LinkError& e) {
      gathering_ = false;
      lineOutCount_ = 0;
      if (e.code == kLinkStopped) return kLinkStopped;
      result = e.code;
    }
  }
  // A packet that could not be sent: say what the line shows.
  if (result == kLinkLineFailure) port.LogLineDiagnosis();
  return result;
}

int PeerLink::ReceivePacket(uint8_t* buffer, int capacity, bool fast) {
  lastReceivedLength = 0;
  if (StopRequested()) return kLinkStopped;
  if (fast) {
    pushedBack = -1;
    port.SetLineRate(2 * baseRate);  // also discards what is buffered
  }
  int result;
  try {
    result = ReceivePacketOnce(buffer, capacity, fast);
  } catch (const LinkError& e) {
    result = e.code;
  }
  if (fast) port.SetLineRate(baseRate);
  // A reply that never came: say what the line shows.
  if (result == kLinkLineFailure) port.LogLineDiagnosis();
  if (result != kLinkStopped) NoteLinkResult(result);
  return result;
}

// Hunts for a start character and reads one packet; raises LinkError inside it.
int PeerLink::ReceivePacketOnce(uint8_t* buffer, int capacity, bool /*fast*/) {
  int start = -1;
  int failures = 0;
  while (!IsDataStart(start)) {
    if (pushedBack >= 0) {
      start = pushedBack;
      pushedBack = -1;
      continue;
    }
    uint8_t byte = 0;
    if (port.Read(&byte, 1) != 0) {
      if (StopRequested()) return kLinkStopped;
      if (++failures >= kHuntFailures) return kLinkLineFailure;
      start = -1;
      continue;
    }
    start = byte;
  }

  bitCount = 0;
  bitAccumulator = 0;
  crc = kCrcPreset;
  const int seqLow = GetPacketByte(true);
  const int seqHigh = GetPacketByte(true);
  if (((seqHigh << 8) | seqLow) != sequence) throw LinkError{kLinkProtocolError};
  const int lenLow = GetPacketByte(true);
  const int lenHigh = GetPacketByte(true);
  const int n = ((lenHigh << 8) | lenLow) & kMaxPayload;

  uint8_t work[kBlockBufferSize];
  const int keep = buffer ? std::max(0, capacity) : 0;
  if (start == kStartBlock) {
    for (int i = 0; i < n; ++i) work[i] = GetPacketByte(true);
  } else {
    for (int i = 0; i < n; ++i) {
      const uint8_t byte = GetPacketByte(true);
      if (i < keep) buffer[i] = byte;
    }
  }
  const uint16_t expected = crc;
  const int crcLow = GetPacketByte(false);
  const int crcHigh = GetPacketByte(false);
  if (((crcHigh << 8) | crcLow) != expected) throw LinkError{kLinkCrcMismatch};

  if (start == kStartBlock) {
    // A damaged or short block body is rejected like an unknown method: -6.
    if (!DecodeBlock(buffer, keep, work, n)) return kLinkBlockRejected;
    lastReceivedLength = (work[0] | (work[1] << 8)) & kMaxPayload;
  } else {
    lastReceivedLength = n;
  }
  return kLinkOk;
}

}  // namespace rz
