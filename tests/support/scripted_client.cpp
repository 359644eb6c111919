// SPDX-License-Identifier: MIT
#include "support/scripted_client.h"

#include <poll.h>
#include <unistd.h>

#include "support/client_packets.h"

namespace rz::test {

// Plays the client on a background thread that starts only if the terminal pair opened. Serve
// gathers bytes from the master, cuts packets out of them, records each valid command and
// acknowledges it before any reply. A first payload byte of 0x01 is answered with the fixed client
// information; other commands go to the script, which runs on that thread.
ScriptedClient::ScriptedClient(Bytes clientInfo, Respond respond)
    : clientInfo_(std::move(clientInfo)), respond_(std::move(respond)) {
  if (pty_.ok()) thread_ = std::thread([this] { Serve(); });
}

ScriptedClient::~ScriptedClient() {
  stop_ = true;
  // The thread uses the other members, so it has to finish before they are destroyed; the 20 ms
  // poll lets it notice the stop flag.
  if (thread_.joinable()) thread_.join();
}

std::vector<Bytes> ScriptedClient::Commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

void ScriptedClient::Serve() {
  Bytes line;
  while (!stop_) {
    pollfd p{pty_.master(), POLLIN, 0};
    if (::poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
      uint8_t chunk[4096];
      const ssize_t r = ::read(pty_.master(), chunk, sizeof chunk);
      if (r > 0) line.insert(line.end(), chunk, chunk + r);
    }
    for (;;) {
      size_t start = 0;
      while (start < line.size() && line[start] != '!') ++start;
      line.erase(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(start));
      if (line.empty()) break;
      const auto seen = linktest::ParseLinePacket(line);
      if (!seen) break;  // cut short: wait for more
      line.erase(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(seen->lineSize));
      // Such a packet gets no acknowledgement, and the code below may rely on a first payload
      // byte.
      if (!seen->crcOk || seen->payload.empty()) continue;
      {
        // The lock is released before the script runs, so the script may call Commands() itself.
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back(seen->payload);
      }
      pty_.Send(linktest::Ack(seen->sequence));
      std::optional<Bytes> reply;
      if (seen->payload[0] == 0x01) {
        reply = clientInfo_;
      } else {
        reply = respond_(seen->payload);
      }
      if (reply) pty_.Send(linktest::LinePacket('#', seen->sequence, *reply));
    }
  }
}

}  // namespace rz::test
