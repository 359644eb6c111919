// SPDX-License-Identifier: MIT
// Writes the tokens of an LZ block (method 2): flag bits gathered eight to a flag
// byte that is reserved before its bits are known, data bytes appended as they come.
#pragma once

#include <cstdint>

#include "link/lz_encoder.h"

namespace rz {

class LzStreamWriter {
 public:
  LzStreamWriter(uint8_t* output, int capacity) : out_(output), capacity_(capacity) {}

  // The header n | 0x8000, low byte first, and the first flag byte, reserved
  // without the room test.
  void Begin(int n) {
    const int header = n | 0x8000;
    PutByte(static_cast<uint8_t>(header & 0xFF));
    PutByte(static_cast<uint8_t>(header >> 8));
    flagPos_ = pos_;
    PutByte(0);
    mask_ = 0x80;
  }

  void PutFlag(bool one) {
    if (one) out_[flagPos_] = static_cast<uint8_t>(out_[flagPos_] | mask_);
    mask_ >>= 1;
    if (mask_ == 0) ReserveFlagByte();
  }

  // Every data byte is written right after a flag bit, so the room test of the
  // flag bytes keeps a completed block at least 24 bytes short of the capacity.
  // The check here only guards capacities too small for that rule to protect.
  void PutByte(uint8_t b) {
    if (pos_ >= capacity_) throw OutputOverflow{};
    out_[pos_++] = b;
  }

  void PutLiteral(uint8_t b) {
    PutFlag(true);
    PutByte(b);
  }

  // A match of `length` (3..272) bytes starting `distance` (1..8192) bytes back.
  void PutMatch(int length, int distance) {
    const int code = 65536 - distance;
    const int hi = (code >> 8) & 0xFF;
    PutFlag(false);
    PutByte(static_cast<uint8_t>(code & 0xFF));
    if (length == 3 && distance <= 255) {
      PutFlag(false);
      return;
    }
    PutFlag(true);
    PutDistanceCode(distance, hi);
    PutLengthCode(length);
  }

  // Reads as a short match with lo 0 (distance 256), which no short match has.
  void PutEnd() {
    PutFlag(false);
    PutByte(0x00);
    PutFlag(false);
  }

  int Size() const { return pos_; }

 private:
  void ReserveFlagByte() {
    if (pos_ > capacity_ - 32) throw OutputOverflow{};
    flagPos_ = pos_;
    PutByte(0);
    mask_ = 0x80;
  }

  void PutBit(int hi, int bit) { PutFlag(((hi >> bit) & 1) != 0); }

  void PutDistanceCode(int distance, int hi) {
    if (distance <= 512) {
      PutBit(hi, 0);
      PutFlag(true);
    } else if (distance <= 1024) {
      PutBit(hi, 0);
      PutFlag(false);
      PutFlag(true);
    } else if (distance <= 2048) {
      PutBit(hi, 1);
      PutFlag(false);
      PutFlag(false);
      PutBit(hi, 0);
      PutFlag(true);
    } else if (distance <= 4096) {
      PutBit(hi, 2);
      PutFlag(false);
      PutFlag(false);
      PutBit(hi, 1);
      PutFlag(false);
      PutBit(hi, 0);
      PutFlag(true);
    } else {
      PutBit(hi, 3);
      PutFlag(false);
      PutFlag(false);
      PutBit(hi, 2);
      PutFlag(false);
      PutBit(hi, 1);
      PutFlag(false);
      PutBit(hi, 0);
    }
  }

  void PutLengthCode(int length) {
    if (length <= 6) {
      // 3: 1, 4: 01, 5: 001, 6: 0001
      for (int i = 3; i < length; ++i) PutFlag(false);
      PutFlag(true);
      return;
    }
    for (int i = 0; i < 4; ++i) PutFlag(false);
    if (length <= 8) {
      PutFlag(true);
      PutFlag(length == 8);
    } else if (length <= 16) {
      PutFlag(false);
      PutFlag(false);
      const int v = length - 9;
      PutFlag((v & 4) != 0);
      PutFlag((v & 2) != 0);
      PutFlag((v & 1) != 0);
    } else {
      PutFlag(false);
      PutFlag(true);
      PutByte(static_cast<uint8_t>(length - 17));
    }
  }

  uint8_t* out_;
  int capacity_;
  int pos_ = 0;
  int flagPos_ = 0;
  int mask_ = 0x80;
};

}  // namespace rz
