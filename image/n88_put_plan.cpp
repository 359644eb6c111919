// SPDX-License-Identifier: MIT
#include "image/n88_put_plan.h"

#include <algorithm>
#include <string_view>

#include "image/d88.h"
#include "image/n88_basic_tokenize.h"
#include "image/pc88_text.h"

namespace rz {

namespace {

std::string ExtensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  std::string x = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  for (char& c : x)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return x;
}

bool LooksLikeText(const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) {
    if (b < 0x20 && b != '\r' && b != '\n' && b != '\t' && b != kN88AsciiEnd) return false;
  }
  return true;
}

// UTF-8 text as an ASCII file's bytes (the inverse of `get --text`): line ends
// CR LF, the end mark added when stored. A line that has a character without a
// PC-8801 code, or the end mark itself, is refused with its number.
bool AsciiBytes(const std::vector<uint8_t>& utf8, std::vector<uint8_t>& out, std::string& why) {
  out.clear();
  const std::string_view text(reinterpret_cast<const char*>(utf8.data()), utf8.size());
  // A byte order mark (as some editors start UTF-8 with) is no character of the
  // text, as for a listing.
  size_t from = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  for (int line = 1; from < text.size(); ++line) {
    size_t end = text.find_first_of("\r\n", from);
    const bool ended = end != std::string_view::npos;
    if (!ended) end = text.size();
    const Pc88Bytes converted = Utf8ToPc88Text(text.substr(from, end - from), Pc88Charset::Kanji);
    if (!converted.ok) {
      why = "line " + std::to_string(line) + ": " + converted.error;
      return false;
    }
    if (std::find(converted.bytes.begin(), converted.bytes.end(), kN88AsciiEnd) != converted.bytes.end()) {
      why = "line " + std::to_string(line) + " holds the end mark 1Ah, which would end the file there";
      return false;
    }
    out.insert(out.end(), converted.bytes.begin(), converted.bytes.end());
    if (!ended) break;
    out.push_back('\r');
    out.push_back('\n');
    from = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return true;
}

N88PutPlan Refused(std::string why) {
  N88PutPlan plan;
  plan.why = std::move(why);
  return plan;
}

}  // namespace

N88PutPlan PlanN88Put(const std::vector<uint8_t>& bytes, const std::string& asName, N88PutAsk ask,
                      std::optional<uint16_t> load) {
  N88PutPlan plan;
  if (ask == N88PutAsk::Guess && load) ask = N88PutAsk::MachineCode;
  if (ask == N88PutAsk::Guess) {
    plan.guessed = true;
    const std::string ext = ExtensionOf(asName);
    // Machine code's addresses say its length, give or take the rest of a sector (as
    // `get` writes it); a stored program starts with a link above its line number,
    // which as addresses would run backwards. A .BAS name settles it for a program.
    const bool header =
        HasN88MachineCodeHeader(bytes) && !LooksLikeText(bytes) &&
        bytes.size() - kN88MachineCodeHeader - (GetLe16(bytes.data() + 2) - GetLe16(bytes.data())) <= 256;
    if (LooksLikeTokenizedN88(bytes) && (ext == "BAS" || !header)) {
      ask = N88PutAsk::Basic;
    } else if (header) {
      ask = N88PutAsk::MachineCode;
    } else if (LooksLikeText(bytes)) {
      ask = ext == "BAS" ? N88PutAsk::Basic : N88PutAsk::Ascii;
    } else {
      plan.outcome = N88PutPlan::Outcome::Undecided;
      plan.why = "cannot tell the kind of this file";
      return plan;
    }
  }
  std::string why;
  if (ask == N88PutAsk::MachineCode) {
    plan.kind = N88Kind::MachineCode;
    if (load) {
      if (!N88MachineCodeStored(*load, bytes, plan.stored, why)) return Refused(why);
    } else if (HasN88MachineCodeHeader(bytes)) {
      // As `get` wrote it: the addresses first; what follows the code is left out.
      const size_t code = static_cast<size_t>(GetLe16(bytes.data() + 2) - GetLe16(bytes.data())) + 1;
      const size_t length = kN88MachineCodeHeader + code;
      plan.stored.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    } else {
      N88PutPlan refused = Refused("machine code needs a load address (the file carries no load and end addresses)");
      refused.needsLoad = true;
      return refused;
    }
  } else if (ask == N88PutAsk::Basic) {
    plan.kind = N88Kind::Basic;
    if (LooksLikeTokenizedN88(bytes)) {
      plan.stored = bytes;  // a stored program, as `get` writes it
    } else {
      const std::string_view listing(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      const TokenizeResult program = TokenizeN88Listing(listing);
      if (program.error) return Refused("line " + std::to_string(program.error->line) + ": " + program.error->message);
      plan.stored = program.program;
      plan.fromListing = true;
      plan.listingLines = program.lines;
    }
  } else {
    plan.kind = N88Kind::Ascii;
    std::vector<uint8_t> text;
    if (!AsciiBytes(bytes, text, why)) return Refused(why);
    plan.stored = N88AsciiStored(text);
  }
  plan.outcome = N88PutPlan::Outcome::Planned;
  return plan;
}

bool ParseN88Address(std::string text, uint16_t& out) {
  int base = 10;
  if (text.size() > 2 && (text[0] == '&') && (text[1] == 'H' || text[1] == 'h')) {
    text = text.substr(2);
    base = 16;
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text = text.substr(2);
    base = 16;
  } else if (text.size() > 1 && (text.back() == 'H' || text.back() == 'h')) {
    text.pop_back();
    base = 16;
  }
  if (text.empty() || text.size() > 6) return false;
  unsigned long v = 0;
  for (char c : text) {
    const int d = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  if (v > 0xFFFF) return false;
  out = static_cast<uint16_t>(v);
  return true;
}

bool N88NameFromUtf8(const std::string& utf8, N88Name& out, std::string& why) {
  const Pc88Bytes converted = Utf8ToPc88Text(utf8, Pc88Charset::Kanji);
  if (!converted.ok) {
    why = converted.error;
    return false;
  }
  return ParseN88Name(std::string(converted.bytes.begin(), converted.bytes.end()), out, why);
}

}  // namespace rz
