// SPDX-License-Identifier: MIT
// The virtual PC-8801 client: a pseudo-terminal whose other end speaks the line
// protocol from the client's side, serving disks from D88 images and ROM images,
// recording write-backs, receiving raw uploads, and injecting faults on request.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/sim_disk.h"

namespace rz::sim {

// A fault injected deterministically at the k-th occurrence of something.
enum class FaultKind {
  CorruptChar,   // flip a bit of the k-th character the client sends (counting from 1)
  DropChar,      // leave out the k-th character the client sends
  NoiseBeforePacket,  // send a few noise bytes before the k-th packet the client sends
  RefuseCommand, // answer the k-th command received with a refusal (ack byte 0)
  NoAck,         // send no acknowledgement for the k-th command received
  Stall,         // before answering the k-th command, go silent for `millis`
  HangUp,        // at the k-th command received, close the line for good
  CorruptWrite,  // after the k-th track write, flip a bit in the first sector written
  // The k-th command is acknowledged, then its reply breaks off halfway and the line
  // stays dead for `millis` (whatever arrives meanwhile is lost); the client then
  // answers again where it was.
  Mute,
  // The k-th command is acknowledged, then its reply breaks off halfway and the client
  // starts afresh: it has forgotten the media and the track it was at, and refuses
  // track commands until it is asked for the media again.
  Restart,
};

struct Fault {
  FaultKind kind;
  int at = 1;       // which occurrence (1-based)
  int millis = 0;   // for Stall and Mute
  int count = 1;    // how many consecutive occurrences from `at`
};

struct DriveState {
  std::vector<uint8_t> disk;  // one disk's D88 bytes (header first); empty: no disk
  bool writeProtected = false;
  int insertAfterPrompts = 0;  // report "no disk" this many media requests first
  bool unreadable = false;     // media requests answer 255 (type cannot be determined)
};

// How the client sends its replies (acknowledgements always go raw behind "#").
enum class ReplyCoding {
  Smallest,   // a run-length block behind "$" when that is shorter, else raw behind "#"
  Raw,        // raw behind "#"
  Stored,     // a stored block (method 0) behind "$"
  RunLength,  // a run-length block (method 1) behind "$"
  RawAlt,     // raw behind "%"
};

struct SimOptions {
  // Handshake.
  uint8_t versionMajor = 2;
  uint8_t versionMinor = 6;
  uint8_t hdDrives = 1;
  uint8_t romMask = 0;
  uint8_t variableRate = 1;
  // Drives 1 and 2 (index 0 and 1).
  DriveState drives[2];
  // ROM images by file name ("n88.rom", ...) from this folder; empty: generated.
  std::string romFolder;
  // Line pacing: sleep to keep the client's output at `rate` bit/s (10 bits a
  // character; twice the rate for fast replies). 0: no pacing.
  int paceRate = 0;
  // With pacing, also let what the PC sends take its line time at `paceRate`: a
  // packet counts as arrived only when its last character would have crossed the
  // line, as a real client sees it (a pseudo-terminal delivers the PC's bytes at once).
  bool paceIncoming = false;
  int trackReadMillis = 0;  // extra time per track read, as a real drive takes
  // Start by receiving a raw upload into this file; the upload is complete when the
  // line has been idle for `uploadIdleMillis` after its first byte; then the client
  // protocol starts.
  std::string uploadFile;
  int uploadIdleMillis = 500;
  // During an upload: send XOFF after this many bytes (0: never), XON `xoffMillis` later.
  int xoffAfterBytes = 0;
  int xoffMillis = 0;
  // Wait before a fast reply, as the client switches its port's rate.
  int rateSwitchMillis = 20;
  std::vector<Fault> faults;
  // Worn sectors of whatever floppy is read (--marginal, --weak).
  std::vector<MarginalSector> marginal;
  bool verbose = false;
  ReplyCoding replyCoding = ReplyCoding::Smallest;
  // Write drive 1's disk here (one-disk D88) after every command END that follows a
  // track write, and when the client stops. Empty: never.
  std::string recordFile;
  // Drive 1 changes floppies: once a floppy has been read whole, or written whole and
  // the next writing media request comes, it is taken out and the next of
  // `laterDisks` goes in (reporting "no disk" first as insertAfterPrompts says); after
  // the last the drive stays empty. With recordFile, every floppy is recorded, one
  // disk after the other.
  bool changeFloppies = false;
  std::vector<std::vector<uint8_t>> laterDisks;
};

// What the client has seen and done, for tests.
struct SimStats {
  int commandsReceived = 0;
  int packetsSent = 0;
  int charsSent = 0;
  int charsReceived = 0;
  int fastCharsSent = 0;     // of charsSent, those sent at twice the rate
  int fastRepliesSent = 0;   // replies that waited for the PC's rate switch
  int faultsInjected = 0;
  int badPacketsReceived = 0;
  std::vector<uint8_t> commandCodes;  // first byte of every command accepted
  std::vector<int> tracksRead;        // the track of every track read answered, in order
  std::vector<int> tracksWritten;     // the track of every track write applied, in order
  bool uploadComplete = false;        // the raw upload has ended; the protocol runs
};

class VirtualClient {
 public:
  explicit VirtualClient(SimOptions options);
  ~VirtualClient();  // stops the thread, closes the pseudo-terminal
  VirtualClient(const VirtualClient&) = delete;
  VirtualClient& operator=(const VirtualClient&) = delete;

  // Creates the pseudo-terminal and starts serving on a thread. False on failure.
  bool Start();
  void Stop();
  // The device the PC opens (the pseudo-terminal's slave side).
  std::string devicePath() const;

  // The disk in a drive as it is now (written tracks included), as one D88 disk.
  std::vector<uint8_t> DiskImage(int driveIndex) const;
  // The bytes of the raw upload received so far.
  std::vector<uint8_t> UploadedBytes() const;
  // With changeFloppies: the floppies taken out of drive 1 so far, then the one in it,
  // each as one D88 disk.
  std::vector<std::vector<uint8_t>> Floppies() const;
  SimStats stats() const;

  // Built-in sample disk (a small 2D disk with files and text), as one D88 disk.
  static std::vector<uint8_t> SampleDisk();
  // The generated contents of ROM block `block` (0..239) when no ROM folder is given.
  static std::vector<uint8_t> GeneratedRomBlock(int block);
  // An empty disk of media 0 (2D), 1 (2DD) or 3 (2HD): every track unformatted.
  static std::vector<uint8_t> BlankDisk(int mediaCode);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rz::sim
