// SPDX-License-Identifier: MIT
// Command codes the PC sends to the client program.
#pragma once

#include <cstdint>

namespace rz {

constexpr uint8_t CMD_END = 0x00;
constexpr uint8_t CMD_HELLO = 0x01;
constexpr uint8_t CMD_MEDIA = 0x02;
constexpr uint8_t CMD_READ_START = 0x03;
constexpr uint8_t CMD_READ_TRACK = 0x04;
constexpr uint8_t CMD_READ_TRACK_STEP = 0x05;
constexpr uint8_t CMD_READ_ROM = 0x07;
constexpr uint8_t CMD_WRITE_TRACK = 0x09;

// CMD_MEDIA asks with a media code (kMediaAny: whatever is in the drive), with
// kMediaWriteFlag added before a write. The client replies with the media code it
// found (below 4) or with one of the kMediaReply codes.
constexpr uint8_t kMediaAny = 255;
constexpr uint8_t kMediaWriteFlag = 0x80;
constexpr uint8_t kMediaReplyWriteProtected = 249;
constexpr uint8_t kMediaReplyNoDisk = 254;
constexpr uint8_t kMediaReplyUnknown = 255;  // a floppy whose media it cannot tell

// Start characters of packets.
constexpr uint8_t kStartCommand = '!';
constexpr uint8_t kStartData = '#';
constexpr uint8_t kStartBlock = '$';
constexpr uint8_t kStartDataAlt = '%';

// Largest payload a packet carries (14-bit length) and the work buffer size.
constexpr int kMaxPayload = 16383;
constexpr int kBlockBufferSize = 16384;

}  // namespace rz
