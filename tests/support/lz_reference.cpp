// SPDX-License-Identifier: MIT
#include "support/lz_reference.h"

#include <algorithm>

#include "link/lz_stream_writer.h"

namespace rz::test {

// Encodes a block with matches held back by one position: the match found for a byte is written
// only after the next position has been searched and offered nothing as long. The array head gives
// the newest position for a hash and chain leads to older ones. In the main loop p is the position
// being searched, while the byte at p - 1 is still unwritten. When the writer reports an overflow,
// the result is empty.
std::vector<uint8_t> ReferenceLzEncode(const std::vector<uint8_t>& data, int capacity) {
  const int n = static_cast<int>(data.size());
  std::vector<uint8_t> out(static_cast<size_t>(capacity));
  // With -8192 as the empty mark, p - e exceeds 8191, so the search ends before the mark is used
  // as an index.
  std::vector<int> head(32768, -8192);
  std::vector<int> chain(8192, -8192);
  auto hashAt = [&](int p) { return ((data[p] * 1024) ^ (data[p + 1] * 32) ^ data[p + 2]) & 0x7FFF; };
  auto insert = [&](int p) {
    const int h = hashAt(p);
    chain[p % 8192] = head[h];
    head[h] = p;
  };
  try {
    LzStreamWriter w(out.data(), capacity);
    w.Begin(n);
    int p = 1;
    if (n >= 3) {
      insert(0);
      int pendingLength = 2;
      int pendingPos = 0;
      while (p < n - 2) {
        const int d = std::min(n - p, 272);
        int best = 2;
        int bestPos = 0;
        for (int e = head[hashAt(p)]; p - e <= 8191; e = chain[e % 8192]) {
          if (p + best + 1 >= n) continue;  // the quick test would look past the input
          if (data[e + best + 1] != data[p + best + 1]) continue;
          int f = 0;
          while (f < d && data[e + f] == data[p + f]) ++f;
          // The chain runs from new to old, so the strict comparison keeps the nearest of equally
          // long matches.
          if (f > best) {
            best = f;
            bestPos = e;
            if (best == d) break;
          }
        }
        insert(p);
        if (best < pendingLength || pendingLength == d) {
          w.PutMatch(pendingLength, (p - 1) - pendingPos);
          // Positions p - 1 and p are already inserted. For length 4 at p = 10 the match covers 9
          // to 12; this adds 11 to 13, and p becomes 14 with byte 13 pending.
          for (int q = p + 1; q <= p + pendingLength - 1 && q + 2 < n; ++q) insert(q);
          p += pendingLength;
          pendingLength = 2;
        } else {
          w.PutLiteral(data[p - 1]);
          pendingLength = best;
          pendingPos = bestPos;
          ++p;
        }
      }
      if (pendingLength >= 3) {
        w.PutMatch(pendingLength, (p - 1) - pendingPos);
        p += pendingLength;
      }
    }
    for (; p <= n; ++p) w.PutLiteral(data[p - 1]);
    w.PutEnd();
    out.resize(static_cast<size_t>(w.Size()));
    return out;
  } catch (const OutputOverflow&) {
    return {};
  }
}

}  // namespace rz::test
