// SPDX-License-Identifier: MIT
#include <chrono>

#include "log/log_bridge.h"
#include "link/peer_link.h"

namespace rz {

namespace {

// Read time constants (ms): the short one while the client is being greeted, the long
// one once it is known to be there.
constexpr int kHandshakeReadConstant = 1000;
constexpr int kConnectedReadConstant = 10000;
// Replies at twice the base rate are only possible from this base rate.
constexpr int kFastBaseRate = 19200;
// Before the hello command the line must have been quiet this long: a client still
// sending the reply to a job that was ended (killed, say) does not listen, and its
// bytes would be taken for the answer. Between the packets of one reply the client
// pauses far less than this.
constexpr int kHelloQuietMillis = 200;
// The longest reply takes about ten seconds at 19200 bit/s (16 KB, 10 bits a byte,
// 8 bits in 7); a line busy for longer is not waited for.
constexpr int kMostHelloDrainMillis = 12000;

int Bit(int mask, int bit) { return (mask >> bit) & 1; }

}  // namespace

int PeerLink::Connect(int portNumber, int rate, bool fastRequested, const std::string& device) {
  Disconnect();
  connectPort_ = portNumber;
  connectFast_ = fastRequested;
  connectDevice_ = device;
  baseRate = rate;
  int result = kLinkOk;
  if (port.Open(portNumber, rate, device) != sio::kOpened) {
    result = kLinkPortFailed;
  } else {
    DrainUntilQuiet(kHelloQuietMillis, kMostHelloDrainMillis, kHandshakeReadConstant);
    const uint8_t hello = CMD_HELLO;
    result = SendPacket(&hello, 1, true, false);
    if (result == kLinkOk) {
      // A shorter reply leaves the missing bytes at 0 (an old or broken client then
      // fails the version check instead of passing with stale values).
      uint8_t reply[ClientInfo::kSize] = {};
      result = ReceivePacket(reply, ClientInfo::kSize, false);
      clientInfo = ClientInfo::FromBytes(reply);
    }
    if (result == kLinkOk &&
        (clientInfo.versionMajor != kAcceptedMajor || clientInfo.versionMinor < kLowestAcceptedMinor)) {
      LogPrint("88 側のバージョンが一致しません.\n");
      result = kLinkVersionRefused;
    }
    if (result != kLinkOk) {
      port.Close();
    } else {
      if (verboseOn) {
        LogPrint("pelko88: version is %d.%.2d\n", kAcceptedMajor, clientInfo.versionMinor);
        LogPrint("pc88 has %s drive(s).\n", clientInfo.hdDrives ? "2HD" : "2D");
        const int mask = clientInfo.romMask;
        LogPrint("rom bitmap is %.2x (漢字1:%d, 漢字2:%d, 辞書:%d, CD:%d)\n", mask, Bit(mask, 0), Bit(mask, 1),
                 Bit(mask, 2), Bit(mask, 3));
        LogPrint("pc88 has %s-rate serial port.\n", clientInfo.variableRate ? "valiable" : "fixed");
      }
      pushedBack = -1;
      connected = true;
      port.SetReadTimeout(kConnectedReadConstant);
    }
  }
  fastReceive = result == kLinkOk && fastRequested && clientInfo.variableRate != 0 && rate == kFastBaseRate;
  return result;
}

void PeerLink::DrainUntilQuiet(int quietMillis, int mostMillis, int afterMillis) {
  if (!port.IsOpen()) return;
  // The read that ends the wait runs out of time on purpose: not a failure to report.
  const bool verbose = verboseOn.exchange(false);
  port.SetReadTimeout(quietMillis);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(mostMillis);
  uint8_t byte = 0;
  while (!StopRequested() && std::chrono::steady_clock::now() < limit && port.Read(&byte, 1) == 0) {
  }
  port.SetReadTimeout(afterMillis);
  verboseOn = verbose;
  pushedBack = -1;
}

void PeerLink::LogConnectFailure(int code) const {
  if (code == kLinkLineFailure && !StopRequested()) {
    // The device opened (else the code is that of the port): nobody answered on it.
    LogPrint("88 側から応答がありません(%d). 通信デバイス %s は開けましたが, 接続の要求に答えがありません. 88 側でプログラムが動いているか, ケーブルと通信速度を確かめてください.\n",
             code, port.devicePath().c_str());
    return;
  }
  LogPrint("通信デバイスの初期化に失敗しました(%d).\n", code);
  if (code == kLinkPortFailed && !port.openFailure().empty()) LogPrint("%s\n", port.openFailure().c_str());
}

int PeerLink::Reconnect() { return Connect(connectPort_, baseRate, connectFast_, connectDevice_); }

int PeerLink::Disconnect() {
  if (connected) {
    port.Close();
    connected = false;
  }
  return 0;
}

}  // namespace rz
