// SPDX-License-Identifier: MIT
#include "sim/virtual_client.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "sim/client_commands.h"
#include "sim/client_framing.h"
#include "sim/lz_decoder.h"
#include "sim/pty_line.h"
#include "sim/reply_blocks.h"
#include "sim/rom_blocks.h"
#include "sim/sim_disk.h"

namespace rz::sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kXoff = 0x13;
constexpr uint8_t kXon = 0x11;
// Noise the line may pick up between packets: no flow-control or start characters.
constexpr uint8_t kNoise[] = {0x0D, 0x0A, 0x30};
// Media reply codes.
constexpr uint8_t kMediaNoDisk = 254;
constexpr uint8_t kMediaUnknown = 255;
constexpr uint8_t kMediaProtected = 249;
constexpr uint8_t kWritingFlag = 0x80;
// How long to wait for the PC to switch its line to the fast rate before a fast reply.
constexpr int kRateSwitchLimitMs = 2000;
constexpr int kXoffSettleMs = 20;

}  // namespace

struct VirtualClient::Impl {
  explicit Impl(SimOptions o) : options(std::move(o)) {}

  SimOptions options;
  PtyLine line;
  std::thread thread;
  bool started = false;

  mutable std::mutex mu;  // guards disks, stats and uploaded
  SimDisk disks[2];
  int insertCountdown[2] = {0, 0};
  SimStats stats;
  std::vector<uint8_t> uploaded;

  // Session state, used by the serving thread only.
  int commandCount = 0;
  int packetCount = 0;
  int charCount = 0;
  int currentTrack = 0;
  // Reads served so far of each track of each drive, for worn media.
  std::map<std::pair<int, int>, int> trackReadCount;
  int writeTrack = -1;          // a track write waits for its data packet
  int trackWrites = 0;          // track writes applied so far
  uint16_t writeSequence = 0;
  int writeDrive = 0;
  int mediaDrive = 0;           // drive of the last media request
  bool writtenSinceRecord = false;
  // Floppy changes of drive 1: what the session did since the last media request,
  // and the floppy that the last END completed.
  enum class Completed { None, Read, Written };
  bool readSinceMedia = false;
  bool wroteSinceMedia = false;
  Completed completed = Completed::None;
  size_t nextDisk = 0;                     // next of options.laterDisks
  std::vector<std::vector<uint8_t>> ejected;  // guarded by mu
  // A reply to break off halfway (a mute or a restart due at the current command).
  FaultKind breakOff = FaultKind::CorruptChar;
  bool breakOffDue = false;
  int muteMillis = 0;
  Clock::time_point mutedUntil{};  // the line is dead until then
  bool forgotten = false;          // restarted: no media asked for since

  void Serve();
  void ReceiveUpload();
  void HandlePacket(const ReceivedPacket& p);
  void HandleCommand(const ReceivedPacket& p);
  void HandleWriteData(const ReceivedPacket& p);
  uint8_t MediaReply(int drive, int type);
  void ChangeFloppyIfDone(int drive, bool writing);

  // Sends one data packet; `fast` replies go at twice the paced rate.
  bool SendData(uint16_t seq, const std::vector<uint8_t>& payload, bool fast, bool isAck);
  bool SendChars(const std::vector<uint8_t>& chars, bool fast);
  bool WritePaced(const std::vector<uint8_t>& bytes, bool fast);
  void WaitForFastRate(int baseRate);
  // Sleeps until `t`; false when woken.
  bool SleepUntil(Clock::time_point t);

  const Fault* FaultAt(FaultKind kind, int occurrence);
  // Sends the first half of a reply's characters and lets the due fault take effect.
  void BreakOff(const std::vector<uint8_t>& chars, bool fast);
  void Note(const char* fmt, int a = 0, int b = 0, int c = 0) const;
  void RecordDisk();
};

const Fault* VirtualClient::Impl::FaultAt(FaultKind kind, int occurrence) {
  for (const Fault& f : options.faults) {
    if (f.kind == kind && occurrence >= f.at && occurrence < f.at + f.count) {
      std::lock_guard<std::mutex> lock(mu);
      ++stats.faultsInjected;
      return &f;
    }
  }
  return nullptr;
}

void VirtualClient::Impl::Note(const char* fmt, int a, int b, int c) const {
  if (!options.verbose) return;
  std::fprintf(stderr, "sim: ");
  std::fprintf(stderr, fmt, a, b, c);
  std::fputc('\n', stderr);
}

void VirtualClient::Impl::Serve() {
  if (!options.uploadFile.empty()) ReceiveUpload();
  PacketReader reader;
  ReceivedPacket packet;
  const bool paced = options.paceIncoming && options.paceRate > 0;
  const auto charTime = std::chrono::microseconds(paced ? 10'000'000 / options.paceRate : 0);
  Clock::time_point lineFreeAt{};  // when the last character read would have arrived
  for (;;) {
    const int b = line.ReadByte(-1);
    if (b < 0) break;
    {
      std::lock_guard<std::mutex> lock(mu);
      ++stats.charsReceived;
    }
    if (Clock::now() < mutedUntil) {
      // A dead line: nothing that arrives now reaches the client.
      reader.Reset();
      continue;
    }
    if (paced) lineFreeAt = std::max(lineFreeAt, Clock::now()) + charTime;
    const PacketReader::Event e = reader.Feed(static_cast<uint8_t>(b), packet);
    if (e == PacketReader::Event::BadPacket) {
      std::lock_guard<std::mutex> lock(mu);
      ++stats.badPacketsReceived;
      Note("bad packet dropped");
    } else if (e == PacketReader::Event::Packet) {
      if (paced && !SleepUntil(lineFreeAt)) break;
      HandlePacket(packet);
      if (line.hungUp()) break;
    }
  }
}

void VirtualClient::Impl::ReceiveUpload() {
  std::ofstream out(options.uploadFile, std::ios::binary | std::ios::trunc);
  bool first = true;
  bool held = false;
  Clock::time_point releaseAt{};
  int count = 0;
  for (;;) {
    int wait = first ? -1 : options.uploadIdleMillis;
    if (held) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(releaseAt - Clock::now()).count();
      wait = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(left, 1000)));
    }
    const int b = line.ReadByte(wait);
    if (b == PtyLine::kClosed) return;
    if (b == PtyLine::kTimeout) {
      if (held) {
        if (Clock::now() < releaseAt) continue;
        const uint8_t on = kXon;
        line.Write(&on, 1);
        held = false;
        Note("XON after %d bytes", count);
        continue;
      }
      break;  // idle: the upload is complete
    }
    first = false;
    ++count;
    out.put(static_cast<char>(b));
    out.flush();
    if (options.xoffAfterBytes > 0 && count == options.xoffAfterBytes) {
      const uint8_t off = kXoff;
      line.Write(&off, 1);
      held = true;
      releaseAt = Clock::now() + std::chrono::milliseconds(options.xoffMillis);
      Note("XOFF after %d bytes", count);
      // Let the PC's end take the XOFF in before the byte shows as received.
      line.Sleep(kXoffSettleMs);
    }
    {
      std::lock_guard<std::mutex> lock(mu);
      uploaded.push_back(static_cast<uint8_t>(b));
      ++stats.charsReceived;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mu);
    stats.uploadComplete = true;
  }
  Note("upload complete, %d bytes", count);
}

void VirtualClient::Impl::HandlePacket(const ReceivedPacket& p) {
  if (p.start == kPacketCommand) {
    HandleCommand(p);
    return;
  }
  if (writeTrack >= 0 && p.sequence == writeSequence) {
    HandleWriteData(p);
    return;
  }
  Note("data packet seq %d ignored", p.sequence);
}

// A read floppy is done once read whole; a written one stays in for the read-back
// that may check it, and goes out when the next floppy is to be written.
void VirtualClient::Impl::ChangeFloppyIfDone(int drive, bool writing) {
  const bool done = completed == Completed::Read || (completed == Completed::Written && writing);
  readSinceMedia = false;
  wroteSinceMedia = false;
  if (!options.changeFloppies || drive != 0 || !done) return;
  completed = Completed::None;
  if (disks[0].present()) ejected.push_back(disks[0].ToD88());
  disks[0] = SimDisk();
  if (nextDisk < options.laterDisks.size()) {
    const std::vector<uint8_t>& next = options.laterDisks[nextDisk++];
    disks[0].Load(next.data(), next.size());
    insertCountdown[0] = options.drives[0].insertAfterPrompts;
    Note("floppy %d goes in", static_cast<int>(nextDisk) + 1);
  } else {
    Note("no more floppies");
  }
}

uint8_t VirtualClient::Impl::MediaReply(int drive, int type) {
  std::lock_guard<std::mutex> lock(mu);
  ChangeFloppyIfDone(drive, type != 0xFF && (type & kWritingFlag));
  SimDisk& disk = disks[drive];
  DriveState& state = options.drives[drive];
  if (!disk.present()) return kMediaNoDisk;
  if (insertCountdown[drive] > 0) {
    --insertCountdown[drive];
    return kMediaNoDisk;
  }
  if (state.unreadable) return kMediaUnknown;
  if (type != 0xFF && (type & kWritingFlag)) {
    if (state.writeProtected) return kMediaProtected;
    // The new floppy takes the media of the image that is written onto it.
    disk.SetMediaCode(type & 0x03);
  }
  return static_cast<uint8_t>(disk.mediaCode());
}

void VirtualClient::Impl::HandleCommand(const ReceivedPacket& p) {
  const int index = ++commandCount;
  {
    std::lock_guard<std::mutex> lock(mu);
    ++stats.commandsReceived;
  }
  // A new command ends any wait for a track write's data.
  writeTrack = -1;
  const uint16_t seq = p.sequence;
  if (FaultAt(FaultKind::HangUp, index)) {
    Note("hang-up at command %d", index);
    line.HangUp();
    return;
  }
  if (const Fault* f = FaultAt(FaultKind::Stall, index)) {
    Note("stall %d ms at command %d", f->millis, index);
    if (!line.Sleep(f->millis)) return;
  }
  if (FaultAt(FaultKind::NoAck, index)) {
    Note("no acknowledgement for command %d", index);
    return;
  }
  if (const Fault* f = FaultAt(FaultKind::Mute, index)) {
    breakOff = FaultKind::Mute;
    breakOffDue = true;
    muteMillis = f->millis;
  } else if (FaultAt(FaultKind::Restart, index)) {
    breakOff = FaultKind::Restart;
    breakOffDue = true;
  }
  if (p.payload.empty() || FaultAt(FaultKind::RefuseCommand, index)) {
    Note("command %d refused", index);
    SendData(seq, {0}, false, true);
    return;
  }
  const uint8_t code = p.payload[0];
  auto arg = [&](size_t i) -> int { return i < p.payload.size() ? p.payload[i] : 0; };
  const bool known = code == kCommandEnd || code == kCommandHello || code == kCommandMedia ||
                     code == kCommandReadStart || code == kCommandReadTrack || code == kCommandReadTrackStep ||
                     code == kCommandReadRom || code == kCommandWriteTrack;
  if (!known) {
    Note("unknown command %02x refused", code);
    SendData(seq, {0}, false, true);
    return;
  }
  // A client that has started afresh knows no media to read or write.
  if (forgotten && (code == kCommandReadStart || code == kCommandReadTrack || code == kCommandReadTrackStep ||
                    code == kCommandWriteTrack)) {
    Note("command %02x refused: no media since the restart", code);
    SendData(seq, {0}, false, true);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mu);
    stats.commandCodes.push_back(code);
  }
  Note("command %02x seq %d", code, seq);
  const int baseRate = line.SlaveRate();
  if (!SendData(seq, {1}, false, true)) return;

  switch (code) {
    case kCommandEnd:
      if (wroteSinceMedia) completed = Completed::Written;
      else if (readSinceMedia) completed = Completed::Read;
      if (writtenSinceRecord) RecordDisk();
      break;
    case kCommandHello: {
      const std::vector<uint8_t> info = {options.versionMajor, options.versionMinor, options.hdDrives,
                                         options.romMask, options.variableRate};
      SendData(seq, info, false, false);
      break;
    }
    case kCommandMedia: {
      const int drive = arg(1) & 1;
      mediaDrive = drive;
      forgotten = false;
      const uint8_t reply = MediaReply(drive, arg(2));
      Note("media request drive %d type %d: %d", drive, arg(2), reply);
      SendData(seq, {reply}, false, false);
      break;
    }
    case kCommandReadStart:
      // Names the first track to read: 0 for a whole disk, another one to read it again.
      currentTrack = arg(1);
      SendData(seq, {0}, false, false);
      break;
    case kCommandReadTrack:
    case kCommandReadTrackStep: {
      const bool step = code == kCommandReadTrackStep;
      const bool fast = (step ? arg(2) : arg(1)) != 0;
      int track = currentTrack;
      // A repeated step request (its first attempt was answered but the PC missed
      // the acknowledgement) asks again for the track before the one it names.
      if (step && currentTrack == arg(1) && arg(1) > 0) track = arg(1) - 1;
      std::vector<uint8_t> reply;
      {
        std::lock_guard<std::mutex> lock(mu);
        const SimDisk& disk = disks[mediaDrive];
        if (options.marginal.empty() || track < 0 || track >= SimDisk::kTrackCount) {
          reply = disk.TrackReply(track);
        } else {
          const int read = trackReadCount[{mediaDrive, track}]++;
          reply = TrackReplyFor(track, TrackAsRead(track, disk.tracks[static_cast<size_t>(track)],
                                                   options.marginal, read));
        }
      }
      if (step) currentTrack = arg(1);
      readSinceMedia = true;
      {
        std::lock_guard<std::mutex> lock(mu);
        stats.tracksRead.push_back(track);
      }
      if (options.trackReadMillis > 0 && !line.Sleep(options.trackReadMillis)) return;
      if (fast) WaitForFastRate(baseRate);
      SendData(seq, reply, fast, false);
      break;
    }
    case kCommandReadRom: {
      const bool fast = arg(2) != 0;
      const std::vector<uint8_t> block = ReadRomBlock(options.romFolder, arg(1));
      if (fast) WaitForFastRate(baseRate);
      SendData(seq, block, fast, false);
      break;
    }
    case kCommandWriteTrack:
      writeTrack = arg(1);
      writeSequence = seq;
      writeDrive = mediaDrive;
      break;
    default:
      break;
  }
}

void VirtualClient::Impl::HandleWriteData(const ReceivedPacket& p) {
  const int track = writeTrack;
  writeTrack = -1;
  std::vector<uint8_t> data;
  uint8_t result = kWriteDone;
  if (p.start == kPacketBlock) {
    // An LZ block followed by the CRC of the raw data.
    const int size = static_cast<int>(p.payload.size());
    if (size < 4 || !DecodeLzBlock(p.payload.data(), size - 2, data)) {
      result = kWriteMalformed;
    } else {
      const uint16_t crc = LineCrc(data.data(), data.size());
      if ((crc & 0xFF) != p.payload[static_cast<size_t>(size - 2)] ||
          (crc >> 8) != p.payload[static_cast<size_t>(size - 1)]) {
        result = kWriteMalformed;
      }
    }
  } else {
    data = p.payload;
  }
  if (result == kWriteDone) {
    // A medium that does not keep what was written: the write is answered as done,
    // only a later read shows the damage.
    const bool corrupt = FaultAt(FaultKind::CorruptWrite, ++trackWrites) != nullptr;
    std::lock_guard<std::mutex> lock(mu);
    result = disks[writeDrive].ApplyTrackWrite(track, data);
    writtenSinceRecord = true;
    wroteSinceMedia = true;
    if (result == kWriteDone) stats.tracksWritten.push_back(track);
    if (result == kWriteDone && corrupt) {
      for (SimSector& s : disks[writeDrive].tracks[static_cast<size_t>(track)]) {
        if (s.data.empty()) continue;
        s.data[0] = static_cast<uint8_t>(s.data[0] ^ 0x01);
        Note("track %d: first sector corrupted", track);
        break;
      }
    }
  }
  Note("track %d written: %d", track, result);
  SendData(p.sequence, {result}, false, false);
}

void VirtualClient::Impl::WaitForFastRate(int baseRate) {
  // The PC switches its line after it has taken the acknowledgement, and the switch
  // discards what has arrived by then: wait until its end shows the new rate (or the
  // acknowledgement has at least been read), then give it `rateSwitchMillis` more.
  const auto limit = Clock::now() + std::chrono::milliseconds(kRateSwitchLimitMs);
  while (Clock::now() < limit) {
    const int rate = line.SlaveRate();
    if (baseRate != 0 && rate != 0 && rate != baseRate) break;
    if (!line.Sleep(1)) return;
  }
  line.Sleep(options.rateSwitchMillis);
  std::lock_guard<std::mutex> lock(mu);
  ++stats.fastRepliesSent;
}

bool VirtualClient::Impl::SleepUntil(Clock::time_point t) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
  if (left > 0 && !line.Sleep(static_cast<int>(left))) return false;
  std::this_thread::sleep_until(t);
  return !line.woken();
}

bool VirtualClient::Impl::SendData(uint16_t seq, const std::vector<uint8_t>& payload, bool fast, bool isAck) {
  ReplyCoding coding = isAck ? ReplyCoding::Raw : options.replyCoding;
  std::vector<uint8_t> chars;
  if (coding == ReplyCoding::Smallest) {
    const std::vector<uint8_t> block = EncodeRunLengthBlock(payload);
    coding = block.size() < payload.size() ? ReplyCoding::RunLength : ReplyCoding::Raw;
  }
  switch (coding) {
    case ReplyCoding::Stored: chars = EncodePacket(kPacketBlock, seq, EncodeStoredBlock(payload)); break;
    case ReplyCoding::RunLength: chars = EncodePacket(kPacketBlock, seq, EncodeRunLengthBlock(payload)); break;
    case ReplyCoding::RawAlt: chars = EncodePacket(kPacketDataAlt, seq, payload); break;
    default: chars = EncodePacket(kPacketData, seq, payload); break;
  }
  if (!isAck && breakOffDue) {
    BreakOff(chars, fast);
    return false;
  }
  return SendChars(chars, fast);
}

void VirtualClient::Impl::BreakOff(const std::vector<uint8_t>& chars, bool fast) {
  breakOffDue = false;
  SendChars(std::vector<uint8_t>(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(chars.size() / 2)), fast);
  if (breakOff == FaultKind::Mute) {
    Note("line dead for %d ms", muteMillis);
    mutedUntil = Clock::now() + std::chrono::milliseconds(muteMillis);
    return;
  }
  Note("restarted: media and track forgotten");
  forgotten = true;
  currentTrack = 0;
  writeTrack = -1;
  mediaDrive = 0;
}

bool VirtualClient::Impl::SendChars(const std::vector<uint8_t>& chars, bool fast) {
  const int packetIndex = ++packetCount;
  std::vector<uint8_t> out;
  out.reserve(chars.size() + sizeof kNoise);
  if (FaultAt(FaultKind::NoiseBeforePacket, packetIndex)) out.insert(out.end(), std::begin(kNoise), std::end(kNoise));
  int sent = 0;
  for (uint8_t c : chars) {
    const int index = ++charCount;
    if (FaultAt(FaultKind::DropChar, index)) continue;
    if (FaultAt(FaultKind::CorruptChar, index)) {
      // The top bit of the character's 7-bit value: always a data bit, and the
      // character stays a packet character (a start character becomes one too).
      c = (c >= 0x40 && c <= 0xBF) ? static_cast<uint8_t>(((c - 0x40) ^ 0x40) + 0x40) : static_cast<uint8_t>(c + 0x40);
    }
    out.push_back(c);
    ++sent;
  }
  {
    std::lock_guard<std::mutex> lock(mu);
    ++stats.packetsSent;
    stats.charsSent += sent;
    if (fast) stats.fastCharsSent += sent;
  }
  return WritePaced(out, fast);
}

bool VirtualClient::Impl::WritePaced(const std::vector<uint8_t>& bytes, bool fast) {
  if (options.paceRate <= 0) return line.Write(bytes.data(), bytes.size());
  const int64_t charsPerSecond = std::max<int64_t>(1, (fast ? 2 : 1) * static_cast<int64_t>(options.paceRate) / 10);
  const size_t chunk = static_cast<size_t>(std::max<int64_t>(1, charsPerSecond / 100));  // about 10 ms
  const auto start = Clock::now();
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t n = std::min(chunk, bytes.size() - done);
    if (!line.Write(bytes.data() + done, n)) return false;
    done += n;
    const auto due = start + std::chrono::microseconds(static_cast<int64_t>(done) * 1000000 / charsPerSecond);
    std::this_thread::sleep_until(due);
    if (line.woken()) return false;
  }
  return true;
}

void VirtualClient::Impl::RecordDisk() {
  writtenSinceRecord = false;
  if (options.recordFile.empty()) return;
  std::vector<uint8_t> bytes;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (options.changeFloppies) {
      for (const auto& disk : ejected) bytes.insert(bytes.end(), disk.begin(), disk.end());
      if (disks[0].present()) {
        const std::vector<uint8_t> current = disks[0].ToD88();
        bytes.insert(bytes.end(), current.begin(), current.end());
      }
    } else {
      bytes = disks[0].ToD88();
    }
  }
  const std::string temp = options.recordFile + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return;
  }
  std::rename(temp.c_str(), options.recordFile.c_str());
}

VirtualClient::VirtualClient(SimOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  for (int d = 0; d < 2; ++d) {
    const DriveState& s = impl_->options.drives[d];
    if (!s.disk.empty()) impl_->disks[d].Load(s.disk.data(), s.disk.size());
    impl_->insertCountdown[d] = s.insertAfterPrompts;
  }
}

VirtualClient::~VirtualClient() { Stop(); }

bool VirtualClient::Start() {
  if (impl_->started) return true;
  if (!impl_->line.Open()) return false;
  impl_->started = true;
  impl_->thread = std::thread([this] { impl_->Serve(); });
  return true;
}

void VirtualClient::Stop() {
  if (!impl_->started) return;
  impl_->line.Wake();
  if (impl_->thread.joinable()) impl_->thread.join();
  if (!impl_->options.recordFile.empty()) impl_->RecordDisk();
  impl_->line.Close();
  impl_->started = false;
}

std::string VirtualClient::devicePath() const { return impl_->line.slavePath(); }

std::vector<uint8_t> VirtualClient::DiskImage(int driveIndex) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  const SimDisk& d = impl_->disks[driveIndex & 1];
  if (!d.present()) return {};
  return d.ToD88();
}

std::vector<uint8_t> VirtualClient::UploadedBytes() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->uploaded;
}

std::vector<std::vector<uint8_t>> VirtualClient::Floppies() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  std::vector<std::vector<uint8_t>> all = impl_->ejected;
  if (impl_->disks[0].present()) all.push_back(impl_->disks[0].ToD88());
  return all;
}

SimStats VirtualClient::stats() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->stats;
}

std::vector<uint8_t> VirtualClient::SampleDisk() { return MakeSampleDisk().ToD88(); }

std::vector<uint8_t> VirtualClient::GeneratedRomBlock(int block) { return GenerateRomBlock(block); }

std::vector<uint8_t> VirtualClient::BlankDisk(int mediaCode) { return MakeBlankDisk(mediaCode, "").ToD88(); }

}  // namespace rz::sim
