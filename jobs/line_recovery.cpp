#include "jobs/line_recovery.h"

#include <chrono>
#include <cstdint>

#include "image/media_codes.h"
#include "jobs/log_bridge.h"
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
  if (!link.port.IsOpen()) return;
  // The read that ends the wait runs out of time on purpose: not a failure to report.
  const bool verbose = verboseOn.exchange(false);
  link.port.SetReadTimeout(quietMillis);
  const auto limit = std::chrono::steady_clock::now() + kMostQuietWait;
  uint8_t byte = 0;
  while (!StopRequested() && std::chrono::steady_clock::now() < limit && link.port.Read(&byte, 1) == 0) {
  }
  link.port.SetReadTimeout(kConnectedReadConstant);
  verboseOn = verbose;
  link.pushedBack = -1;
}

LineRecovery::LineRecovery(PeerLink& link, int drive, int retries, bool writing)
    : link_(link), drive_(drive), retries_(retries), writing_(writing) {}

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
  for (;;) {
    if (retries_ == 0 || mediaLost_ || StopRequested() || !IsRecoverableLineFailure(code) || failures_ >= retries_)
      return false;
    ++failures_;
    EndOpenLine();
    const bool wholePacket = code == kLinkCrcMismatch || code == kLinkBlockRejected;
    WaitForQuietLine(link_, wholePacket && failures_ == 1 ? kShortQuietMillis : kLongQuietMillis);
    if (StopRequested()) return false;
    if (link_.connected) {
      link_.port.SetReadTimeout(kQuickReadConstant);
      const bool again = back(true);
      link_.port.SetReadTimeout(kConnectedReadConstant);
      if (again) {
        ++tally_.requests;
        LogPrint("Track %3d: 回線エラー(%d), トラックを要求し直しました(%d/%d).\n", t, code, failures_, retries_);
        return true;
      }
      EndOpenLine();
      if (StopRequested()) return false;
    }
    // The client did not answer: it may have started afresh or lost the line for a
    // while. What it still sends belongs to the old conversation.
    WaitForQuietLine(link_, kLongQuietMillis);
    if (StopRequested()) return false;
    const int connected = link_.Reconnect();
    if (connected == 0 && MediaAgain() && back(false)) {
      ++tally_.handshakes;
      LogPrint("Track %3d: 回線エラー(%d), 接続し直して続けました(%d/%d).\n", t, code, failures_, retries_);
      return true;
    }
    EndOpenLine();
    LogPrint("Track %3d: 回線エラー(%d), 接続し直せませんでした(%d/%d).\n", t, code, failures_, retries_);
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
