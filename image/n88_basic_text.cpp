// SPDX-License-Identifier: MIT
// Tokenised N88-BASIC as text. A program is a chain of lines: a 2-byte link (the
// next line's address when it was in memory), a 2-byte line number, the line's
// bytes and 0x00; a zero link ends it. Bytes 0x81-0xFE are keywords, 0xFF leads a
// second keyword table, a few control bytes lead numeric constants, the rest is
// text. REM, ' and DATA keep the rest of their text as typed, and so do quotes.
//
// The keyword table follows the Microsoft BASIC order it comes from. Its codes for
// FOR, NEXT, GOTO, IF, GOSUB, PRINT, TO, STEP, = and SQR are those of published
// N88-BASIC dumps; the statements 0xB2-0xDB and the functions from 0xFF 0xA0 on are
// the least certain part, and codes without a known keyword are shown as \xNN.
// The second table's 0xD0-0xE4 (DSKF ... CMD) are the PC-8801's own statements and
// functions, kept apart from the Microsoft ones.
#include "image/n88_basic_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "image/n88_basic_tokens.h"

namespace rz {

namespace {

constexpr const char* kKeywords[128] = {
    /* 80 */ nullptr, "END", "FOR", "NEXT", "DATA", "INPUT", "DIM", "READ",
    /* 88 */ "LET", "GOTO", "RUN", "IF", "RESTORE", "GOSUB", "RETURN", "REM",
    /* 90 */ "STOP", "PRINT", "CLEAR", "LIST", "NEW", "ON", "WAIT", "DEF",
    /* 98 */ "POKE", "CONT", "OUT", "LPRINT", "LLIST", "CONSOLE", "WIDTH", "ELSE",
    /* A0 */ "TRON", "TROFF", "SWAP", "ERASE", "EDIT", "ERROR", "RESUME", "DELETE",
    /* A8 */ "AUTO", "RENUM", "DEFSTR", "DEFINT", "DEFSNG", "DEFDBL", "LINE", "WHILE",
    /* B0 */ "WEND", "CALL", nullptr, nullptr, nullptr, "WRITE", "COMMON", "CHAIN",
    /* B8 */ "OPTION", "RANDOMIZE", "DSKO$", "OPEN", "FIELD", "GET", "PUT", "SET",
    /* C0 */ "CLOSE", "LOAD", "MERGE", "FILES", "NAME", "KILL", "LSET", "RSET",
    /* C8 */ "SAVE", "LFILES", "MON", "COLOR", "CIRCLE", "COPY", "CLS", "PSET",
    /* D0 */ "PRESET", "PAINT", "TERM", "SCREEN", "BLOAD", "BSAVE", "LOCATE", "BEEP",
    /* D8 */ "ROLL", "HELP", nullptr, "KANJI", "TO", "THEN", "TAB(", "STEP",
    /* E0 */ "USR", "FN", "SPC(", "NOT", "ERL", "ERR", "STRING$", "USING",
    /* E8 */ "INSTR", "'", "VARPTR", "ATTR$", "DSKI$", "SRQ", "OFF", "INKEY$",
    /* F0 */ ">", "=", "<", "+", "-", "*", "/", "^",
    /* F8 */ "AND", "OR", "XOR", "EQV", "IMP", "MOD", "\\", nullptr,
};

constexpr const char* kExtendedKeywords[] = {
    /* 80 */ nullptr, "LEFT$", "RIGHT$", "MID$", "SGN", "INT", "ABS", "SQR",
    /* 88 */ "RND", "SIN", "LOG", "EXP", "COS", "TAN", "ATN", "FRE",
    /* 90 */ "INP", "POS", "LEN", "STR$", "VAL", "ASC", "CHR$", "PEEK",
    /* 98 */ "SPACE$", "OCT$", "HEX$", "LPOS", "CINT", "CSNG", "CDBL", "FIX",
    /* A0 */ "CVI", "CVS", "CVD", "EOF", "LOC", "LOF", "FPOS", "MKI$",
    /* A8 */ "MKS$", "MKD$", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    /* B0 */ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    /* B8 */ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    /* C0 */ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    /* C8 */ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    /* D0 */ "DSKF", "VIEW", "WINDOW", "POINT", "CSRLIN", "MAP", "SEARCH", "MOTOR",
    /* D8 */ "PEN", "DATE$", "COM", "KEY", "TIME$", "WBYTE", "RBYTE", "POLL",
    /* E0 */ "ISET", "IEEE", "IRESET", "STATUS", "CMD",
};
constexpr int kExtendedCount = sizeof kExtendedKeywords / sizeof kExtendedKeywords[0];

constexpr uint8_t kTokOctal = n88::kOctal;
constexpr uint8_t kTokHex = n88::kHex;
constexpr uint8_t kTokLinePointer = n88::kLinePointer;
constexpr uint8_t kTokLineNumber = n88::kLineNumber;
constexpr uint8_t kTokByte = n88::kByte;
constexpr uint8_t kTokDigit0 = n88::kDigit0;
constexpr uint8_t kTokTen = n88::kTen;
constexpr uint8_t kTokInt = n88::kInt;
constexpr uint8_t kTokSingle = n88::kSingle;
constexpr uint8_t kTokDouble = n88::kDouble;
constexpr uint8_t kTokRem = n88::kRem;
constexpr uint8_t kTokData = n88::kData;
constexpr uint8_t kTokElse = n88::kElse;
constexpr uint8_t kTokQuote = n88::kQuote;
constexpr uint8_t kTokExtended = n88::kExtended;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void AppendEscaped(std::string& out, uint8_t b) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02X", b);
  out += text;
}

// A Microsoft binary format number: `size` bytes, the exponent last, the sign in
// the top bit of the byte before it, which otherwise stands for the hidden 1.
long double MbfValue(const uint8_t* bytes, int size) {
  const uint8_t exponent = bytes[size - 1];
  if (exponent == 0) return 0.0L;
  long double mantissa = static_cast<long double>(bytes[size - 2] | 0x80);
  for (int i = size - 3; i >= 0; --i) mantissa = mantissa * 256.0L + bytes[i];
  const int mantissaBits = 8 * (size - 1);
  const long double value = std::ldexp(mantissa, exponent - 128 - mantissaBits);
  return (bytes[size - 2] & 0x80) ? -value : value;
}

// LIST's form of a number with `digits` significant digits: fixed point from 0.01
// up to 10^digits, without a leading zero, otherwise mantissa and two-digit
// exponent with `exponentLetter`.
std::string NumberText(long double value, int digits, char exponentLetter) {
  if (value == 0.0L) return "0";
  std::string out;
  if (value < 0) {
    out = "-";
    value = -value;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*Le", digits - 1, value);
  // text: d.ddddde±xx
  std::string mantissa;
  const char* p = text;
  for (; *p != 'e' && *p != '\0'; ++p) {
    if (*p != '.') mantissa += *p;
  }
  const int exponent = (*p == 'e') ? std::atoi(p + 1) : 0;
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  const int count = static_cast<int>(mantissa.size());

  if (exponent >= -2 && exponent < digits) {
    if (exponent < 0) {
      out += "." + std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
    } else if (count <= exponent + 1) {
      out += mantissa + std::string(static_cast<size_t>(exponent + 1 - count), '0');
    } else {
      out += mantissa.substr(0, static_cast<size_t>(exponent + 1)) + "." +
             mantissa.substr(static_cast<size_t>(exponent + 1));
    }
    return out;
  }
  out += mantissa.substr(0, 1);
  if (count > 1) out += "." + mantissa.substr(1);
  std::snprintf(text, sizeof text, "%c%c%02d", exponentLetter, exponent < 0 ? '-' : '+', std::abs(exponent));
  return out + text;
}

struct LineStart {
  size_t offset = 0;
  uint16_t link = 0;
  uint16_t number = 0;
};

class Lister {
 public:
  Lister(const std::vector<uint8_t>& program, Pc88Charset charset) : p_(program), charset_(charset) {}

  N88ProgramText Run() {
    Scan(false);  // first the line table, for the in-memory line pointers
    MapAddresses();
    result_ = N88ProgramText{};
    Scan(true);
    return result_;
  }

 private:
  // Walks the lines; with `emit` also writes their text.
  void Scan(bool emit) {
    emit_ = emit;
    size_t pos = 0;
    const size_t n = p_.size();
    for (;;) {
      if (pos + 2 > n) {
        Damage("the program ends without its end mark");
        return;
      }
      const uint16_t link = Le16(&p_[pos]);
      if (link == 0) return;
      if (pos + 4 > n) {
        Damage("the program ends inside the head of a line");
        return;
      }
      const uint16_t number = Le16(&p_[pos + 2]);
      if (!emit) starts_.push_back({pos, link, number});
      line_ = number;
      if (emit_) {
        result_.text += std::to_string(number) + " ";
        ++result_.lines;
      }
      pos += 4;
      const bool whole = Line(pos);
      if (emit_) result_.text += "\n";
      if (!whole) return;
    }
  }

  void Damage(const std::string& what) {
    if (emit_) result_.damage.push_back(what);
  }

  void Emit(const std::string& s) {
    if (emit_) result_.text += s;
  }

  void EmitText(size_t from, size_t to) {
    if (emit_ && to > from) AppendPc88Text(result_.text, p_.data() + from, to - from, charset_);
  }

  bool Need(size_t pos, size_t count) {
    if (pos + count <= p_.size()) return true;
    Damage("line " + std::to_string(line_) + " runs past the end of the program");
    return false;
  }

  // One line's bytes from `pos` to its 0x00, which `pos` is left after. False when
  // the program ends first.
  bool Line(size_t& pos) {
    enum class Mode { Code, Quote, Data, Rest } mode = Mode::Code;
    const size_t n = p_.size();
    for (;;) {
      if (pos >= n) {
        Damage("line " + std::to_string(line_) + " runs past the end of the program");
        return false;
      }
      const uint8_t b = p_[pos];
      if (b == 0) {
        ++pos;
        return true;
      }
      if (mode != Mode::Code) {
        // Text as typed up to the end of the line, the closing quote or, in DATA,
        // a colon outside quotes.
        size_t end = pos;
        bool quoteInData = false;
        while (end < n && p_[end] != 0) {
          const uint8_t c = p_[end];
          if (mode == Mode::Quote && c == '"') break;
          if (mode == Mode::Data && c == '"') quoteInData = !quoteInData;
          if (mode == Mode::Data && c == ':' && !quoteInData) break;
          ++end;
        }
        EmitText(pos, end);
        if (end < n && p_[end] == '"' && mode == Mode::Quote) {
          Emit("\"");
          ++end;
        }
        if (mode != Mode::Rest) mode = Mode::Code;
        pos = end;
        continue;
      }
      if (b == '"') {
        Emit("\"");
        ++pos;
        mode = Mode::Quote;
        continue;
      }
      if (b == ':' && pos + 1 < n && p_[pos + 1] == kTokElse) {
        ++pos;  // ELSE is stored with a colon that LIST does not show
        continue;
      }
      if (b == ':' && pos + 2 < n && p_[pos + 1] == kTokRem && p_[pos + 2] == kTokQuote) {
        Emit("'");  // so is ', as ":REM'"
        pos += 3;
        mode = Mode::Rest;
        continue;
      }
      if (b >= 0x20 && b <= 0x7E) {
        size_t end = pos;
        while (end < n && p_[end] >= 0x20 && p_[end] <= 0x7E && p_[end] != '"' && p_[end] != ':') ++end;
        if (end == pos) end = pos + 1;  // a colon
        EmitText(pos, end);
        pos = end;
        continue;
      }
      if (b >= kTokDigit0 && b <= kTokTen) {
        Emit(std::to_string(b - kTokDigit0));
        ++pos;
        continue;
      }
      switch (b) {
        case kTokByte:
          if (!Need(pos, 2)) return false;
          Emit(std::to_string(p_[pos + 1]));
          pos += 2;
          continue;
        case kTokInt:
          if (!Need(pos, 3)) return false;
          Emit(std::to_string(static_cast<int16_t>(Le16(&p_[pos + 1]))));
          pos += 3;
          continue;
        case kTokLineNumber:
          if (!Need(pos, 3)) return false;
          Emit(std::to_string(Le16(&p_[pos + 1])));
          pos += 3;
          continue;
        case kTokLinePointer:
          if (!Need(pos, 3)) return false;
          LinePointer(Le16(&p_[pos + 1]));
          pos += 3;
          continue;
        case kTokHex:
        case kTokOctal: {
          if (!Need(pos, 3)) return false;
          char text[16];
          std::snprintf(text, sizeof text, b == kTokHex ? "&H%X" : "&O%o", Le16(&p_[pos + 1]));
          Emit(text);
          pos += 3;
          continue;
        }
        case kTokSingle:
          if (!Need(pos, 5)) return false;
          Emit(N88SingleText(&p_[pos + 1]));
          pos += 5;
          continue;
        case kTokDouble:
          if (!Need(pos, 9)) return false;
          Emit(N88DoubleText(&p_[pos + 1]));
          pos += 9;
          continue;
        case kTokExtended: {
          if (!Need(pos, 2)) return false;
          const char* word = N88ExtendedKeyword(p_[pos + 1]);
          if (word) {
            Emit(word);
          } else if (emit_) {
            AppendEscaped(result_.text, b);
            AppendEscaped(result_.text, p_[pos + 1]);
          }
          pos += 2;
          continue;
        }
        default:
          break;
      }
      const char* word = b >= 0x80 ? N88Keyword(b) : nullptr;
      if (word) {
        Emit(word);
        if (b == kTokRem || b == kTokQuote) mode = Mode::Rest;
        if (b == kTokData) mode = Mode::Data;
      } else if (emit_) {
        AppendEscaped(result_.text, b);
      }
      ++pos;
    }
  }

  // A line number that BASIC had turned into the address of its line; the links
  // tell where each line was.
  void LinePointer(uint16_t address) {
    auto it = byAddress_.find(address);
    if (it == byAddress_.end()) it = byAddress_.find(static_cast<uint16_t>(address + 1));
    if (it != byAddress_.end()) {
      Emit(std::to_string(it->second));
      return;
    }
    Damage("line " + std::to_string(line_) + " refers to the address &H" + HexText(address) +
           ", where no line starts");
    if (emit_) {
      AppendEscaped(result_.text, kTokLinePointer);
      AppendEscaped(result_.text, static_cast<uint8_t>(address & 0xFF));
      AppendEscaped(result_.text, static_cast<uint8_t>(address >> 8));
    }
  }

  static std::string HexText(uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v);
    return text;
  }

  // Line i+1 was at line i's link; the first line sat its own length before its link.
  void MapAddresses() {
    if (starts_.size() < 2) return;
    const size_t firstLength = starts_[1].offset - starts_[0].offset;
    uint16_t address = static_cast<uint16_t>(starts_[0].link - firstLength);
    for (const LineStart& s : starts_) {
      byAddress_.emplace(address, s.number);
      address = s.link;
    }
  }

  const std::vector<uint8_t>& p_;
  Pc88Charset charset_;
  N88ProgramText result_;
  std::vector<LineStart> starts_;
  std::map<uint16_t, uint16_t> byAddress_;
  bool emit_ = false;
  uint16_t line_ = 0;
};

}  // namespace

const char* N88Keyword(uint8_t token) { return token >= 0x80 ? kKeywords[token - 0x80] : nullptr; }

const char* N88ExtendedKeyword(uint8_t code) {
  if (code < 0x80 || code - 0x80 >= kExtendedCount) return nullptr;
  return kExtendedKeywords[code - 0x80];
}

std::string N88SingleText(const uint8_t* bytes) {
  std::string text = NumberText(MbfValue(bytes, 4), 7, 'E');
  // Without a point or an exponent the constant would read back as an integer.
  if (text.find_first_of(".E") == std::string::npos) text += "!";
  return text;
}

std::string N88DoubleText(const uint8_t* bytes) {
  std::string text = NumberText(MbfValue(bytes, 8), 16, 'D');
  if (text.find('D') == std::string::npos) text += "#";
  return text;
}

N88ProgramText N88BasicToText(const std::vector<uint8_t>& program, bool encrypted, Pc88Charset charset) {
  if (encrypted) {
    N88ProgramText refused;
    refused.refused = true;
    refused.error = "the program is saved encrypted (protected) and cannot be listed";
    return refused;
  }
  return Lister(program, charset).Run();
}

}  // namespace rz
