// SPDX-License-Identifier: MIT
// The connection test (`hello` on the command line, 接続テスト in the settings): connect
// to the client program, take its answer to the hello command, and end the session as
// a completed operation ends it.
#pragma once

#include <string>

#include "link/client_info.h"

namespace rz {

struct ConnectionTestResult {
  int code = -1;             // Connect's result: 0 connected, else the link error code
  ClientInfo info;           // with code 0: the client's answer
  bool fastReceive = false;  // with code 0: replies to reads come at twice the rate
  std::string openFailure;   // why the port did not open, when it did not
};

// Logs the connection line (and a failure) through the log bridge, as a job does.
ConnectionTestResult TestConnection(int portNumber, int rate, bool fast, const std::string& device);

}  // namespace rz
