// SPDX-License-Identifier: MIT
// The LZ block encoder: earlier positions with the same first bytes, nearest
// first, one-step lazy evaluation. The client expands what comes out, so every
// choice below shows in the stream and must stay as it is.
//
// The rule for the search at position p: walk every earlier position e in the
// window whose three bytes hash like those at p, nearest first, starting from a
// best length of 2. A candidate is looked at only when its byte at offset best + 1
// equals p's (and lies inside the input); it then replaces the best when it
// matches more than best bytes, up to the cap. Together these take a candidate
// exactly when its common prefix with p (bounded only by the end of the input) is
// at least best + 2 bytes long. Any candidate that can be taken therefore shares
// p's first best + 2 bytes, and with them any k of them at an offset j with
// j + k <= best + 2: walking the earlier positions whose k bytes at p + j hash
// alike, shifted back by j, visits every such candidate in the same order. So
// when the walk meets many candidates, it moves to the offset and length whose
// positions are the fewest (a varying byte a few places on, the byte that ends a
// run, a longer prefix) and passes over thousands that cannot win; those it does
// look at are judged exactly as the plain walk judges them.
#include "link/lz_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "link/lz_stream_writer.h"

namespace rz {

namespace {

constexpr int kHashEntries = 32768;
constexpr int kHashMask = kHashEntries - 1;
constexpr int kPositions = LzEncoder::kMaxInput + 1;

// Prefix lengths of the position lists; the first is the three bytes of the hash
// above, the others hash their bytes as a polynomial.
constexpr int kLevelLengths[] = {3, 5, 8, 12, 16, 24, 32, 48, 64, 96, 128};
constexpr int kLevels = sizeof kLevelLengths / sizeof kLevelLengths[0];
// The longest list whose prefix fits in `need` bytes, for every need a search meets.
constexpr auto kLevelFor = [] {
  std::array<int8_t, LzEncoder::kMaxLength + 2> table{};
  int l = 0;
  for (int need = 0; need < static_cast<int>(table.size()); ++need) {
    while (l + 1 < kLevels && kLevelLengths[l + 1] <= need) ++l;
    table[need] = static_cast<int8_t>(l);
  }
  return table;
}();
constexpr uint64_t kFactor = 0x9E3779B97F4A7C15ull;

// A list of this many candidates or fewer is walked as it is.
constexpr int kFewCandidates = 16;

inline int HashAt(const uint8_t* data, int p) {
  return ((data[p] << 10) ^ (data[p + 1] << 5) ^ data[p + 2]) & kHashMask;
}

inline int RollHash(int h, uint8_t next) { return ((h << 5) ^ next) & kHashMask; }

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Number of equal bytes at the start of a and b, at most `limit`; both ranges
// lie inside the input for `limit` bytes.
inline int CountEqual(const uint8_t* a, const uint8_t* b, int limit) {
  int i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    while (i + 8 <= limit) {
      const uint64_t x = Load64(a + i) ^ Load64(b + i);
      if (x != 0) return i + std::countr_zero(x) / 8;
      i += 8;
    }
  }
  while (i < limit && a[i] == b[i]) ++i;
  return i;
}

}  // namespace

struct LzEncoder::Tables {
  int16_t last[kHashEntries];
  uint64_t prefix[kPositions + 1];
  // Where the run of equal bytes through each position ends (exclusive).
  int16_t runEnd[kPositions];
  // For each level and position: the nearest earlier position whose first bytes
  // (the level's length) hash alike, -1 for none; and how many positions up to
  // this one hash alike, the measure of how long a walk from it can be.
  int16_t prev[kLevels][kPositions];
  uint16_t seen[kLevels][kPositions];
};

namespace {

struct Found {
  int length;
  int pos;
};

// The search of one block. Lists other than the first are built the first time a
// search wants one, and only once the block's walks have cost more than building it.
class Finder {
 public:
  Finder(LzEncoder::Tables& t, const uint8_t* data, int n) : t_(t), data_(data), n_(n) {
    int16_t* prev = t_.prev[0];
    uint16_t* seen = t_.seen[0];
    std::fill(t_.last, t_.last + kHashEntries, int16_t{-1});
    int h = HashAt(data, 0);
    for (int i = 0; i + 2 < n; ++i) {
      if (i > 0) h = RollHash(h, data[i + 2]);
      Link(prev, seen, i, h);
    }
    built_ = 1;
    t_.runEnd[n - 1] = static_cast<int16_t>(n);
    for (int i = n - 2; i >= 0; --i) {
      t_.runEnd[i] = data[i] == data[i + 1] ? t_.runEnd[i + 1] : static_cast<int16_t>(i + 1);
    }
  }

  // The best match for position p: what the plain walk described above finds.
  Found Search(int p) {
    const int cap = std::min(n_ - p, LzEncoder::kMaxLength);
    Found best{2, 0};
    int need = best.length + 2;  // what a candidate must match to be taken
    if (need > n_ - p) return best;

    // How far the offsets of each level have been looked through for this p.
    int considered[kLevels];
    std::fill(considered, considered + kLevels, -1);
    considered[0] = 1;
    int level = 0;
    int offset = t_.seen[0][p + 1] < t_.seen[0][p] ? 1 : 0;
    int next = t_.prev[0][p + offset];
    for (;;) {
      const int e = next - offset;
      if (next < 0 || e < 0 || p - e > LzEncoder::kMaxDistance) break;
      ++visits_;
      // The quick test looks one byte beyond the best so far. When that byte
      // would lie past the input (best + 1 == n - p), the candidate is passed
      // over: nothing beyond the input is ever read.
      const int probe = best.length + 1;
      if (p + probe < n_ && data_[e + probe] == data_[p + probe]) {
        const int f = Common(e, p, cap);
        if (f > best.length) {
          best = {f, e};
          need = f + 2;
          if (f == cap || need > n_ - p) break;
          const int seenNow = t_.seen[level][p + offset];
          if (seenNow > kFewCandidates) {
            // Longer prefixes bring rarer offsets within reach: look at the
            // last few offsets of the longest list that fits, those that hold the
            // byte where the candidate just taken stopped matching.
            int l = kLevelFor[need];
            if ((built_ >> l & 1) == 0 && visits_ >= n_) Build(l);
            l = std::bit_width(built_ & ((2u << l) - 1)) - 1;
            const uint16_t* seen = t_.seen[l];
            int rarest = -1;
            const int top = need - kLevelLengths[l];
            for (int j = std::max(considered[l] + 1, top - 3); j <= top; ++j) {
              if (rarest < 0 || seen[p + j] < seen[p + rarest]) rarest = j;
            }
            considered[l] = top;
            if (rarest >= 0 && seen[p + rarest] * 2 < seenNow) {
              level = l;
              offset = rarest;
              // Resume below e on the new list.
              const int16_t* prev = t_.prev[level];
              next = prev[p + offset];
              while (next >= 0 && next - offset >= e) next = prev[next];
              continue;
            }
          }
        }
      }
      next = t_.prev[level][next];
    }
    return best;
  }

 private:
  // Number of equal bytes at e and p, at most cap. Two runs of one byte value
  // match as far as the shorter one, or on past both when they end together.
  int Common(int e, int p, int cap) const {
    const int runE = t_.runEnd[e] - e;
    const int runP = t_.runEnd[p] - p;
    if (runP >= 16 && data_[e] == data_[p]) {
      if (runE != runP) return std::min({runE, runP, cap});
      if (runP >= cap) return cap;
      return runP + CountEqual(data_ + e + runP, data_ + p + runP, cap - runP);
    }
    return CountEqual(data_ + e, data_ + p, cap);
  }

  void Link(int16_t* prev, uint16_t* seen, int i, int h) {
    const int before = t_.last[h];
    prev[i] = static_cast<int16_t>(before);
    seen[i] = static_cast<uint16_t>(before < 0 ? 1 : seen[before] + 1);
    t_.last[h] = static_cast<int16_t>(i);
  }

  void Build(int l) {
    const int k = kLevelLengths[l];
    if (!prefixReady_) {
      t_.prefix[0] = 0;
      for (int i = 0; i < n_; ++i) t_.prefix[i + 1] = t_.prefix[i] * kFactor + data_[i] + 1;
      prefixReady_ = true;
    }
    uint64_t power = 1;
    for (int i = 0; i < k; ++i) power *= kFactor;
    std::fill(t_.last, t_.last + kHashEntries, int16_t{-1});
    for (int i = 0; i + k <= n_; ++i) {
      const uint64_t h = (t_.prefix[i + k] - t_.prefix[i] * power) * kFactor;
      Link(t_.prev[l], t_.seen[l], i, static_cast<int>(h >> 49));
    }
    visits_ -= n_;
    built_ |= 1u << l;
  }

  LzEncoder::Tables& t_;
  const uint8_t* data_;
  int n_;
  unsigned built_ = 0;  // one bit for each list that is built
  bool prefixReady_ = false;
  int visits_ = 0;  // candidates walked so far, less the cost of the lists built
};

}  // namespace

LzEncoder::LzEncoder() : tables_(new Tables) {}  // filled by every Encode

LzEncoder::~LzEncoder() = default;

int LzEncoder::Encode(const uint8_t* data, int n, uint8_t* output, int capacity) {
  // A length the header cannot carry would not fit any block.
  if (n < 0 || n > kMaxInput) throw OutputOverflow{};

  LzStreamWriter out(output, capacity);
  out.Begin(n);

  int p = 1;
  if (n >= 3) {
    // Every position is linked to the earlier ones at once; a search at p only
    // ever follows links below p, so this changes nothing.
    Finder finder(*tables_, data, n);
    int pendingLength = 2;
    int pendingPos = 0;
    while (p < n - 2) {
      const int cap = std::min(n - p, kMaxLength);
      const Found found = finder.Search(p);
      if (found.length < pendingLength || pendingLength == cap) {
        out.PutMatch(pendingLength, (p - 1) - pendingPos);
        p += pendingLength;
        pendingLength = 2;
      } else {
        out.PutLiteral(data[p - 1]);
        pendingLength = found.length;
        pendingPos = found.pos;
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
