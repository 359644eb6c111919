// SPDX-License-Identifier: MIT
// Sends raw bytes to the client as one data packet: as an LZ block with the raw
// bytes' CRC behind it when that is shorter, else as the raw bytes themselves.
#include <array>

#include "log/log_bridge.h"
#include "link/commands.h"
#include "link/crc16.h"
#include "link/peer_link.h"

namespace rz {

namespace {
constexpr int kWorkSize = 16384;
}

int PeerLink::SendCompressed(const uint8_t* data, int length) {
  // Nothing the packet could carry; the CRC below must not run over such a range.
  if (length < 0 || length > kMaxPayload || (length > 0 && data == nullptr)) return kLinkProtocolError;

  const bool verbose = verboseOn.load();
  if (verbose) LogPrint(" (%4d", length);

  const uint16_t rawCrc = Crc16(data, static_cast<size_t>(length));
  std::array<uint8_t, kWorkSize> work;
  int m = 0;
  try {
    m = lz.Encode(data, length, work.data(), kWorkSize);
  } catch (const OutputOverflow&) {
    // The block would not fit: the raw bytes go out as they are.
    if (verbose) LogPrint(" -> overflow)");
    return SendPacket(data, length, false, false);
  }
  // A completed block leaves at least 24 bytes of the buffer free for the CRC.
  work[static_cast<size_t>(m)] = static_cast<uint8_t>(rawCrc & 0xFF);
  work[static_cast<size_t>(m) + 1] = static_cast<uint8_t>(rawCrc >> 8);
  m += 2;
  if (verbose) LogPrint(" -> %4d, %3d%%)", m, length > 0 ? m * 100 / length : 0);

  // Compressed once: the packet's attempts resend this same payload.
  if (m < length) return SendPacket(work.data(), m, false, true);
  return SendPacket(data, length, false, false);
}

}  // namespace rz
