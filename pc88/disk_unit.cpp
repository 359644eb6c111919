// SPDX-License-Identifier: MIT
#include "pc88/disk_unit.h"

#include "pc88/synthetic_roms.h"

namespace rz::pc88 {

namespace {

// The main side's port C upper bits as the unit sees them.
constexpr uint8_t kAtn = 0x80;
constexpr uint8_t kDac = 0x40;
constexpr uint8_t kRfd = 0x20;
constexpr uint8_t kDav = 0x10;

constexpr size_t kRamSize = 0x4000;

// How many parameter bytes each command takes; -1: not a command of this unit.
int ParamCount(uint8_t cmd) {
  switch (cmd) {
    case 0x00: case 0x03: case 0x06: case 0x07: case 0x12: return 0;
    case 0x05: case 0x17: return 1;
    case 0x01: case 0x02: case 0x0B: case 0x11: return 4;
    default: return -1;
  }
}

}  // namespace

DiskUnit::DiskUnit() : DiskUnit(Timing{}) {}

DiskUnit::DiskUnit(Timing timing) : timing_(timing), rom_(SyntheticRom(RomId::Disk)), ram_(kRamSize, 0) {}

void DiskUnit::Insert(int drive, Floppy floppy) { drives_[drive & 1] = std::move(floppy); }

void DiskUnit::Out(uint8_t port, uint8_t value, uint64_t now) {
  Advance(now);
  switch (port & 3) {
    case 1:
      mainData_ = value;
      break;
    case 2:
      SetMainBits(static_cast<uint8_t>(value & 0xF0), now);
      break;
    case 3:
      if (value & 0x80) {
        // A mode word: every output of the main side drops.
        mainMode_ = value;
        SetMainBits(0, now);
      } else {
        const uint8_t bit = static_cast<uint8_t>(1u << ((value >> 1) & 7));
        if (bit >= 0x10) SetMainBits(static_cast<uint8_t>((value & 1) ? (mainC_ | bit) : (mainC_ & ~bit)), now);
      }
      break;
    default:
      break;  // port A is the main side's input
  }
}

uint8_t DiskUnit::In(uint8_t port, uint64_t now) {
  Advance(now);
  switch (port & 3) {
    case 0: return unitData_;
    case 1: return mainData_;
    case 2: return static_cast<uint8_t>(mainC_ | (dav_ ? 1 : 0) | (rfd_ ? 2 : 0) | (dac_ ? 4 : 0));
    default: return 0xFF;
  }
}

void DiskUnit::SetMainBits(uint8_t c, uint64_t now) {
  const bool atnRises = (c & kAtn) && !(mainC_ & kAtn);
  mainC_ = c;
  lastChange_ = now;
  // Attention in the middle of a transfer: the unit drops what it was doing and takes
  // a new command. A disk operation under way is finished first.
  if (atnRises && (phase_ == Phase::Receive || phase_ == Phase::Send) && !command_.empty()) {
    dav_ = rfd_ = dac_ = false;
    command_.clear();
    data_.clear();
    phase_ = Phase::WaitAttention;
    step_ = 0;
  }
}

void DiskUnit::Advance(uint64_t now) {
  for (;;) {
    uint64_t at = readyAt_ > lastChange_ ? readyAt_ : lastChange_;
    if (phase_ == Phase::Busy && busyUntil_ > at) at = busyUntil_;
    if (at > now) return;
    if (!Step(at)) {
      // Waiting for the main side: the next chance is its next change.
      if (readyAt_ < lastChange_) readyAt_ = lastChange_;
      return;
    }
    readyAt_ = at + timing_.react;
  }
}

bool DiskUnit::Step(uint64_t at) {
  now_ = at;
  const bool atn = mainC_ & kAtn, mdav = mainC_ & kDav, mrfd = mainC_ & kRfd, mdac = mainC_ & kDac;
  switch (phase_) {
    case Phase::WaitAttention:
      if (!atn) return false;
      command_.clear();
      StartReceive(false);
      return true;
    case Phase::Busy:
      phase_ = Phase::WaitAttention;
      return true;
    case Phase::Receive:
      switch (step_) {
        case 0: rfd_ = true; step_ = 1; return true;
        case 1:
          if (!mdav) return false;
          firstByte_ = mainData_;
          rfd_ = false;
          step_ = 2;
          return true;
        case 2: dac_ = true; step_ = 3; return true;
        default: {
          if (mdav) return false;
          const uint8_t second = mainData_;
          const bool pair = two_;  // taking the first byte may start the next transfer
          dac_ = false;
          OnReceived(firstByte_);
          if (pair && phase_ == Phase::Receive && !command_.empty()) OnReceived(second);
          return true;
        }
      }
    case Phase::Send:
      switch (step_) {
        case 0:
          if (!mrfd) return false;
          unitData_ = sendBytes_[sendPos_];
          dav_ = true;
          step_ = 1;
          return true;
        case 1:
          if (!mdac) return false;
          if (two_ && sendPos_ + 1 < sendBytes_.size()) unitData_ = sendBytes_[sendPos_ + 1];
          dav_ = false;
          step_ = 2;
          return true;
        default:
          if (mdac) return false;
          sendPos_ += two_ ? 2 : 1;
          step_ = 0;
          if (sendPos_ >= sendBytes_.size()) Finish(0);
          return true;
      }
  }
  return false;
}

void DiskUnit::StartReceive(bool two) {
  phase_ = Phase::Receive;
  two_ = two;
  step_ = 0;
}

void DiskUnit::StartSend(std::vector<uint8_t> bytes, bool two) {
  sendBytes_ = std::move(bytes);
  sendPos_ = 0;
  two_ = two;
  phase_ = Phase::Send;
  step_ = 0;
  if (sendBytes_.empty()) Finish(0);
}

void DiskUnit::Finish(uint64_t busyFor) {
  command_.clear();
  data_.clear();
  dataExpected_ = 0;
  two_ = false;
  step_ = 0;
  phase_ = Phase::Busy;
  busyUntil_ = now_ + busyFor;
}

void DiskUnit::OnReceived(uint8_t b) {
  if (command_.empty()) {
    command_.push_back(b);
    commands_.push_back(b);
    if (ParamCount(b) < 0) {
      // Not a command of ours: the unit ignores it and waits for the next.
      Finish(0);
      return;
    }
  } else if (command_.size() < static_cast<size_t>(1 + ParamCount(command_[0]))) {
    command_.push_back(b);
  } else {
    data_.push_back(b);
  }
  const size_t params = static_cast<size_t>(ParamCount(command_[0]));
  if (command_.size() < 1 + params) {
    StartReceive(false);
    return;
  }
  if (command_.size() == 1 + params && data_.empty() && dataExpected_ == 0) {
    OnCommandBytes();
    return;
  }
  if (data_.size() < dataExpected_) {
    StartReceive(two_);
    return;
  }
  DoWrite();
}

void DiskUnit::OnCommandBytes() {
  const uint8_t cmd = command_[0];
  switch (cmd) {
    case 0x00:
      status_ = kStatusDone;
      cylinder_ = {0, 0};
      Finish(timing_.settle);
      return;
    case 0x01:
    case 0x11:
      dataExpected_ = static_cast<size_t>(command_[1]) * Floppy::kSectorBytes;
      if (dataExpected_ == 0) {
        DoWrite();
        return;
      }
      StartReceive(cmd == 0x11);
      return;
    case 0x02:
      DoRead();
      return;
    case 0x03:
    case 0x12: {
      std::vector<uint8_t> out(static_cast<size_t>(lastReadSectors_) * Floppy::kSectorBytes);
      for (size_t i = 0; i < out.size(); ++i) out[i] = Memory(static_cast<uint16_t>(kReadBuffer + i));
      status_ = static_cast<uint8_t>(status_ & ~kStatusBufferFull);
      StartSend(std::move(out), cmd == 0x12);
      return;
    }
    case 0x05: {
      const int drive = command_[1];
      status_ = kStatusDone;
      auto& f = drives_[drive & 1];
      if (drive > 1 || !f || f->writeProtected()) {
        status_ |= kStatusError;
        Finish(timing_.settle);
        return;
      }
      f->FormatAll(kFormatFill);
      ++changes_;
      cylinder_[drive] = Floppy::kTracks / 2 - 1;
      // Every track laid in one turn, with a step between tracks.
      Finish(Floppy::kTracks * (timing_.rotation + timing_.stepPerCylinder / 2));
      return;
    }
    case 0x06:
      StartSend({status_}, false);
      return;
    case 0x07:
      // Both drives of the built-in unit are there.
      StartSend({0x30}, false);
      return;
    case 0x0B: {
      const uint16_t addr = static_cast<uint16_t>(command_[1] << 8 | command_[2]);
      const size_t len = static_cast<size_t>(command_[3] << 8 | command_[4]);
      std::vector<uint8_t> out(len);
      for (size_t i = 0; i < len; ++i) out[i] = Memory(static_cast<uint16_t>(addr + i));
      StartSend(std::move(out), false);
      return;
    }
    case 0x17:
      mode_ = command_[1];
      Finish(0);
      return;
    default:
      Finish(0);
      return;
  }
}

uint8_t DiskUnit::Memory(uint16_t addr) const {
  if (addr < rom_.size()) return rom_[addr];
  if (addr >= 0x4000 && addr < 0x8000) return ram_[addr - 0x4000];
  return 0xFF;
}

uint64_t DiskUnit::SeekAndFind(int drive, int track, int r, uint64_t at) {
  const int cyl = track / 2;
  const int moved = cyl > cylinder_[drive] ? cyl - cylinder_[drive] : cylinder_[drive] - cyl;
  cylinder_[drive] = cyl;
  if (moved) at += static_cast<uint64_t>(moved) * timing_.stepPerCylinder + timing_.settle;
  // Sector r passes under the head once a turn, at its sixteenth of the turn.
  const uint64_t slot = timing_.rotation / Floppy::kSectorsPerTrack;
  const uint64_t phase = at % timing_.rotation;
  const uint64_t start = static_cast<uint64_t>((r - 1) & 15) * slot;
  return at + (start + timing_.rotation - phase) % timing_.rotation;
}

void DiskUnit::DoRead() {
  const int count = command_[1], drive = command_[2], track = command_[3], first = command_[4];
  status_ = kStatusDone;
  lastReadSectors_ = count;
  const auto& f = drives_[drive & 1];
  if (drive > 1 || !f || track >= Floppy::kTracks) {
    // No such drive, no floppy or past the last cylinder: the unit gives up after
    // trying a turn.
    status_ |= kStatusError;
    Finish(timing_.rotation);
    return;
  }
  uint64_t t = SeekAndFind(drive, track, first, now_);
  bool ok = true;
  bool gotData = false;
  for (int i = 0; i < count && ok; ++i) {
    uint8_t sector[Floppy::kSectorBytes];
    const size_t at = (static_cast<size_t>(kReadBuffer - 0x4000) + static_cast<size_t>(i) * Floppy::kSectorBytes) % kRamSize;
    const SectorAccess a = f->ReadSector(track, first + i, sector);
    if (a != SectorAccess::NotFound) {
      for (int k = 0; k < Floppy::kSectorBytes; ++k) ram_[(at + static_cast<size_t>(k)) % kRamSize] = sector[k];
      gotData = true;
    }
    if (a != SectorAccess::Ok) {
      ok = false;
      // A missing sector is looked for over two turns before the unit gives up.
      t += a == SectorAccess::NotFound ? 2 * timing_.rotation : timing_.rotation / Floppy::kSectorsPerTrack;
    } else {
      t += timing_.rotation / Floppy::kSectorsPerTrack;
    }
  }
  // The controller hands over a sector's data before it checks its CRC, so bytes that
  // reached the buffer are there to send (command 03) also after an error; a sector
  // never found leaves the buffer as it was and reports nothing to send.
  if (!ok) status_ |= kStatusError;
  if (gotData) status_ |= kStatusBufferFull;
  Finish(t - now_);
}

void DiskUnit::DoWrite() {
  const int count = command_[1], drive = command_[2], track = command_[3], first = command_[4];
  for (size_t i = 0; i < data_.size(); ++i) ram_[i % kRamSize] = data_[i];
  status_ = kStatusDone;
  auto& f = drives_[drive & 1];
  if (drive > 1 || !f || track >= Floppy::kTracks || f->writeProtected()) {
    status_ |= kStatusError;
    Finish(timing_.rotation);
    return;
  }
  uint64_t t = SeekAndFind(drive, track, first, now_);
  for (int i = 0; i < count; ++i) {
    const SectorAccess a = f->WriteSector(track, first + i, data_.data() + static_cast<size_t>(i) * Floppy::kSectorBytes);
    if (a != SectorAccess::Ok) {
      status_ |= kStatusError;
      t += 2 * timing_.rotation;
      break;
    }
    ++changes_;
    t += timing_.rotation / Floppy::kSectorsPerTrack;
  }
  Finish(t - now_);
}

}  // namespace rz::pc88
