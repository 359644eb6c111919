// The LZ block encoder: hash chains over three-byte prefixes, nearest candidate
// first, one-step lazy evaluation. The client expands what comes out, so every
// choice below shows in the stream and must stay as it is.
#include "link/lz_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "link/lz_stream_writer.h"

namespace rz {

namespace {

constexpr int kMaxInput = 16383;
constexpr int32_t kNone = -8192;  // always outside the window
constexpr int kHashMask = 0x7FFF;
constexpr int kChainMask = LzEncoder::kChainEntries - 1;

inline int HashAt(const uint8_t* data, int p) {
  return ((data[p] << 10) ^ (data[p + 1] << 5) ^ data[p + 2]) & kHashMask;
}

inline int RollHash(int h, uint8_t next) { return ((h << 5) ^ next) & kHashMask; }

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Number of equal bytes at the start of a and b, at most `limit`; both ranges
// lie inside the input for `limit` bytes.
inline int CountEqual(const uint8_t* a, const uint8_t* b, int limit) {
  int i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    while (i + 4 <= limit) {
      const uint32_t x = Load32(a + i) ^ Load32(b + i);
      if (x != 0) return i + std::countr_zero(x) / 8;
      i += 4;
    }
  }
  while (i < limit && a[i] == b[i]) ++i;
  return i;
}

}  // namespace

LzEncoder::LzEncoder()
    : head_(new int32_t[kHeadEntries]),
      chain_(new int32_t[kChainEntries]),
      runStart_(new int16_t[kMaxInput + 1]),
      runEnd_(new int16_t[kMaxInput + 1]) {}

LzEncoder::~LzEncoder() = default;

int LzEncoder::Encode(const uint8_t* data, int n, uint8_t* output, int capacity) {
  // A length the header cannot carry would not fit any block.
  if (n < 0 || n > kMaxInput) throw OutputOverflow{};

  LzStreamWriter out(output, capacity);
  out.Begin(n);

  int32_t* head = head_.get();
  int32_t* chain = chain_.get();
  std::fill(head, head + kHeadEntries, kNone);
  std::fill(chain, chain + kChainEntries, kNone);

  int16_t* runStart = runStart_.get();
  int16_t* runEnd = runEnd_.get();
  for (int i = 0; i < n; ++i) {
    runStart[i] = static_cast<int16_t>(i > 0 && data[i] == data[i - 1] ? runStart[i - 1] : i);
  }
  for (int i = n - 1; i >= 0; --i) {
    runEnd[i] = static_cast<int16_t>(i + 1 < n && data[i] == data[i + 1] ? runEnd[i + 1] : i + 1);
  }

  int p = 1;
  if (n >= 3) {
    int h = HashAt(data, 0);
    chain[0] = head[h];
    head[h] = 0;

    int pendingLength = 2;
    int pendingPos = 0;
    while (p < n - 2) {
      const int cap = std::min(n - p, kMaxLength);
      h = RollHash(h, data[p + 2]);

      int best = 2;
      int bestPos = 0;
      // Inside a run (its first three bytes equal) every true candidate lies in a
      // run of the same byte.
      const int run = runEnd[p] - p;
      const uint8_t runByte = data[p];
      int e = head[h];
      while (p - e <= kMaxDistance) {
        if (run >= 3 && data[e] == runByte && runEnd[e] - e >= 3) {
          // A candidate e whose run of the same byte is k long matches
          // min(k, run) bytes, or, when k == run, run bytes and whatever follows
          // both runs. The quick test and the strictly-longer rule together take
          // a candidate exactly when it matches at least best + 2 bytes, so in a
          // run only the positions that can reach that are looked at; the chain
          // runs through a run's positions one by one, nearest first.
          const int runEndE = runEnd[e];
          const int k = runEndE - e;
          if (k == run) {
            if (p + best + 1 < n && data[e + best + 1] == data[p + best + 1]) {
              const int f = CountEqual(data + e, data + p, cap);
              if (f > best) {
                best = f;
                bestPos = e;
                if (best == cap) break;
              }
            }
          } else {
            const int f = std::min(k, run);
            if (f >= best + 2) {
              best = std::min(f, cap);
              bestPos = e;
              if (best == cap) break;
            }
          }
          int next;
          if (best + 2 <= run) {
            next = std::min(e - 1, runEndE - (best + 2));
          } else {
            next = runEndE - run < e ? runEndE - run : -1;  // only an equally long run can win
          }
          const int start = runStart[e];
          if (next < start) {
            // Leave the run; its first position holds the link to what lies before.
            if (p - start > kMaxDistance) break;
            e = chain[start & kChainMask];
          } else {
            e = next;
          }
          continue;
        }
        // The quick test looks one byte beyond the best so far. When that byte
        // would lie past the input (best + 1 == n - p), the candidate is passed
        // over: nothing beyond the input is ever read.
        const int probe = best + 1;
        if (p + probe < n && data[e + probe] == data[p + probe]) {
          const int f = CountEqual(data + e, data + p, cap);
          if (f > best) {
            best = f;
            bestPos = e;
            if (best == cap) break;
          }
        }
        e = chain[e & kChainMask];
      }
      chain[p & kChainMask] = head[h];
      head[h] = p;

      if (best < pendingLength || pendingLength == cap) {
        out.PutMatch(pendingLength, (p - 1) - pendingPos);
        // The positions the match covers go into the tables; those whose three
        // bytes reach past the input can never be searched from again.
        const int last = std::min(p + pendingLength - 1, n - 3);
        for (int q = p + 1; q <= last; ++q) {
          h = RollHash(h, data[q + 2]);
          chain[q & kChainMask] = head[h];
          head[h] = q;
        }
        p += pendingLength;
        pendingLength = 2;
      } else {
        out.PutLiteral(data[p - 1]);
        pendingLength = best;
        pendingPos = bestPos;
        p += 1;
      }
    }
    if (pendingLength >= 3) {
      out.PutMatch(pendingLength, (p - 1) - pendingPos);
      p += pendingLength;
    }
  }
  for (; p <= n; ++p) out.PutLiteral(data[p - 1]);
  out.PutEnd();
  return out.Size();
}

}  // namespace rz
