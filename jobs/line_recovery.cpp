// SPDX-License-Identifier: MIT
#include "jobs/line_recovery.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "image/media_codes.h"
#include "log/log_bridge.h"
#include "link/commands.h"
#include "link/link_error.h"
#include "link/peer_link.h"

namespace rz {

namespace {

// The line counts as quiet after this long without a character: briefly after a
// damaged packet that arrived whole (the client waits for the next command), longer
// when the client may still be working through commands the framing sent again (it
// may wait up to two seconds for a fast reply's rate switch before answering), so
// that no late answer of theirs is taken for the answer to what is sent next.
constexpr int kShortQuietMillis = 500;
constexpr int kLongQuietMillis = 2500;
// A line that never falls quiet is given up on after this long.
constexpr auto kMostQuietWait = std::chrono::seconds(20);

}  // namespace

bool IsRecoverableLineFailure(int code) {
  return code == kLinkLineFailure || code == kLinkProtocolError || code == kLinkCrcMismatch ||
         code == kLinkBlockRejected;
}

void WaitForQuietLine(PeerLink& link, int quietMillis) {
  link.DrainUntilQuiet(quietMillis, static_cast<int>(std::chrono::milliseconds(kMostQuietWait).count()),
                       kConnectedReadConstant);
}

void PauseUnlessStopped(int millis) {
  constexpr int kStepMillis = 20;
  for (int waited = 0; waited < millis && !StopRequested(); waited += kStepMillis)
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kStepMillis, millis - waited)));
}

int ConnectWithRetries(PeerLink& link, int port, int rate, bool fast, const std::string& device, int retries,
                       int reconnectPauseMillis) {
  int code = link.Connect(port, rate, fast, device);
  for (int attempt = 1; code != kLinkOk && attempt <= retries && IsRecoverableLineFailure(code) && !StopRequested();
       ++attempt) {
    LogPrint("接続時の回線エラー(%d), 接続し直します(%d/%d).\n", code, attempt, retries);
    PauseUnlessStopped(reconnectPauseMillis);
    if (StopRequested()) break;
    code = link.Reconnect();
  }
  return code;
}

LineRecovery::LineRecovery(PeerLink& link, int drive, int retries, bool writing, int reconnectPauseMillis)
    : link_(link), drive_(drive), retries_(retries), writing_(writing), reconnectPauseMillis_(reconnectPauseMillis) {}

bool LineRecovery::MediaAgain() {
  const uint8_t wanted = static_cast<uint8_t>(writing_ ? link_.mediaCode + kMediaWriteFlag : link_.mediaCode);
  const uint8_t request[3] = {CMD_MEDIA, static_cast<uint8_t>(drive_), wanted};
  uint8_t found = 0;
  if (link_.SendPacket(request, 3, true, false) != 0 || link_.ReceivePacket(&found, 1, false) != 0) return false;
  if (writing_ ? found < 4 : found == link_.mediaCode) return true;
  // The floppy is not the one the job was at: nothing more to try.
  mediaLost_ = true;
  if (writing_ && found == kMediaReplyWriteProtected) {
    LogPrint("ディスクはライトプロテクトされています.\n");
  } else if (found == kMediaReplyNoDisk) {
    LogPrint("PC88 のドライブ %d にディスクがないため続けられません.\n", drive_ + 1);
  } else {
    LogPrint("PC88 のドライブ %d のディスクが読み始めたものと違うため続けられません(%d).\n", drive_ + 1, found);
  }
  return false;
}

bool LineRecovery::Recover(int t, const BackToTrack& back) {
  int code = LastLinkFailure();
  bool reconnectFailed = false;  // the last attempt could not greet the client
  for (;;) {
    // A device that could not be opened again counts as the line's failure here: an
    // adapter pulled out comes back after a while.
    const bool recoverable = IsRecoverableLineFailure(code) || (reconnectFailed && code == kLinkPortFailed);
    if (retries_ == 0 || mediaLost_ || StopRequested() || !recoverable || failures_ >= retries_) return false;
    ++failures_;
    EndOpenLine();
    if (reconnectFailed) {
      // Nothing is open to wait on: the device or the client gets its time to come back.
      PauseUnlessStopped(reconnectPauseMillis_);
      if (StopRequested()) return false;
    } else {
      const bool wholePacket = code == kLinkCrcMismatch || code == kLinkBlockRejected;
      WaitForQuietLine(link_, wholePacket && failures_ == 1 ? kShortQuietMillis : kLongQuietMillis);
      if (StopRequested()) return false;
      if (link_.connected) {
        link_.port.SetReadTimeout(kQuickReadConstant);
        const bool again = back(true);
        link_.port.SetReadTimeout(kConnectedReadConstant);
        if (again) {
          ++tally_.requests;
          if (t == kBeforeMedia) {
            LogPrint("回線エラー(%d), 読み込みの開始を要求し直しました(%d/%d).\n", code, failures_, retries_);
          } else {
            LogPrint("Track %3d: 回線エラー(%d), トラックを要求し直しました(%d/%d).\n", t, code, failures_, retries_);
          }
          return true;
        }
        EndOpenLine();
        if (StopRequested()) return false;
      }
      // The client did not answer: it may have started afresh or lost the line for a
      // while. What it still sends belongs to the old conversation.
      WaitForQuietLine(link_, kLongQuietMillis);
      if (StopRequested()) return false;
    }
    // The device is opened anew for every handshake.
    const int connected = link_.Reconnect();
    if (connected == 0 && (t == kBeforeMedia || MediaAgain()) && back(false)) {
      ++tally_.handshakes;
      if (t == kBeforeMedia) {
        LogPrint("回線エラー(%d), 接続し直して読み込みを始めました(%d/%d).\n", code, failures_, retries_);
      } else {
        LogPrint("Track %3d: 回線エラー(%d), 接続し直して続けました(%d/%d).\n", t, code, failures_, retries_);
      }
      return true;
    }
    EndOpenLine();
    if (t == kBeforeMedia) {
      LogPrint("回線エラー(%d), 接続し直せませんでした(%d/%d).\n", code, failures_, retries_);
    } else {
      LogPrint("Track %3d: 回線エラー(%d), 接続し直せませんでした(%d/%d).\n", t, code, failures_, retries_);
    }
    reconnectFailed = connected != 0;
    code = connected != 0 ? connected : LastLinkFailure();
    // A handshake that failed on the line leaves the port closed; the next attempt
    // opens it again.
  }
}

void LineRecovery::LogTally() const {
  if (retries_ == 0) return;
  LogPrint("回線エラーからの回復 %d 回(要求し直し %d, 接続し直し %d).\n", tally_.requests + tally_.handshakes,
           tally_.requests, tally_.handshakes);
}

}  // namespace rz
