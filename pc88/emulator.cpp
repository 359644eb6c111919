// SPDX-License-Identifier: MIT
#include "pc88/emulator.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "image/safe_write.h"
#include "pc88/basic_loader.h"

namespace rz::pc88 {

namespace {

constexpr uint64_t kBatch = 8000;  // T-states between looks at the line (about 2 ms)
// Batches between reads of the PC's line settings (a rate change shows within 0.1 s).
constexpr uint64_t kSettingsEvery = 48;
constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;
// Characters the PC's port has under way: what still comes after an XOFF.
constexpr size_t kPeerFifo = 4;

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool Readable(int fd) {
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

}  // namespace

Emulator::Emulator(EmulatorOptions options) : options_(std::move(options)) {
  machine_.usart().SetBaseRate(options_.rate);
}

Emulator::~Emulator() {
  if (linkMade_) ::unlink(options_.linkPath.c_str());
}

void Emulator::Note(const std::string& text) const {
  std::fprintf(stderr, "rudazezu2-pc88: %s\n", text.c_str());
}

bool Emulator::Open(std::string& error) {
  const std::string* paths[2] = {&options_.disk1, &options_.disk2};
  for (int d = 0; d < 2; ++d) {
    if (paths[d]->empty()) continue;
    std::vector<uint8_t> bytes;
    if (!ReadFile(*paths[d], bytes)) {
      error = "cannot read " + *paths[d];
      return false;
    }
    Floppy f;
    std::string why;
    if (!f.Load(bytes, why)) {
      error = *paths[d] + ": " + why;
      return false;
    }
    machine_.disk().Insert(d, std::move(f));
  }
  if (!pty_.Open()) {
    error = "cannot create a pseudo-terminal";
    return false;
  }
  if (!options_.linkPath.empty()) {
    struct stat st {};
    if (::lstat(options_.linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(options_.linkPath.c_str());
    if (::symlink(pty_.slavePath().c_str(), options_.linkPath.c_str()) != 0) {
      error = "cannot make the link " + options_.linkPath;
      return false;
    }
    linkMade_ = true;
  }
  return true;
}

bool Emulator::Record(std::string& error) {
  if (options_.recordFile.empty()) return true;
  const auto& f = machine_.disk().floppy(0);
  if (!f) return true;
  recordedChanges_ = machine_.disk().changes();
  const SafeWriteResult r = WriteFileSafely(options_.recordFile, f->ToD88(), SafeFileWriter::Mode::Overwrite);
  if (!r.ok()) {
    error = "cannot write " + options_.recordFile;
    return false;
  }
  return true;
}

void Emulator::Run(int stopFd) {
  while (!Readable(stopFd)) {
    Upload(stopFd);
    if (!machine_.running()) break;
    if (!Serve(stopFd)) break;
  }
  std::string error;
  if (!Record(error)) Note(error);
}

// BASIC's load "COM:": the characters as the port at the machine's rate takes them,
// up to the end-of-file byte; then RUN.
void Emulator::Upload(int stopFd) {
  std::vector<uint8_t> text;
  if (options_.verbose) Note("BASIC waits at load \"COM:N81X\"");
  for (;;) {
    if (Readable(stopFd)) return;
    const std::vector<uint8_t> bytes = pty_.ReadSome(4096);
    if (bytes.empty()) {
      pty_.WaitInput(50, stopFd);
      continue;
    }
    bool ended = false;
    for (const LineChar& c : ReceiveAs(bytes, pty_.PeerFormat(), machine_.usart().format())) {
      if (c.value == kEndOfFile) {
        ended = true;
        break;
      }
      text.push_back(c.value);
    }
    if (!ended) continue;
    std::string error;
    const auto program = LoadBasicProgram(text, error);
    text.clear();
    if (!program) {
      Note("BASIC: " + error);
      continue;
    }
    if (options_.verbose) {
      char line[96];
      std::snprintf(line, sizeof line, "loaded %zu bytes at %04Xh, running from %04Xh", program->code.size(),
                    program->loadAddress, program->entry);
      Note(line);
    }
    // What came behind the program is lost while BASIC runs it.
    while (!pty_.ReadSome(4096).empty()) {
    }
    machine_.Start(program->code, program->loadAddress, program->entry, program->memoryTop.value_or(0xBFFF));
    peerLineEnd_ = machine_.now();
    peerHeld_ = false;
    return;
  }
}

void Emulator::ToPc(const std::vector<uint8_t>& bytes) {
  const LineFormat mine = machine_.usart().format();
  const LineFormat peer = peerFormat_;
  if (mine == peer) {
    for (uint8_t b : bytes) {
      if (b == kXoff) peerHeld_ = true;
      if (b == kXon) peerHeld_ = false;
    }
    pty_.Send(bytes);
    return;
  }
  // The PC's port reads a character with a framing error as a zero byte.
  std::vector<uint8_t> seen;
  for (const LineChar& c : ReceiveAs(bytes, mine, peer)) seen.push_back(c.framingError ? 0 : c.value);
  pty_.Send(seen);
}

bool Emulator::Serve(int stopFd) {
  using Clock = std::chrono::steady_clock;
  auto lastRecord = Clock::now();
  Usart8251& usart = machine_.usart();
  uint64_t polls = usart.emptyPolls();
  for (uint64_t batch = 0;; ++batch) {
    if (batch % kSettingsEvery == 0) peerFormat_ = pty_.PeerFormat();
    const Machine::Stop stop = machine_.Run(kBatch);
    const std::vector<uint8_t> sent = usart.TakeSent();
    if (!sent.empty()) ToPc(sent);
    pty_.Flush();
    bool got = false;
    if (usart.pendingIn() == 0 && !peerHeld_) {
      const std::vector<uint8_t> bytes = pty_.ReadSome(kPeerFifo);
      if (!bytes.empty()) {
        got = true;
        const LineFormat peer = peerFormat_;
        const uint64_t start = peerLineEnd_ > machine_.now() ? peerLineEnd_ : machine_.now();
        usart.Receive(ReceiveAs(bytes, peer, usart.format()), start);
        peerLineEnd_ = start + static_cast<uint64_t>(CharSeconds(peer) * static_cast<double>(bytes.size()) *
                                                     static_cast<double>(Machine::kClockHz));
      }
    }
    if (stop == Machine::Stop::ReturnedToBasic) {
      if (options_.verbose) Note("the program returned to BASIC");
      return true;
    }
    if (stop == Machine::Stop::Halted) {
      Note("the CPU halted with nothing to wake it; back at BASIC");
      return true;
    }
    const uint64_t nowPolls = usart.emptyPolls();
    const bool waiting = !got && usart.pendingIn() == 0 && nowPolls - polls > 8 && !usart.transmitting() &&
                         pty_.queuedOut() == 0;
    polls = nowPolls;
    if (waiting) {
      if (machine_.disk().changes() != recordedChanges_ && Clock::now() - lastRecord > std::chrono::milliseconds(300)) {
        std::string error;
        if (!Record(error)) Note(error);
        lastRecord = Clock::now();
      }
      pty_.WaitInput(1, stopFd);
    }
    if ((batch & 255) == 0 && Readable(stopFd)) return false;
  }
}

}  // namespace rz::pc88
