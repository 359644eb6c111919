// SPDX-License-Identifier: MIT
// A client program played by a test script on a pseudo-terminal: it acknowledges every
// command and answers with whatever the script returns, so tests can hand the PC
// replies that no well-behaved client would send.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/pty_pair.h"

namespace rz::test {

using Bytes = std::vector<uint8_t>;

class ScriptedClient {
 public:
  // `respond` gets each command's payload (after CMD_HELLO, which is answered with
  // `clientInfo`) and returns the reply payload, or nothing for no reply.
  using Respond = std::function<std::optional<Bytes>(const Bytes& command)>;
  ScriptedClient(Bytes clientInfo, Respond respond);
  ~ScriptedClient();
  ScriptedClient(const ScriptedClient&) = delete;
  ScriptedClient& operator=(const ScriptedClient&) = delete;

  bool ok() const { return pty_.ok(); }
  const std::string& devicePath() const { return pty_.slavePath(); }
  // Every command payload received, CMD_HELLO included.
  std::vector<Bytes> Commands() const;

 private:
  void Serve();

  linktest::PtyPair pty_;
  Bytes clientInfo_;
  Respond respond_;
  mutable std::mutex mutex_;
  std::vector<Bytes> commands_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace rz::test
