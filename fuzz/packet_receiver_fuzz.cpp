// SPDX-License-Identifier: MIT
// Feeds arbitrary line bytes to ReceivePacket through a pseudo-terminal, as the
// client would send them: whatever arrives, reception must stay inside the caller's
// buffer and its own work buffer, and come back with a code.
//
// Input: byte 0 chooses the form (bit 0: wrap the rest as a well-formed packet with
// a correct CRC, so that payloads reach the block decoder; bits 1-2: its start
// character), byte 1 the capacity; the rest is the line or the payload.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "link/crc16.h"
#include "link/peer_link.h"

namespace {

constexpr uint16_t kSequence = 0x0123;
// What one write into the terminal reliably holds for the slave to read.
constexpr size_t kMaxLine = 4000;

struct Line {
  int master = -1;
  int slave = -1;  // kept open so the master never sees a hang-up
  rz::PeerLink link;

  Line() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::abort();
    char name[128] = {};
    if (::ptsname_r(master, name, sizeof name) != 0) std::abort();
    slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave < 0) std::abort();
    // The highest rate gives the shortest per-byte allowance, so a dry line ends fast.
    if (link.port.Open(1, 38400, name) != 0) std::abort();
    link.baseRate = 38400;
    link.port.SetReadTimeout(0);
  }
};

Line& TheLine() {
  static Line line;
  return line;
}

// The client's packing: bytes as a bit string, 7 bits a character.
void Pack(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out) {
  unsigned acc = 0;
  int bits = 0;
  for (uint8_t b : bytes) {
    acc = (acc << 8) | b;
    bits += 8;
    while (bits >= 7) {
      out.push_back(static_cast<uint8_t>(((acc >> (bits - 7)) & 0x7F) + 0x40));
      bits -= 7;
    }
  }
  if (bits > 0) out.push_back(static_cast<uint8_t>(((acc << (7 - bits)) & 0x7F) + 0x40));
}

std::vector<uint8_t> Wrap(uint8_t start, const uint8_t* payload, size_t n) {
  std::vector<uint8_t> body = {kSequence & 0xFF, kSequence >> 8, static_cast<uint8_t>(n & 0xFF),
                               static_cast<uint8_t>(n >> 8)};
  body.insert(body.end(), payload, payload + n);
  const uint16_t crc = rz::Crc16(body.data(), body.size());
  body.push_back(static_cast<uint8_t>(crc & 0xFF));
  body.push_back(static_cast<uint8_t>(crc >> 8));
  std::vector<uint8_t> line = {start};
  Pack(body, line);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Line& line = TheLine();
  const bool wrap = (data[0] & 1) != 0;
  static const uint8_t kStarts[] = {'#', '$', '%', '$'};
  const uint8_t start = kStarts[(data[0] >> 1) & 3];
  const int capacity = data[1] == 0xFF ? 16383 : data[1];
  std::vector<uint8_t> bytes;
  if (wrap) {
    if (size - 2 > 3400) return 0;
    bytes = Wrap(start, data + 2, size - 2);
  } else {
    bytes.assign(data + 2, data + size);
  }
  if (bytes.size() > kMaxLine) return 0;

  // A clean line: nothing left from the input before, no pushed-back start.
  line.link.port.SetLineRate(38400);
  line.link.pushedBack = -1;
  line.link.sequence = kSequence;

  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(line.master, bytes.data() + done, bytes.size() - done);
    if (w <= 0) std::abort();
    done += static_cast<size_t>(w);
  }
  // Wait until the terminal has passed everything on, so no read runs dry early.
  // XON and XOFF are flow control on the PC's side and never arrive as input.
  size_t expected = 0;
  for (uint8_t b : bytes) expected += (b != 0x11 && b != 0x13) ? 1 : 0;
  for (int tries = 0; tries < 2000; ++tries) {
    int queued = 0;
    ::ioctl(line.slave, FIONREAD, &queued);
    if (static_cast<size_t>(queued) >= expected) break;
    ::usleep(50);
  }

  std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(capacity)]);
  for (size_t packets = 0; packets <= bytes.size(); ++packets) {
    const int code = line.link.ReceivePacket(buffer.get(), capacity, false);
    if (code > 0 || code < rz::kLinkBlockRejected) std::abort();
    if (code == rz::kLinkOk && (line.link.lastReceivedLength < 0 || line.link.lastReceivedLength > rz::kMaxPayload)) {
      std::abort();
    }
    if (code == rz::kLinkLineFailure) break;  // the line has run dry
  }
  return 0;
}
