// SPDX-License-Identifier: MIT
// One run of the chosen operation mode, from a snapshot of the form's settings.
#pragma once

#include <string>
#include <vector>

#include "jobs/line_recovery.h"

namespace rz {

// Operation modes.
constexpr int kModeUploadClient = 0;  // b
constexpr int kModeReceiveRoms = 1;   // s
constexpr int kModeReceiveDisk = 2;   // r
constexpr int kModeSendDisk = 3;      // w
constexpr int kModeUploadLoader = 4;  // e

struct JobSettings {
  int mode = 0;
  std::string diskField;  // disk name (mode 2, UTF-8) or disk number (mode 3)
  // Mode 2: the disk name's Shift-JIS bytes as a front end's field holds them (codes
  // without a character have no UTF-8 form); when empty, diskField is converted.
  std::string diskNameSjis;
  std::string imageFile;  // relative to the current folder
  bool protect = false;
  int drive = 1;          // 1 or 2
  int mediaIndex = 0;     // 0 auto, 1 2D, 2 2DD, 3 2HD
  int rateIndex = 1;      // 0: 9600, else 19200
  int portIndex = 0;      // COM port number less one
  bool fast = true;
  bool verbose = false;
  std::string device;     // device path for the port; empty: the port number's default
  bool verify = false;    // mode 3: read the written floppy back and compare it
  int readRetries = 0;    // mode 2: reads again of a track with error sectors (0-9)
  std::string reportFile; // modes 2, 3: JSON report of the disk transferred; empty: none
  int repairDisk = 0;     // mode 2: repair this disk of the file instead of adding one
  std::vector<int> repairTracks;  // with repairDisk: the tracks to read again; empty: those with errors
  // Mode 2: read floppy after floppy, asking for the next one after each; "{n}" in the
  // disk name becomes the disk's number in the batch (01, 02, ...).
  bool batch = false;
  bool split = false;     // with batch: every disk in a file of its own (FILE-01.D88, ...)
  // Mode 3: diskField may name a range of disks ("1-3"), written to successive floppies.
  int lineRetries = 0;    // modes 2, 3: attempts a track may take after a line failure (0-9)
  bool resume = false;    // mode 2: continue the unfinished last disk of the file
  int fromTrack = 0;      // mode 3: the first track written
  // With lineRetries: the wait before each further attempt to reach the client once a
  // new connection failed (tests shorten it).
  int reconnectPauseMillis = kReconnectPauseMillis;
  // Modes 0, 4: where the BASIC file is looked for, in order (an empty entry is the
  // current folder); none: the current folder only.
  std::vector<std::string> uploadFolders;
};

// What a job leaves for its front end besides the log.
struct JobReport {
  // Mode 3: the track a write-back that ended early can go on from (as fromTrack);
  // -1 when there is none to offer.
  int resumableTrack = -1;
};

// What the job achieved, for front ends that need an exit status.
enum class JobOutcome {
  Done,      // the operation did what was asked
  Failed,    // refused, failed or cancelled; the log says why
  Stopped,   // the user stopped it
};

// Derived values.
int PortNumberOf(const JobSettings& s);
int BitRateOf(const JobSettings& s);
int MediaCodeOf(const JobSettings& s);   // -1, 0, 1, 3; -2 for no selection
int DiskNumberOf(const JobSettings& s);  // the disk field read as a decimal integer

// Runs the job on the calling thread (the front end's worker thread) and ends it
// with the end signal of the log bridge.
JobOutcome RunJob(const JobSettings& settings, JobReport* report = nullptr);

}  // namespace rz
