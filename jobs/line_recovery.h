// SPDX-License-Identifier: MIT
// Getting a disk job past a failure of the line in the middle of a disk: the line is
// left to fall quiet and the track is asked for again; when the client does not
// answer that, a new handshake and the media request take the job back to the track.
#pragma once

#include <functional>
#include <string>

namespace rz {

class PeerLink;

// Failures of the line a job may get past (no answer, a bad packet, a bad block).
bool IsRecoverableLineFailure(int code);

// The wait before each further attempt to reach the client once a new connection
// failed. A USB serial adapter that was pulled out and put back is gone from the
// system while it enumerates again (its device file is usually back within one to two
// seconds), and a client program started again needs a moment before it listens:
// three seconds covers both, and the device is opened anew after it.
constexpr int kReconnectPauseMillis = 3000;

// The track number a recovery gets before the media is known (the media request at
// the start of a read): a new handshake then goes straight back to the request.
constexpr int kBeforeMedia = -1;

struct RecoveryTally {
  int requests = 0;    // tracks asked for again on the same connection
  int handshakes = 0;  // new handshakes
};

class LineRecovery {
 public:
  // `retries`: attempts each track may take in a row (0: none, the job ends at the
  // first failure). `writing`: the media request after a new handshake asks for a
  // writable disk; otherwise it must find the media read so far.
  LineRecovery(PeerLink& link, int drive, int retries, bool writing,
               int reconnectPauseMillis = kReconnectPauseMillis);

  // Takes the client back to the track, on a working line: for a read, the start of
  // the track sequence at it; for a write, the whole track write. `quick`: the client
  // is not known to listen; its acknowledgements are waited for only briefly.
  using BackToTrack = std::function<bool(bool quick)>;

  // Track t (or the start before the media, kBeforeMedia) has failed with the link's
  // last result. While its attempts last, waits for the line to fall quiet and calls
  // `back`, first on the same connection, then after a new handshake; a handshake
  // that failed (the device gone, the client not answering) is tried again after
  // the reconnect pause. Logs one line for each attempt. True once `back` worked.
  bool Recover(int t, const BackToTrack& back);
  // A track has been completed: the next one has its own attempts.
  void TrackDone() { failures_ = 0; }

  const RecoveryTally& tally() const { return tally_; }
  // The job's closing line on recoveries (nothing when none were allowed).
  void LogTally() const;

 private:
  bool MediaAgain();

  PeerLink& link_;
  int drive_;
  int retries_;
  bool writing_;
  int reconnectPauseMillis_;
  int failures_ = 0;
  bool mediaLost_ = false;
  RecoveryTally tally_;
};

// Reads and drops what still arrives until the line has been quiet for `quietMillis`.
void WaitForQuietLine(PeerLink& link, int quietMillis);

// Waits `millis`, waking early for a stop request.
void PauseUnlessStopped(int millis);

// The handshake at a job's start with its line retries: a failure on the line (the
// client restarted, or the line dead for a while, while it was greeted) is greeted
// again after the reconnect pause, up to `retries` times. Connect's result.
int ConnectWithRetries(PeerLink& link, int port, int rate, bool fast, const std::string& device, int retries,
                       int reconnectPauseMillis);

// Read time constants (ms) around a recovery: the brief wait for a client that may
// not be listening, and the usual one of a connection.
constexpr int kQuickReadConstant = 1000;
constexpr int kConnectedReadConstant = 10000;

}  // namespace rz
