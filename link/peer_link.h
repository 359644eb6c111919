// SPDX-License-Identifier: MIT
// The connection to the client program on the PC-8801: the port, the packet framing
// state and what the handshake learnt. The operations that run over it are the jobs'.
#pragma once

#include <cstdint>
#include <string>

#include "link/client_info.h"
#include "link/commands.h"
#include "link/link_error.h"
#include "link/lz_encoder.h"
#include "link/sio.h"

namespace rz {

class PeerLink {
 public:
  PeerLink();
  ~PeerLink();
  PeerLink(const PeerLink&) = delete;
  PeerLink& operator=(const PeerLink&) = delete;

  // --- connection ---
  // 0 connected; -1 port trouble; -2/-4/-5/-6 framing; -3 version refused.
  // `device` overrides the device that the port number means.
  int Connect(int portNumber, int rate, bool fastRequested, const std::string& device = {});
  // Connects again with the arguments of the last Connect: a new handshake, as a new
  // job would begin, for a conversation after one that ended with CMD_END.
  int Reconnect();
  int Disconnect();
  // Logs why Connect gave `code`: a device that cannot be opened (with the reason),
  // a client that did not answer on a device that opened, or the other failures.
  void LogConnectFailure(int code) const;
  // Reads and drops what arrives until the line has been quiet for `quietMillis`, at
  // most for `mostMillis` (a stop request ends it too); leaves the read time constant
  // at `afterMillis`.
  void DrainUntilQuiet(int quietMillis, int mostMillis, int afterMillis);

  // --- framing ---
  // 0 or a link error code. A command waits for its acknowledgement (three attempts).
  int SendPacket(const uint8_t* data, int length, bool isCommand, bool isBlock);
  // Receives one data packet, keeping at most `capacity` bytes of its payload.
  int ReceivePacket(uint8_t* buffer, int capacity, bool fast);
  // Sends raw bytes as one data packet, LZ-compressed when that is shorter.
  int SendCompressed(const uint8_t* data, int length);

  // Inner framing steps; raise LinkError.
  void PutWireChar(int value);
  int GetWireChar();
  void PutPacketByte(uint8_t byte, bool intoCrc);
  uint8_t GetPacketByte(bool intoCrc);
  void FlushBits();

  // --- state (plain fields, as the operations and tests use them) ---
  sio port;
  ClientInfo clientInfo;
  uint16_t sequence = 0;
  int bitAccumulator = 0;
  int bitCount = 0;
  uint16_t crc = 0xFFFF;
  bool connected = false;
  int pushedBack = -1;
  int baseRate = 19200;
  // The media the client was last set to; a conversation begun again sets it again.
  int mediaCode = 0;
  bool fastReceive = true;
  LzEncoder lz;
  // Bytes the last ReceivePacket delivered (payload length, before the capacity cut).
  int lastReceivedLength = 0;

 private:
  int SendPacketAttempts(const uint8_t* data, int length, bool isCommand, bool isBlock);
  int ReceivePacketOnce(uint8_t* buffer, int capacity, bool fast);
  // Sends one byte of the line as it is (start characters, wire characters).
  void PutLineByte(uint8_t byte);
  // Writes the gathered characters of the packet being sent in one go.
  void FlushLineBytes();

  // A whole packet on the line: start character and ceil(8 * (16383 + 6) / 7) characters.
  static constexpr int kLineBufferSize = 1 + (8 * (kMaxPayload + 6) + 6) / 7;
  uint8_t lineOut_[kLineBufferSize];
  int lineOutCount_ = 0;
  bool gathering_ = false;
  // The last Connect's arguments, for Reconnect.
  int connectPort_ = 0;
  bool connectFast_ = false;
  std::string connectDevice_;
};

}  // namespace rz
