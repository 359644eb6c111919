// SPDX-License-Identifier: MIT
// Checks a cable or adapter that ends in a loopback plug (TX to RX, RTS to CTS): at
// each bit rate a pattern of every byte value goes out and must come back unchanged,
// and with RTS dropped the port must hold its output until RTS is raised again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rz {

enum class FlowCheck {
  kNotAvailable,        // the device has no modem lines (a pseudo-terminal, some adapters)
  kHolds,               // CTS followed RTS, output waited while CTS was off and went on after
  kCtsDoesNotFollowRts, // CTS did not drop with RTS: no RTS-CTS link in the plug or cable
  kNotHeld,             // bytes went out although CTS was off
  kNotReleased,         // output stayed held after CTS came back
};

struct LoopbackRateResult {
  int rate = 0;
  size_t sent = 0;
  size_t returned = 0;       // bytes that came back
  size_t firstDifference = 0;  // index of the first byte that came back changed; == returned: none
  uint8_t sentByte = 0, gotByte = 0;  // at firstDifference
  FlowCheck flow = FlowCheck::kNotAvailable;
  bool stopped = false;      // a stop request cut the check short

  bool bytesGood() const { return sent > 0 && returned == sent && firstDifference == returned; }
  bool flowGood() const { return flow == FlowCheck::kHolds || flow == FlowCheck::kNotAvailable; }
};

struct LoopbackReport {
  std::string openFailure;  // why the device did not open; empty when it did
  std::vector<LoopbackRateResult> rates;
  bool good() const;
};

// The pattern sent at each rate: every byte value once, then alternating bit patterns.
std::vector<uint8_t> LoopbackPattern();

// Runs the check at each of `rates`; stops after a rate at which nothing came back, as
// the others would only repeat it.
LoopbackReport RunLoopbackCheck(const std::string& device, const std::vector<int>& rates);

}  // namespace rz
