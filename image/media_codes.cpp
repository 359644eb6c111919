// SPDX-License-Identifier: MIT
#include "image/media_codes.h"

#include <algorithm>
#include <cctype>

#include "image/d88.h"

namespace rz {

const MediaKind kMediaKinds[3] = {
    {kMedia2D, kMediaByte2D, "2D", kTracks2D, 6250},
    {kMedia2DD, kMediaByte2DD, "2DD", kTracks2DD, 6250},
    {kMedia2HD, kMediaByte2HD, "2HD", kTracks2DD, 10416},
};

namespace {

const MediaKind* FindCode(int mediaCode) {
  for (const MediaKind& kind : kMediaKinds)
    if (kind.code == mediaCode) return &kind;
  return nullptr;
}

}  // namespace

const MediaKind& MediaOfCode(int mediaCode) {
  const MediaKind* kind = FindCode(mediaCode);
  return kind ? *kind : kMediaKinds[0];
}

bool IsMediaCode(int mediaCode) { return FindCode(mediaCode) != nullptr; }

const char* MediaName(int mediaCode) {
  const MediaKind* kind = FindCode(mediaCode);
  return kind ? kind->name : "???";  // 2 (a client reply never asked for) and anything unknown
}

int TrackCountOfMedia(int mediaCode) { return MediaOfCode(mediaCode).trackCount; }

int MediaCodeOfName(std::string_view name) {
  for (const MediaKind& kind : kMediaKinds) {
    const std::string_view known = kind.name;
    const bool same =
        known.size() == name.size() && std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
          return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
        });
    if (same) return kind.code;
  }
  return -1;
}

int MediaCodeOfMediaByte(uint8_t mediaByte) {
  for (const MediaKind& kind : kMediaKinds)
    if (kind.mediaByte == mediaByte) return kind.code;
  return kMedia2D;
}

uint8_t MediaByteForCode(int mediaCode) { return MediaOfCode(mediaCode).mediaByte; }

int TrackCountOfMediaByte(uint8_t mediaByte) { return TrackCountOfMedia(MediaCodeOfMediaByte(mediaByte)); }

int TrackBytes(int mediaCode, bool mfm) {
  const int bytes = MediaOfCode(mediaCode).mfmTrackBytes;
  return mfm ? bytes : bytes / 2;
}

const char* MediaTypeText(uint8_t mediaByte) {
  for (const MediaKind& kind : kMediaKinds)
    if (kind.mediaByte >> 4 == mediaByte >> 4) return kind.name;
  return "???";
}

}  // namespace rz
