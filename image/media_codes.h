// SPDX-License-Identifier: MIT
// The kinds of floppy: the client's media code, the D88 header's media byte, the
// name the messages use, the tracks a disk of the kind has, and the bytes a track
// of the kind holds. Every reader and writer of these facts asks this table.
#pragma once

#include <cstdint>
#include <string_view>

namespace rz {

constexpr int kMedia2D = 0;
constexpr int kMedia2DD = 1;
constexpr int kMedia2HD = 3;

struct MediaKind {
  int code;           // the client's media code
  uint8_t mediaByte;  // the D88 header's media byte
  const char* name;   // as the messages and the disk list show it
  int trackCount;     // track table entries a disk of the kind uses
  // Bytes one revolution of a track holds in MFM: the data rate times the time of
  // one turn (250 kbit/s at 300 rpm; 500 kbit/s at 360 rpm). FM holds half of it.
  int mfmTrackBytes;
};

// The kinds the client knows. A code or byte outside them is taken as 2D (kinds[0]).
extern const MediaKind kMediaKinds[3];

// The kind of a media code; any other code (2, which a client reply may give, or
// anything unknown) has 2D's tracks and bytes.
const MediaKind& MediaOfCode(int mediaCode);
bool IsMediaCode(int mediaCode);       // one of the table's codes
const char* MediaName(int mediaCode);  // "2D", "2DD", "???", "2HD"; "???" outside the table
int TrackCountOfMedia(int mediaCode);  // 84 or 164
// The code of a kind by its name, in either case ("2hd" -> 3); -1 for none.
int MediaCodeOfName(std::string_view name);

// Media code <-> a header's media byte: exactly a table byte, anything else is 2D.
// The reading, the write-back, the checker, the track limits of both front ends and
// the virtual client all take a disk's kind by this rule.
int MediaCodeOfMediaByte(uint8_t mediaByte);
uint8_t MediaByteForCode(int mediaCode);  // 3 -> 0x20, 1 -> 0x10, else 0x00
int TrackCountOfMediaByte(uint8_t mediaByte);

// Bytes a track holds at the density: what a uniform format has room for.
int TrackBytes(int mediaCode, bool mfm);

// The disk list's and `info`'s label of a media byte, by its high nibble alone (0x1F
// shows as "2DD", 0x30 as "???"): it shows the byte as stored, while the disk's kind
// is taken from the exact byte above.
const char* MediaTypeText(uint8_t mediaByte);

}  // namespace rz
