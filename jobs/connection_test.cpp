// SPDX-License-Identifier: MIT
#include "jobs/connection_test.h"

#include "log/log_bridge.h"
#include "link/commands.h"
#include "link/peer_link.h"

namespace rz {

ConnectionTestResult TestConnection(int portNumber, int rate, bool fast, const std::string& device) {
  ConnectionTestResult result;
  LogPrint("通信ポート %d, %d bps で接続します.\n\n", portNumber, rate);
  PeerLink peer;
  result.code = peer.Connect(portNumber, rate, fast, device);
  if (result.code != 0) {
    peer.LogConnectFailure(result.code);
    result.openFailure = peer.port.openFailure();
    return result;
  }
  result.info = peer.clientInfo;
  result.fastReceive = peer.fastReceive;
  // The session ends as a completed operation ends it.
  const uint8_t end = CMD_END;
  peer.SendPacket(&end, 1, true, false);
  peer.Disconnect();
  return result;
}

}  // namespace rz
