// SPDX-License-Identifier: MIT
// Link error codes: results outside the link, the value of LinkError inside it.
#pragma once

namespace rz {

constexpr int kLinkOk = 0;
constexpr int kLinkPortFailed = -1;      // Connect: the port failed to open or refused the settings
constexpr int kLinkLineFailure = -2;     // a character not written or not arrived in time
constexpr int kLinkVersionRefused = -3;  // Connect: client version not accepted
constexpr int kLinkProtocolError = -4;   // bad character, wrong sequence number, refused command
constexpr int kLinkCrcMismatch = -5;
constexpr int kLinkBlockRejected = -6;   // a compressed block the decoder rejects
// The user stopped the job (Ctrl-C, stop, closing the window). Our own code: it
// travels like a line failure, so every operation stops where it is.
constexpr int kLinkStopped = -7;

struct LinkError {
  int code;
};

}  // namespace rz
