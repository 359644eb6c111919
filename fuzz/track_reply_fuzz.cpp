// SPDX-License-Identifier: MIT
// Reads a disk whose track replies are arbitrary bytes: on the other end of a
// pseudo-terminal, the client's side acknowledges every command properly and answers
// the track commands with the input's replies. Whatever the replies hold, reception must read
// only bytes that arrived, and the file must end up either as one complete disk whose
// sector records carry exactly the replies' sector data, or with the disk still
// marked unfinished.
//
// Input: byte 0 bit 0 chooses what follows the input's replies (0: an empty reply, so
// the reading stops there; 1: unformatted tracks up to the end of the disk); then up
// to eight replies, each a two-byte little-endian length and its bytes.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "image/d88.h"
#include "image/file_io.h"
#include "jobs/disk_reception.h"
#include "log/log_bridge.h"
#include "jobs/sector_descriptors.h"
#include "link/commands.h"
#include "link/peer_link.h"
#include "sim/client_framing.h"

namespace {

constexpr size_t kMaxReplies = 8;
constexpr size_t kMaxReply = 16383;

struct Script {
  std::vector<std::vector<uint8_t>> replies;
  bool finishDisk = false;
};

// The client's side. The conversation of a disk reading is fixed (media, read start,
// the tracks, end), and so are the sequence numbers, so the client's whole side is
// laid out beforehand and streamed into the line while the PC reads it: no waiting
// for each command, which keeps the executions fast.
std::vector<uint8_t> ClientStream(const Script& script, uint16_t sequence) {
  std::vector<uint8_t> out;
  auto add = [&](const std::vector<uint8_t>& chars) { out.insert(out.end(), chars.begin(), chars.end()); };
  auto answer = [&](const std::vector<uint8_t>* reply) {
    ++sequence;
    add(rz::sim::EncodePacket(rz::kStartData, sequence, {1}));
    if (reply) add(rz::sim::EncodePacket(rz::kStartData, sequence, *reply));
  };
  const std::vector<uint8_t> zero = {0};
  const std::vector<uint8_t> empty;
  answer(&zero);  // media: 2D
  answer(&zero);  // read start
  for (int t = 0; t < rz::kTracks2D; ++t) {
    const auto k = static_cast<size_t>(t);
    if (k < script.replies.size()) {
      answer(&script.replies[k]);
    } else if (script.finishDisk) {
      answer(&zero);  // unformatted
    } else {
      answer(&empty);  // the reading stops here
      return out;
    }
  }
  answer(nullptr);  // end
  return out;
}

class Client {
 public:
  explicit Client(int master) : master_(master), thread_([this] { Run(); }) {}
  ~Client() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      quit_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

  void Start(std::vector<uint8_t> stream) {
    std::lock_guard<std::mutex> lock(mu_);
    stream_ = std::move(stream);
    cancel_ = false;
    busy_ = true;
    cv_.notify_all();
  }

  // Stops streaming and waits until the client is idle.
  void Finish() {
    std::unique_lock<std::mutex> lock(mu_);
    cancel_ = true;
    cv_.wait(lock, [this] { return !busy_; });
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      cv_.wait(lock, [this] { return quit_ || busy_; });
      if (quit_) return;
      std::vector<uint8_t> stream = std::move(stream_);
      lock.unlock();
      size_t done = 0;
      while (done < stream.size() && !cancel_) {
        pollfd pfd{master_, POLLOUT, 0};
        if (::poll(&pfd, 1, 20) <= 0) continue;
        const ssize_t w = ::write(master_, stream.data() + done, std::min<size_t>(stream.size() - done, 4096));
        if (w > 0) done += static_cast<size_t>(w);
      }
      lock.lock();
      busy_ = false;
      cv_.notify_all();
    }
  }

  int master_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<uint8_t> stream_;
  std::atomic<bool> cancel_{false};
  bool busy_ = false;
  bool quit_ = false;
  std::thread thread_;
};

struct Rig {
  int master = -1;
  int slave = -1;  // kept open so the master never sees a hang-up
  std::string path;
  rz::PeerLink link;
  Client* client = nullptr;

  Rig() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::abort();
    char name[128] = {};
    if (::ptsname_r(master, name, sizeof name) != 0) std::abort();
    slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave < 0) std::abort();
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    if (link.port.Open(1, 38400, name) != 0) std::abort();
    link.baseRate = 38400;
    link.fastReceive = false;
    link.connected = true;
    link.clientInfo.hdDrives = 1;
    client = new Client(master);
    const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    path = std::string(dir) + "/rz-track-reply-fuzz-" + std::to_string(::getpid()) + ".d88";
    rz::SetLogTarget(nullptr);
  }
  ~Rig() {
    delete client;
    std::remove(path.c_str());
  }
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

std::vector<uint8_t> ReadWhole(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) std::abort();
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(f);
  return bytes;
}

// The records of one track in the file must carry the reply's sectors: count, IDs,
// and the data bytes at the place the descriptors give.
size_t CheckTrack(const std::vector<uint8_t>& file, size_t at, const std::vector<uint8_t>& reply, int t) {
  const int n = reply[0];
  std::vector<uint8_t> descriptors(reply.begin() + 1, reply.begin() + 1 + rz::kDescriptorSize * n);
  rz::DecodeSectorDescriptors(descriptors.data(), n, t);
  const size_t dataArea = 1 + static_cast<size_t>(rz::kDescriptorSize * n);
  for (int i = 0; i < n; ++i) {
    const rz::SectorDescriptor d = rz::UnpackDescriptor(descriptors.data() + rz::kDescriptorSize * i);
    if (at + rz::kSectorHeaderSize > file.size()) std::abort();
    const rz::SectorHeader h = rz::SectorHeader::Unpack(file.data() + at);
    at += rz::kSectorHeaderSize;
    if (h.c != d.c || h.h != d.h || h.r != d.r || h.n != d.n || h.sectorCount != n) std::abort();
    if (h.dataSize != 0 && h.dataSize != d.length) std::abort();
    if (at + h.dataSize > file.size()) std::abort();
    // The reply is an exact-size copy: data taken from beyond what arrived shows here.
    for (size_t k = 0; k < h.dataSize; ++k) {
      if (file[at + k] != reply.at(dataArea + d.offset + k)) std::abort();
    }
    at += h.dataSize;
  }
  return at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Rig& rig = TheRig();
  Script script;
  script.finishDisk = (data[0] & 1) != 0;
  size_t at = 1;
  while (at + 2 <= size && script.replies.size() < kMaxReplies) {
    size_t n = static_cast<size_t>(data[at] | (data[at + 1] << 8)) & kMaxReply;
    at += 2;
    if (n > size - at) n = size - at;
    script.replies.emplace_back(data + at, data + at + n);
    at += n;
  }

  rz::PeerLink& link = rig.link;
  rig.client->Start(ClientStream(script, link.sequence));
  bool ok;
  {
    rz::FileIO file(rig.path, rz::FileIO::CreateAlways);
    if (!file.IsOpen()) std::abort();
    ok = ReceiveDiskImage(link, 0, -1, file);
  }
  rig.client->Finish();
  // A clean line for the next input: nothing left of this conversation either way.
  ::tcflush(rig.slave, TCIFLUSH);
  link.port.SetLineRate(38400);
  link.pushedBack = -1;
  uint8_t drain[4096];
  while (::read(rig.master, drain, sizeof drain) > 0) {
  }

  const std::vector<uint8_t> bytes = ReadWhole(rig.path);
  if (bytes.size() < static_cast<size_t>(rz::kDiskHeaderSize)) std::abort();
  const rz::DiskHeader header = rz::DiskHeader::Unpack(bytes.data());
  if (!ok) {
    // An interrupted disk stays out of every walk.
    if (header.diskSize != rz::kUnfinishedDiskMarker) std::abort();
    return 0;
  }

  // A completed disk: its size is the file's, and every track holds its reply.
  if (header.diskSize != bytes.size()) std::abort();
  size_t cursor = rz::kDiskHeaderSize;
  for (int t = 0; t < rz::kTracks2D; ++t) {
    const auto k = static_cast<size_t>(t);
    const std::vector<uint8_t> unformatted = {0};
    const std::vector<uint8_t>& reply = k < script.replies.size() ? script.replies[k] : unformatted;
    if (reply.empty()) std::abort();  // an empty reply cannot complete a disk
    if (reply[0] == 0) {
      if (header.trackTable[k] != 0) std::abort();
      continue;
    }
    if (header.trackTable[k] != cursor) std::abort();
    cursor = CheckTrack(bytes, cursor, reply, t);
  }
  if (cursor != bytes.size()) std::abort();
  for (int t = rz::kTracks2D; t < rz::kTrackTableEntries; ++t) {
    if (header.trackTable[static_cast<size_t>(t)] != 0) std::abort();
  }
  return 0;
}
