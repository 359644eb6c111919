// SPDX-License-Identifier: MIT
// Treats arbitrary bytes as a listing to tokenise: a refusal names a line of the
// input and produces nothing; a program reads as a stored program, lists without
// damage, and tokenising its listing gives the same program again. The same bytes
// taken as PC-8801 text come back from their UTF-8.
//
// Input: byte 0 bit 0 chooses the graphics character set; the rest is the text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "image/n88_basic_text.h"
#include "image/n88_basic_tokenize.h"
#include "image/pc88_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 64 * 1024) return 0;
  const rz::Pc88Charset charset = (data[0] & 1) ? rz::Pc88Charset::Graphics : rz::Pc88Charset::Kanji;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string utf8;
  rz::AppendPc88Text(utf8, data + 1, size - 1, charset);
  const rz::Pc88Bytes back = rz::Utf8ToPc88Text(utf8, charset);
  if (!back.ok || back.bytes != std::vector<uint8_t>(data + 1, data + size)) std::abort();

  const rz::TokenizeResult r = rz::TokenizeN88Listing(text, charset);
  if (r.error) {
    size_t lines = 1;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    if (!r.program.empty() || r.error->message.empty() || r.error->line < 1 || r.error->line > lines) std::abort();
    return 0;
  }
  if (!rz::LooksLikeTokenizedN88(r.program)) std::abort();
  const rz::N88ProgramText listing = rz::N88BasicToText(r.program, false, charset);
  if (!listing.damage.empty() || listing.lines != r.lines) std::abort();
  const rz::TokenizeResult again = rz::TokenizeN88Listing(listing.text, charset);
  if (again.error || again.program != r.program) std::abort();
  return 0;
}
