// SPDX-License-Identifier: MIT
// The virtual client driven from the PC side through the real PeerLink.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "image/d88.h"
#include "image/file_io.h"
#include "image/media_codes.h"
#include "jobs/disk_reception.h"
#include "jobs/uploads.h"
#include "link/client_info.h"
#include "link/commands.h"
#include "link/link_error.h"
#include "link/peer_link.h"
#include "link/sio.h"
#include "support/cli_process.h"
#include "support/recording_receiver.h"
#include "support/sim_fixture.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using sim::Fault;
using sim::FaultKind;
using test::SimFixture;

int64_t MillisSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

int SendCommand(PeerLink& link, Bytes command) {
  return link.SendPacket(command.data(), static_cast<int>(command.size()), true, false);
}

TEST_F(SimFixture, HandshakeReportsTheConfiguredClientInfo) {
  struct Case {
    uint8_t major, minor, hd, mask, variable;
    int expected;
  };
  const Case cases[] = {
      {2, 6, 1, 0x0F, 1, kLinkOk},
      {2, 255, 0, 0x00, 0, kLinkOk},
      {2, 5, 1, 0x00, 1, kLinkVersionRefused},
      {3, 6, 1, 0x00, 1, kLinkVersionRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << int(c.major) << "." << int(c.minor));
    sim::SimOptions o = test::SampleSimOptions();
    o.versionMajor = c.major;
    o.versionMinor = c.minor;
    o.hdDrives = c.hd;
    o.romMask = c.mask;
    o.variableRate = c.variable;
    StartSim(o);
    PeerLink link;
    ASSERT_EQ(ConnectLink(link, 19200, true), c.expected);
    EXPECT_EQ(link.clientInfo.versionMajor, c.major);
    EXPECT_EQ(link.clientInfo.versionMinor, c.minor);
    EXPECT_EQ(link.clientInfo.hdDrives, c.hd);
    EXPECT_EQ(link.clientInfo.romMask, c.mask);
    EXPECT_EQ(link.clientInfo.variableRate, c.variable);
    if (c.expected == kLinkOk) {
      EXPECT_EQ(link.fastReceive, c.variable != 0);
      EXPECT_EQ(SendCommand(link, {CMD_END}), kLinkOk);
    }
    link.Disconnect();
    const sim::SimStats s = sim().stats();
    ASSERT_GE(s.commandCodes.size(), 1u);
    EXPECT_EQ(s.commandCodes[0], CMD_HELLO);
    EXPECT_EQ(s.badPacketsReceived, 0);
  }
}

// Reads the sample disk through the PC's disk reception, with and without fast
// replies and in every reply coding, and compares it with the disk in the drive.
TEST_F(SimFixture, DiskReceptionReproducesTheDiskByteForByte) {
  struct Case {
    bool fast;
    sim::ReplyCoding coding;
  };
  const Case cases[] = {
      {false, sim::ReplyCoding::Smallest},
      {true, sim::ReplyCoding::Smallest},
      {true, sim::ReplyCoding::Stored},
      {false, sim::ReplyCoding::RunLength},
      {false, sim::ReplyCoding::RawAlt},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fast " << c.fast << " coding " << int(c.coding));
    sim::SimOptions o = test::SampleSimOptions();
    o.replyCoding = c.coding;
    StartSim(o);
    test::RecordingReceiver log;
    PeerLink link;
    ASSERT_EQ(ConnectLink(link, 19200, c.fast), kLinkOk);
    ASSERT_EQ(link.fastReceive, c.fast);
    const std::string path = folder.File("read.d88");
    {
      FileIO file(path, FileIO::CreateAlways);
      ASSERT_TRUE(file.IsOpen());
      ASSERT_TRUE(ReceiveDiskImage(link, 0, -1, file)) << log.Transcript();
    }
    const Bytes got = test::ReadBytes(path);
    const Bytes want = sim().DiskImage(0);
    ASSERT_EQ(got.size(), want.size());
    // The PC names the disk itself; everything from the protect byte on is the disk's.
    EXPECT_TRUE(std::equal(got.begin() + 26, got.end(), want.begin() + 26));
    EXPECT_TRUE(log.Contains("ディスクの種類は 2D です."));
    const sim::SimStats s = sim().stats();
    EXPECT_EQ(s.badPacketsReceived, 0);
    EXPECT_EQ(s.commandCodes.back(), CMD_END);
  }
}

TEST_F(SimFixture, MediaRequestsAnswerAsTheDriveStands) {
  struct Case {
    const char* what;
    int drive;
    bool noDisk, protect, unreadable;
    int insertAfter;
    int mediaCode;  // of the disk
    uint8_t type;
    std::vector<int> replies;
  };
  const Case cases[] = {
      {"2D", 0, false, false, false, 0, 0, 0xFF, {0}},
      {"2DD in drive 2", 1, false, false, false, 0, 1, 0xFF, {1}},
      {"2HD", 0, false, false, false, 0, 3, 3, {3}},
      {"inserted after two prompts", 0, false, false, false, 2, 0, 0xFF, {254, 254, 0}},
      {"empty drive", 0, true, false, false, 0, 0, 0xFF, {254, 254}},
      {"unreadable", 0, false, false, true, 0, 0, 0xFF, {255}},
      {"protected, reading", 0, false, true, false, 0, 0, 0xFF, {0}},
      {"protected, writing", 0, false, true, false, 0, 0, 0x80, {249}},
      {"writing 2HD", 0, false, false, false, 0, 0, 0x83, {3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimOptions o;
    sim::DriveState& d = o.drives[c.drive];
    if (!c.noDisk) d.disk = sim::VirtualClient::BlankDisk(c.mediaCode);
    d.writeProtected = c.protect;
    d.unreadable = c.unreadable;
    d.insertAfterPrompts = c.insertAfter;
    StartSim(o);
    PeerLink link;
    ASSERT_EQ(ConnectLink(link), kLinkOk);
    for (int want : c.replies) {
      ASSERT_EQ(SendCommand(link, {CMD_MEDIA, static_cast<uint8_t>(c.drive), c.type}), kLinkOk);
      uint8_t reply = 0xAA;
      ASSERT_EQ(link.ReceivePacket(&reply, 1, false), kLinkOk);
      EXPECT_EQ(reply, want);
    }
    if (c.type != 0xFF && (c.type & 0x80) && c.replies.back() < 4) {
      EXPECT_EQ(sim().DiskImage(c.drive)[kDiskMediaOffset], MediaByteForCode(c.type & 0x7F));
    }
  }
}

TEST_F(SimFixture, RomBlocksComeFromFilesOrAreGenerated) {
  test::TempFolder folder;
  Bytes n80(8 * 4096);
  for (size_t i = 0; i < n80.size(); ++i) n80[i] = static_cast<uint8_t>(i / 4096 + i * 13);
  test::WriteBytes(folder.File("n80.rom"), n80);
  test::WriteBytes(folder.File("disk.rom"), Bytes(5000, 0x5A));  // shorter than its two blocks
  struct Case {
    const char* what;
    bool useFolder;
    int block;
    bool fast;
    Bytes want;
  };
  Bytes diskTail(4096, 0xFF);
  std::fill(diskTail.begin(), diskTail.begin() + (5000 - 4096), 0x5A);
  const Case cases[] = {
      {"generated", false, 0, false, sim::VirtualClient::GeneratedRomBlock(0)},
      {"generated, fast", false, 239, true, sim::VirtualClient::GeneratedRomBlock(239)},
      {"from n80.rom", true, 75, true, Bytes(n80.begin() + 3 * 4096, n80.begin() + 4 * 4096)},
      {"short file", true, 89, false, diskTail},
      {"file missing", true, 64, false, sim::VirtualClient::GeneratedRomBlock(64)},
  };
  EXPECT_NE(sim::VirtualClient::GeneratedRomBlock(1), sim::VirtualClient::GeneratedRomBlock(2));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimOptions o;
    if (c.useFolder) o.romFolder = folder.path();
    StartSim(o);
    PeerLink link;
    ASSERT_EQ(ConnectLink(link, 19200, c.fast), kLinkOk);
    ASSERT_EQ(SendCommand(link, {CMD_READ_ROM, static_cast<uint8_t>(c.block), c.fast ? uint8_t{1} : uint8_t{0}}),
              kLinkOk);
    Bytes got(4096, 0);
    ASSERT_EQ(link.ReceivePacket(got.data(), 4096, c.fast), kLinkOk);
    EXPECT_EQ(link.lastReceivedLength, 4096);
    EXPECT_EQ(got, c.want);
  }
}

// Each fault is injected into the exchange of the second command (a media request,
// after the handshake) and must give the PC the code it would see on a real line;
// the media request after it must go through cleanly.
TEST_F(SimFixture, FaultsGiveTheExpectedCodesAndTheLineRecovers) {
  // Characters the client sends: hello ack 1-9, ClientInfo 10-23, media ack 24-32,
  // media reply 33-41 (start character 33). Packets: 1, 2, then 3 and 4.
  struct Case {
    const char* what;
    Fault fault;
    int sendResult;
    int receiveResult;  // when the command went through
    int64_t atLeastMs;
  };
  const Case cases[] = {
      {"corrupt payload character", {FaultKind::CorruptChar, 39}, kLinkOk, kLinkCrcMismatch, 0},
      {"corrupt sequence character", {FaultKind::CorruptChar, 36}, kLinkOk, kLinkProtocolError, 0},
      {"corrupt start character", {FaultKind::CorruptChar, 33}, kLinkOk, kLinkLineFailure, 0},
      {"corrupt last character", {FaultKind::CorruptChar, 41}, kLinkOk, kLinkCrcMismatch, 0},
      {"drop reply character", {FaultKind::DropChar, 35}, kLinkOk, kLinkLineFailure, 0},
      {"noise before the reply", {FaultKind::NoiseBeforePacket, 4}, kLinkOk, kLinkOk, 0},
      {"noise before every packet", {FaultKind::NoiseBeforePacket, 1, 0, 100}, kLinkOk, kLinkOk, 0},
      {"refused once", {FaultKind::RefuseCommand, 2}, kLinkOk, kLinkOk, 0},
      {"refused three times", {FaultKind::RefuseCommand, 2, 0, 3}, kLinkProtocolError, 0, 0},
      {"no ack once", {FaultKind::NoAck, 2}, kLinkOk, kLinkOk, 900},
      {"no ack at all", {FaultKind::NoAck, 2, 0, 3}, kLinkLineFailure, 0, 2700},
      {"stall", {FaultKind::Stall, 2, 500}, kLinkOk, kLinkOk, 500},
      {"hang-up", {FaultKind::HangUp, 2}, kLinkLineFailure, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimOptions o = test::SampleSimOptions();
    o.faults = {c.fault};
    StartSim(o);
    PeerLink link;
    ASSERT_EQ(ConnectLink(link), kLinkOk);
    link.port.SetReadTimeout(300);
    const uint16_t before = link.sequence;
    const auto start = Clock::now();
    const int sent = SendCommand(link, {CMD_MEDIA, 0, 0xFF});
    EXPECT_EQ(sent, c.sendResult);
    uint8_t reply = 0xAA;
    if (sent == kLinkOk) {
      EXPECT_EQ(link.ReceivePacket(&reply, 1, false), c.receiveResult);
      if (c.receiveResult == kLinkOk) {
        EXPECT_EQ(reply, 0);
      }
    }
    EXPECT_GE(MillisSince(start), c.atLeastMs);
    EXPECT_GE(sim().stats().faultsInjected, 1);
    if (c.fault.kind == FaultKind::RefuseCommand) {
      EXPECT_EQ(static_cast<uint16_t>(link.sequence - before), std::min(c.fault.count + 1, 3));
    }
    if (c.fault.kind == FaultKind::HangUp) {
      EXPECT_EQ(SendCommand(link, {CMD_MEDIA, 0, 0xFF}), kLinkLineFailure);
      continue;
    }
    // The next exchange is clean.
    reply = 0xAA;
    ASSERT_EQ(SendCommand(link, {CMD_MEDIA, 0, 0xFF}), kLinkOk);
    ASSERT_EQ(link.ReceivePacket(&reply, 1, false), kLinkOk);
    EXPECT_EQ(reply, 0);
  }
}

TEST_F(SimFixture, TrackReadsTakeAtLeastTheirTimeAndPacingSlowsTheLine) {
  sim::SimOptions o = test::SampleSimOptions();
  o.trackReadMillis = 200;
  o.paceRate = 9600;
  StartSim(o);
  PeerLink link;
  ASSERT_EQ(ConnectLink(link, 9600, false), kLinkOk);
  ASSERT_EQ(SendCommand(link, {CMD_READ_START, 0}), kLinkOk);
  uint8_t one = 0;
  ASSERT_EQ(link.ReceivePacket(&one, 1, false), kLinkOk);
  const int charsBefore = sim().stats().charsSent;
  const auto start = Clock::now();
  ASSERT_EQ(SendCommand(link, {CMD_READ_TRACK_STEP, 1, 0}), kLinkOk);
  Bytes reply(16384);
  ASSERT_EQ(link.ReceivePacket(reply.data(), 16384, false), kLinkOk);
  const int chars = sim().stats().charsSent - charsBefore;
  // 10 bits a character at 9600 bit/s, plus the time the drive takes.
  EXPECT_GE(MillisSince(start), 200 + chars * 10 * 1000 / 9600 - 20);
  EXPECT_EQ(reply[0], 16);
}

TEST_F(SimFixture, RepeatedStepRequestAnswersTheSameTrack) {
  StartSim();
  PeerLink link;
  ASSERT_EQ(ConnectLink(link), kLinkOk);
  uint8_t one = 0;
  ASSERT_EQ(SendCommand(link, {CMD_READ_START, 0}), kLinkOk);
  ASSERT_EQ(link.ReceivePacket(&one, 1, false), kLinkOk);
  Bytes first(16384), again(16384), next(16384);
  ASSERT_EQ(SendCommand(link, {CMD_READ_TRACK_STEP, 14, 0}), kLinkOk);  // track 0, then 14
  ASSERT_EQ(link.ReceivePacket(first.data(), 16384, false), kLinkOk);
  ASSERT_EQ(SendCommand(link, {CMD_READ_TRACK_STEP, 14, 0}), kLinkOk);  // asked again: 13
  ASSERT_EQ(link.ReceivePacket(again.data(), 16384, false), kLinkOk);
  ASSERT_EQ(SendCommand(link, {CMD_READ_TRACK, 0, 0}), kLinkOk);         // the current: 14
  ASSERT_EQ(link.ReceivePacket(next.data(), 16384, false), kLinkOk);
  EXPECT_EQ(first[0], 16);
  EXPECT_EQ(again[0], 6);  // track 13 has mixed sizes
  EXPECT_EQ(next[0], 16);
  EXPECT_EQ(next[1 + 5], 0);  // C of track 14 decodes from 7: difference 0
}

bool WaitUntil(const std::function<bool()>& done) {
  // A generous limit only so that a broken client cannot hang the test.
  const auto limit = Clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (Clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST_F(SimFixture, UploadIsStoredThenTheProtocolStarts) {
  Bytes program(1000);
  for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<uint8_t>(i % 10 == 9 ? 0x0D : 'A' + i % 26);
  program[500] = 0x13;  // flow-control bytes from the PC are data to the client
  program[501] = 0x11;
  test::TempFolder folder;
  test::WriteBytes(folder.File("pelko2.bas"), program);
  sim::SimOptions o = test::SampleSimOptions();
  o.uploadFile = folder.File("received.bas");
  o.uploadIdleMillis = 300;
  StartSim(o);
  test::RecordingReceiver log;
  log.SetFallbackAnswer(Answer::Ok);
  EXPECT_TRUE(UploadClient(1, 19200, device(), folder.File("pelko2.bas"))) << log.Transcript();
  ASSERT_TRUE(WaitUntil([&] { return sim().stats().uploadComplete; }));
  EXPECT_EQ(sim().UploadedBytes(), program);
  EXPECT_EQ(test::ReadBytes(o.uploadFile), program);
  // Then the client speaks the protocol.
  PeerLink link;
  ASSERT_EQ(ConnectLink(link), kLinkOk);
}

TEST_F(SimFixture, XoffHoldsTheUploadBack) {
  struct Case {
    const char* what;
    int xoffMs;
    int writeResult;
    int64_t atLeastMs;
  };
  const Case cases[] = {
      {"held for a while", 600, 0, 300},
      {"held for good", 600000, 1, 2000},
  };
  Bytes program(600);
  for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<uint8_t>('0' + i % 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder folder;
    sim::SimOptions o = test::SampleSimOptions();
    o.uploadFile = folder.File("received.bas");
    o.uploadIdleMillis = 300;
    o.xoffAfterBytes = 100;
    o.xoffMillis = c.xoffMs;
    StartSim(o);
    sio port;
    ASSERT_EQ(port.Open(1, 19200, device()), 0);
    ASSERT_EQ(port.Write(program.data(), 100), 0);
    ASSERT_TRUE(WaitUntil([&] { return sim().UploadedBytes().size() >= 100; }));
    const auto start = Clock::now();
    EXPECT_EQ(port.Write(program.data() + 100, 500), c.writeResult);
    EXPECT_GE(MillisSince(start), c.atLeastMs);
    if (c.writeResult == 0) {
      ASSERT_TRUE(WaitUntil([&] { return sim().stats().uploadComplete; }));
      EXPECT_EQ(sim().UploadedBytes(), program);
    } else {
      EXPECT_EQ(sim().UploadedBytes(), Bytes(program.begin(), program.begin() + 100));
    }
  }
}

// Track writes as the PC sends them: LZ-compressed behind "$" when that is shorter,
// raw behind "#" otherwise; the disk changes and is recorded after the end command.
TEST_F(SimFixture, TrackWritesChangeTheDiskAndAreRecorded) {
  test::TempFolder folder;
  sim::SimOptions o;
  o.drives[0].disk = sim::VirtualClient::BlankDisk(0);
  o.recordFile = folder.File("recorded.d88");
  StartSim(o);
  PeerLink link;
  ASSERT_EQ(ConnectLink(link), kLinkOk);
  ASSERT_EQ(SendCommand(link, {CMD_MEDIA, 0, 0x81}), kLinkOk);
  uint8_t reply = 0xAA;
  ASSERT_EQ(link.ReceivePacket(&reply, 1, false), kLinkOk);
  ASSERT_EQ(reply, 1);

  struct Case {
    const char* what;
    int track;
    bool compressible;
  };
  const Case cases[] = {{"compressed", 4, true}, {"raw", 9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes payload = {0x41, 0x01, 0x04, 0x37, 0x00};
    for (int r = 1; r <= 4; ++r) payload.insert(payload.end(), {2, 0, static_cast<uint8_t>(r), 1});
    uint32_t x = 12345;
    Bytes sectors[4];
    for (int r = 1; r <= 4; ++r) {
      Bytes& data = sectors[r - 1];
      data.resize(256);
      for (uint8_t& b : data) {
        x = x * 1103515245u + 12345u;
        b = c.compressible ? static_cast<uint8_t>(r) : static_cast<uint8_t>(x >> 16);
      }
      payload.insert(payload.end(), {0x42, 2, 0, static_cast<uint8_t>(r), 1, 0x00, 0x01});
      payload.insert(payload.end(), data.begin(), data.end());
    }
    payload.push_back(0x00);
    const int n = static_cast<int>(payload.size());
    ASSERT_EQ(SendCommand(link, {CMD_WRITE_TRACK, static_cast<uint8_t>(c.track), static_cast<uint8_t>(n & 0xFF),
                                 static_cast<uint8_t>(n >> 8)}),
              kLinkOk);
    ASSERT_EQ(link.SendCompressed(payload.data(), n), kLinkOk);
    reply = 0xAA;
    ASSERT_EQ(link.ReceivePacket(&reply, 1, false), kLinkOk);
    EXPECT_EQ(reply, 0);
    const Bytes image = sim().DiskImage(0);
    ASSERT_GE(image.size(), size_t{kDiskHeaderSize});
    EXPECT_EQ(image[kDiskMediaOffset], kMediaByte2DD);
    const uint32_t at = GetLe32(image.data() + kTrackTableOffset + 4 * c.track);
    ASSERT_NE(at, 0u);
    for (int r = 0; r < 4; ++r) {
      const uint8_t* rec = image.data() + at + r * (16 + 256);
      EXPECT_EQ(rec[2], r + 1);
      EXPECT_EQ(GetLe16(rec + 4), 4);
      EXPECT_TRUE(std::equal(sectors[r].begin(), sectors[r].end(), rec + 16));
    }
  }
  EXPECT_EQ(sim().stats().badPacketsReceived, 0);
  ASSERT_EQ(SendCommand(link, {CMD_END}), kLinkOk);
  // The recording follows the end command.
  ASSERT_TRUE(WaitUntil([&] { return test::ReadBytes(o.recordFile) == sim().DiskImage(0); }));
}

}  // namespace
}  // namespace rz
