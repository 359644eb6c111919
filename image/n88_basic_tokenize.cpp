// SPDX-License-Identifier: MIT
// A listing back to tokenised N88-BASIC, as the interpreter crunches a typed line:
// outside quotes, REM, ' and DATA a keyword is the longest one that starts at a
// letter, a name that starts with no keyword is copied whole (upper case), numbers
// become the shortest constant of their type, and after GOTO, GOSUB, THEN, ELSE and
// the other statements that take line numbers a number is a line reference.
// ELSE and ' are stored with a colon before them, ' as ":REM'".
//
// The text is what the listing prints, so a byte without a character (\xNN) is
// taken only where the listing would print one: never for a byte that the listing
// reads as the head of a constant, and never for a character outside quotes.
#include "image/n88_basic_tokenize.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "image/n88_basic_text.h"
#include "image/n88_basic_tokens.h"

namespace rz {

namespace {

constexpr size_t kMaxLineBytes = 255;  // the longest line body the interpreter keeps

struct Keyword {
  std::string text;
  uint8_t code[2] = {0, 0};
  int size = 1;
};

// Both tables' words that start with a letter, longest first.
std::vector<Keyword> LetterKeywords() {
  std::vector<Keyword> words;
  for (int b = 0x80; b <= 0xFE; ++b) {
    const char* w = N88Keyword(static_cast<uint8_t>(b));
    if (w && w[0] >= 'A' && w[0] <= 'Z') words.push_back({w, {static_cast<uint8_t>(b), 0}, 1});
  }
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char* w = N88ExtendedKeyword(static_cast<uint8_t>(b));
    if (w && w[0] >= 'A' && w[0] <= 'Z') words.push_back({w, {n88::kExtended, static_cast<uint8_t>(b)}, 2});
  }
  std::stable_sort(words.begin(), words.end(),
                   [](const Keyword& a, const Keyword& b) { return a.text.size() > b.text.size(); });
  return words;
}

// The one-character keywords: operators.
int OperatorToken(char c) {
  for (int b = 0xF0; b <= 0xFE; ++b) {
    const char* w = N88Keyword(static_cast<uint8_t>(b));
    if (w && w[0] == c && w[1] == '\0') return b;
  }
  return -1;
}

// Statements after which numbers are line numbers.
bool TakesLineNumbers(uint8_t token) {
  switch (token) {
    case 0x89:  // GOTO
    case 0x8D:  // GOSUB
    case 0xDD:  // THEN
    case n88::kElse:
    case 0x8C:  // RESTORE
    case 0x8A:  // RUN
    case 0x93:  // LIST
    case 0x9C:  // LLIST
    case 0xA7:  // DELETE
    case 0xA9:  // RENUM
    case 0xA6:  // RESUME
    case 0xA4:  // EDIT
    case 0xA8:  // AUTO
    case 0x8E:  // RETURN
    case 0xE4:  // ERL
      return true;
    default:
      return false;
  }
}
constexpr uint8_t kTokErl = 0xE4;
constexpr uint8_t kTokPrint = 0x91;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A byte the listing prints as \xNN outside quotes: control bytes that lead no
// constant, and codes without a keyword.
bool ListedAsEscapeInCode(uint8_t b) {
  if (b >= 0x01 && b <= 0x0A) return true;
  if (b == 0x10 || b == 0x1E || b == 0x7F) return true;
  return b >= 0x80 && b != n88::kExtended && N88Keyword(b) == nullptr;
}

void PushLe16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// A Microsoft binary format number of `size` bytes (4 or 8); false on overflow.
bool AppendMbf(std::vector<uint8_t>& out, long double value, int size) {
  if (!std::isfinite(value)) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(size), 0);
  if (value > 0) {
    int exponent = 0;
    const long double m = std::frexp(value, &exponent);  // m in [0.5, 1)
    const int bits = 8 * (size - 1);
    auto mantissa = static_cast<unsigned long long>(std::llround(std::ldexp(m, bits)));
    if (mantissa >> bits) {
      mantissa >>= 1;
      ++exponent;
    }
    if (exponent + 128 > 255) return false;
    if (exponent + 128 >= 1) {
      for (int i = 0; i < size - 1; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(mantissa >> (8 * i));
      bytes[static_cast<size_t>(size - 2)] &= 0x7F;  // the hidden 1 is the sign's place
      bytes[static_cast<size_t>(size - 1)] = static_cast<uint8_t>(exponent + 128);
    }
  }
  out.insert(out.end(), bytes.begin(), bytes.end());
  return true;
}

struct Number {
  size_t length = 0;           // text taken
  std::vector<uint8_t> bytes;  // the constant as stored
  std::string error;
};

// The numeric constant at `pos` (a digit, or a point before a digit).
Number ReadNumber(std::string_view s, size_t pos) {
  Number n;
  size_t p = pos;
  std::string digits;  // significant digits
  int pointShift = 0;  // digits after the point
  bool point = false;
  auto take = [&](char c) {
    if (digits.empty() && c == '0') return;
    digits += c;
  };
  while (p < s.size() && IsDigit(s[p])) take(s[p++]);
  if (p < s.size() && s[p] == '.') {
    point = true;
    ++p;
    while (p < s.size() && IsDigit(s[p])) {
      if (!digits.empty() || s[p] != '0') digits += s[p];
      ++pointShift;
      ++p;
    }
  }
  // A leading zero dropped after the point still moves the point.
  char exponentLetter = 0;
  long exponent = 0;
  if (p < s.size() && (Upper(s[p]) == 'E' || Upper(s[p]) == 'D')) {
    const size_t q = p + 1;
    const char next = q < s.size() ? s[q] : ' ';
    const bool signedDigits =
        (next == '+' || next == '-') && q + 1 < s.size() && IsDigit(s[q + 1]);
    // "2ELSE" is 2 and ELSE: a letter after E or D is not an exponent.
    if (IsDigit(next) || signedDigits || (!IsLetter(next) && next != '+' && next != '-' && next != '.')) {
      exponentLetter = Upper(s[p]);
      p = q;
      bool negative = false;
      if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
      while (p < s.size() && IsDigit(s[p])) {
        if (exponent < 1000) exponent = exponent * 10 + (s[p] - '0');
        ++p;
      }
      if (negative) exponent = -exponent;
    }
  }
  char mark = 0;
  if (p < s.size() && (s[p] == '!' || s[p] == '#')) mark = s[p++];
  n.length = p - pos;

  // The value: at most 19 significant digits, the rest only scale it.
  const size_t kept = std::min<size_t>(digits.size(), 19);
  unsigned long long whole = 0;
  for (size_t i = 0; i < kept; ++i) whole = whole * 10 + static_cast<unsigned>(digits[i] - '0');
  // digits[] lost leading zeros, so count the point from the digits' end.
  const long scale = exponent - pointShift + static_cast<long>(digits.size() - kept);
  long double value = static_cast<long double>(whole);
  if (whole != 0) {
    if (scale >= 0 && scale <= 27) {
      value *= std::pow(10.0L, static_cast<long double>(scale));
    } else if (scale < 0 && scale >= -27) {
      value /= std::pow(10.0L, static_cast<long double>(-scale));
    } else {
      value *= std::pow(10.0L, static_cast<long double>(scale));
    }
  }

  const bool integerForm = !point && exponentLetter == 0 && mark == 0;
  if (integerForm && value <= 32767) {
    const auto v = static_cast<unsigned>(whole);
    if (v <= 9) {
      n.bytes = {static_cast<uint8_t>(n88::kDigit0 + v)};
    } else if (v <= 255) {
      n.bytes = {n88::kByte, static_cast<uint8_t>(v)};
    } else {
      n.bytes = {n88::kInt};
      PushLe16(n.bytes, v);
    }
    return n;
  }
  const bool isDouble = mark == '#' || exponentLetter == 'D' || (mark != '!' && digits.size() > 7);
  n.bytes = {isDouble ? n88::kDouble : n88::kSingle};
  if (!AppendMbf(n.bytes, value, isDouble ? 8 : 4)) {
    n.bytes.clear();
    n.error = "overflow: the number " + std::string(s.substr(pos, n.length)) + " is too large";
  }
  return n;
}

// The listing's text of a constant `bytes` (as ReadNumber made it).
std::string ConstantText(const std::vector<uint8_t>& b) {
  const uint8_t t = b[0];
  if (t >= n88::kDigit0 && t <= n88::kDigit9) return std::to_string(t - n88::kDigit0);
  if (t == n88::kByte) return std::to_string(b[1]);
  if (t == n88::kInt) return std::to_string(b[1] | (b[2] << 8));
  if (t == n88::kSingle) return N88SingleText(&b[1]);
  return N88DoubleText(&b[1]);
}

class LineCruncher {
 public:
  LineCruncher(std::string_view body, const std::vector<Keyword>& words, Pc88Charset charset)
      : s_(body), words_(words), charset_(charset) {}

  // The line's bytes, or an error.
  bool Run(std::vector<uint8_t>& out, std::string& error) {
    out_.clear();
    while (pos_ < s_.size() && error_.empty()) Step();
    if (error_.empty() && out_.size() > kMaxLineBytes) {
      error_ = "the line is " + std::to_string(out_.size()) + " bytes tokenised; a line holds at most " +
               std::to_string(kMaxLineBytes);
    }
    if (!error_.empty()) {
      error = error_;
      return false;
    }
    out = out_;
    return true;
  }

 private:
  void Step() {
    const char c = s_[pos_];
    if (c == '"') {
      out_.push_back('"');
      ++pos_;
      Raw([](uint8_t b, bool) { return b == '"'; });
      return;
    }
    if (c == '\'') {
      out_.insert(out_.end(), {':', n88::kRem, n88::kQuote});
      ++pos_;
      Raw([](uint8_t, bool) { return false; });
      return;
    }
    if (IsLetter(c)) {
      Word();
      return;
    }
    if (IsDigit(c) || (c == '.' && pos_ + 1 < s_.size() && IsDigit(s_[pos_ + 1]))) {
      NumberHere();
      return;
    }
    if (c == '&') {
      Radix();
      return;
    }
    if (c == '?') {  // PRINT's short form
      const char before = pos_ > 0 ? s_[pos_ - 1] : ' ';
      if (IsLetter(before) || IsDigit(before) || before == '.') {
        // "A?" would list as APRINT, one name.
        error_ = "? at column " + std::to_string(pos_ + 1) + " would list as part of the name before it; put a space "
                 "before it";
        return;
      }
      out_.push_back(kTokPrint);
      ++pos_;
      Reset();
      return;
    }
    if (c == ' ' || c == ',') {
      out_.push_back(static_cast<uint8_t>(c));
      ++pos_;
      return;
    }
    if (c == '\\' && pos_ + 1 < s_.size() && s_[pos_ + 1] == 'x') {
      Escaped();
      return;
    }
    const int op = OperatorToken(c);
    if (op >= 0) {
      out_.push_back(static_cast<uint8_t>(op));
      ++pos_;
      const bool relation = c == '<' || c == '=' || c == '>';
      // "LIST 10-20", "IF ERL=100": the line numbers go on.
      if (!(c == '-' && lineNumbers_) && !(relation && afterErl_)) Reset();
      return;
    }
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x80) {
      error_ = "a character outside quotes, REM and DATA at column " + std::to_string(pos_ + 1) +
               " (write it as \\xNN if it is a byte of the program)";
      return;
    }
    if (b < 0x20 && !ListedAsEscapeInCode(b)) {
      BadByte(b);
      return;
    }
    out_.push_back(b);
    ++pos_;
    Reset();
  }

  void Reset() {
    lineNumbers_ = false;
    afterErl_ = false;
  }

  void BadByte(uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", b);
    error_ = std::string("the byte ") + text + " at column " + std::to_string(pos_ + 1) +
             (b == 0 ? " would end the line" : " cannot stand outside quotes: it would read as a constant");
  }

  // A \xNN outside quotes: only the bytes the listing itself writes so.
  void Escaped() {
    std::vector<uint8_t> one;
    const size_t used = AppendPc88Char(one, s_, pos_, charset_);
    if (used != 4) {  // not \xNN after all: the backslash is the operator
      out_.push_back(static_cast<uint8_t>(OperatorToken('\\')));
      ++pos_;
      Reset();
      return;
    }
    const uint8_t b = one[0];
    if (b == n88::kExtended) {
      std::vector<uint8_t> code;
      const size_t next = pos_ + 4;
      if (next >= s_.size() || s_[next] != '\\' || AppendPc88Char(code, s_, next, charset_) != 4 || code[0] == 0 ||
          N88ExtendedKeyword(code[0]) != nullptr) {
        error_ = "\\xFF at column " + std::to_string(pos_ + 1) +
                 " must be followed by the \\xNN of a code without a keyword";
        return;
      }
      out_.push_back(b);
      out_.push_back(code[0]);
      pos_ = next + 4;
      Reset();
      return;
    }
    if (!ListedAsEscapeInCode(b)) {
      if (b == 0 || b < 0x20) {
        BadByte(b);
      } else {
        char text[8];
        std::snprintf(text, sizeof text, "\\x%02X", b);
        error_ = std::string(text) + " at column " + std::to_string(pos_ + 1) +
                 " stands for a character or a keyword; write that instead";
      }
      return;
    }
    out_.push_back(b);
    pos_ += 4;
    Reset();
  }

  // Text as typed up to the byte `stop` accepts (copied too) or to the end of the
  // line. The test is on the bytes, so that \x22 is a quote as the listing reads it.
  template <typename Stop>
  void Raw(Stop stop) {
    bool quoted = false;
    while (pos_ < s_.size()) {
      std::string why;
      const size_t before = out_.size();
      const size_t used = AppendPc88Char(out_, s_, pos_, charset_, &why);
      if (used == 0) {
        error_ = why + " at column " + std::to_string(pos_ + 1);
        return;
      }
      pos_ += used;
      if (std::find(out_.begin() + static_cast<std::ptrdiff_t>(before), out_.end(), uint8_t{0}) != out_.end()) {
        pos_ -= used;
        BadByte(0);
        return;
      }
      if (out_.size() == before + 1) {
        const uint8_t b = out_.back();
        if (stop(b, quoted)) return;
        if (b == '"') quoted = !quoted;
      }
    }
  }

  void Word() {
    for (const Keyword& k : words_) {
      if (k.text.size() > s_.size() - pos_) continue;
      bool same = true;
      for (size_t i = 0; i < k.text.size() && same; ++i) same = Upper(s_[pos_ + i]) == k.text[i];
      if (!same) continue;
      pos_ += k.text.size();
      if (k.size == 2) {
        out_.insert(out_.end(), {k.code[0], k.code[1]});
        Reset();
        return;
      }
      const uint8_t t = k.code[0];
      if (t == n88::kElse) out_.push_back(':');
      out_.push_back(t);
      Reset();
      if (t == n88::kRem) {
        Raw([](uint8_t, bool) { return false; });
      } else if (t == n88::kData) {
        Raw([](uint8_t b, bool quoted) { return b == ':' && !quoted; });
      } else if (TakesLineNumbers(t)) {
        lineNumbers_ = true;
        afterErl_ = t == kTokErl;
      }
      return;
    }
    // A name: letters, digits and points, in upper case.
    while (pos_ < s_.size() && (IsLetter(s_[pos_]) || IsDigit(s_[pos_]) || s_[pos_] == '.')) {
      out_.push_back(static_cast<uint8_t>(Upper(s_[pos_])));
      ++pos_;
    }
    Reset();
  }

  void NumberHere() {
    if (lineNumbers_ && IsDigit(s_[pos_])) {
      size_t p = pos_;
      unsigned long value = 0;
      while (p < s_.size() && IsDigit(s_[p])) {
        if (value <= 65535) value = value * 10 + static_cast<unsigned>(s_[p] - '0');
        ++p;
      }
      const char next = p < s_.size() ? Upper(s_[p]) : ' ';
      if (value <= 65535 && next != '.' && next != 'E' && next != 'D' && next != '!' && next != '#') {
        out_.push_back(n88::kLineNumber);
        PushLe16(out_, static_cast<unsigned>(value));
        pos_ = p;
        return;  // more may follow: ON X GOTO 10,20
      }
    }
    const Number n = ReadNumber(s_, pos_);
    if (!n.error.empty()) {
      error_ = n.error;
      return;
    }
    // The listing writes the constant its own way; what follows must not join it
    // when that is read back ("1.5!2" would list as 1.52).
    const std::string listed = ConstantText(n.bytes);
    const Number alone = ReadNumber(listed, 0);
    const Number joined = ReadNumber(listed + std::string(s_.substr(pos_ + n.length, 3)), 0);
    if (joined.length != listed.size()) {
      error_ = "the number " + std::string(s_.substr(pos_, n.length)) + " at column " + std::to_string(pos_ + 1) +
               " runs into what follows it; put a space after it";
      return;
    }
    // A constant that lists otherwise than it was typed (.5E+10 as 5E+09) must not
    // join the text before it.
    if (listed[0] != s_[pos_] && !out_.empty()) {
      const char before = static_cast<char>(out_.back());
      if (IsLetter(before) || IsDigit(before) || before == '.' || before == '&') {
        error_ = "the number " + std::string(s_.substr(pos_, n.length)) + " at column " + std::to_string(pos_ + 1) +
                 " would list as part of what is before it; put a space before it";
        return;
      }
    }
    // After &H1F a 5 would list as a digit of it.
    if (lastRadixEnd_ == out_.size() && !out_.empty()) {
      const char first = listed[0];
      const bool digit = lastRadixBase_ == 16 ? (IsDigit(first) || (Upper(first) >= 'A' && Upper(first) <= 'F'))
                                              : (first >= '0' && first <= '7');
      if (digit) {
        error_ = "the number " + std::string(s_.substr(pos_, n.length)) + " at column " + std::to_string(pos_ + 1) +
                 " would list as digits of the number before it; put a space before it";
        return;
      }
    }
    // Two constants side by side list as one text: the first must end where it did.
    if (lastConstantEnd_ == out_.size() && !out_.empty()) {
      const Number first = ReadNumber(lastConstant_ + listed, 0);
      if (first.length != lastConstant_.size()) {
        error_ = "the number " + std::string(s_.substr(pos_, n.length)) + " at column " + std::to_string(pos_ + 1) +
                 " would list as part of the number before it; put a space before it";
        return;
      }
    }
    // The constant is what its listing reads as (the same unless more digits were
    // typed than the listing keeps).
    const std::vector<uint8_t>& bytes = alone.error.empty() && alone.length == listed.size() ? alone.bytes : n.bytes;
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    pos_ += n.length;
    Reset();
    lastConstant_ = listed;
    lastConstantEnd_ = out_.size();
  }

  // &H hexadecimal, &O or & octal; a lone & is text.
  void Radix() {
    size_t p = pos_ + 1;
    int base = 8;
    if (p < s_.size() && Upper(s_[p]) == 'H') {
      base = 16;
      ++p;
    } else if (p < s_.size() && Upper(s_[p]) == 'O') {
      ++p;
    } else if (!(p < s_.size() && s_[p] >= '0' && s_[p] <= '7')) {
      out_.push_back('&');
      ++pos_;
      Reset();
      return;
    }
    unsigned long value = 0;
    for (;;) {
      if (p >= s_.size()) break;
      const char c = Upper(s_[p]);
      int d = -1;
      if (c >= '0' && c <= '7') d = c - '0';
      if (base == 16 && (c == '8' || c == '9')) d = c - '0';
      if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0) break;
      value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
      if (value > 0xFFFF) {
        error_ = "overflow: " + std::string(s_.substr(pos_, p + 1 - pos_)) + "... at column " +
                 std::to_string(pos_ + 1) + " is above &HFFFF";
        return;
      }
      ++p;
    }
    out_.push_back(base == 16 ? n88::kHex : n88::kOctal);
    PushLe16(out_, static_cast<unsigned>(value));
    pos_ = p;
    Reset();
    lastRadixBase_ = base;
    lastRadixEnd_ = out_.size();
  }

  std::string_view s_;
  const std::vector<Keyword>& words_;
  Pc88Charset charset_;
  std::vector<uint8_t> out_;
  std::string error_;
  size_t pos_ = 0;
  bool lineNumbers_ = false;
  bool afterErl_ = false;
  std::string lastConstant_;    // the listing of the constant that ends at lastConstantEnd_
  size_t lastConstantEnd_ = 0;  // 0: none
  int lastRadixBase_ = 0;       // the same for &H and &O
  size_t lastRadixEnd_ = 0;
};

struct StoredLine {
  std::vector<uint8_t> body;
  size_t inputLine = 0;
};

TokenizeResult Failed(size_t line, std::string message) {
  TokenizeResult r;
  r.error = TokenizeError{line, std::move(message)};
  return r;
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The line's listing must read back as the same bytes: things typed side by side
// can list as one (".5E+10" lists as 5E+09, which joins a name or number before it).
bool ListsAsItReads(const std::vector<uint8_t>& body, const std::vector<Keyword>& words, Pc88Charset charset,
                    std::string& error) {
  std::vector<uint8_t> one = {0x01, 0x01, 0x00, 0x00};
  one.insert(one.end(), body.begin(), body.end());
  one.insert(one.end(), {0x00, 0x00, 0x00});
  std::string listed = N88BasicToText(one, false, charset).text;
  listed = listed.substr(2);  // "0 "
  if (!listed.empty() && listed.back() == '\n') listed.pop_back();
  std::vector<uint8_t> again;
  std::string ignored;
  if (LineCruncher(listed, words, charset).Run(again, ignored) && again == body) return true;
  if (listed.size() > 60) {
    size_t cut = 57;
    while (cut > 0 && (static_cast<uint8_t>(listed[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    listed = listed.substr(0, cut) + "...";
  }
  error = "the line would list as " + listed +
          ", which reads back otherwise; put spaces between the numbers and names that run together";
  return false;
}

}  // namespace

TokenizeResult TokenizeN88Listing(std::string_view text, Pc88Charset charset) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte order mark
  const std::vector<Keyword> words = LetterKeywords();
  std::map<unsigned, StoredLine> lines;
  size_t lineIndex = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++lineIndex;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string_view::npos) continue;  // a blank line
    if (!IsDigit(line[p])) return Failed(lineIndex, "the line does not start with a line number");
    unsigned long number = 0;
    while (p < line.size() && IsDigit(line[p])) {
      if (number <= kN88LastLineNumber) number = number * 10 + static_cast<unsigned>(line[p] - '0');
      ++p;
    }
    if (number > kN88LastLineNumber) {
      return Failed(lineIndex, "the line number is above " + std::to_string(kN88LastLineNumber));
    }
    if (p < line.size() && line[p] == ' ') ++p;  // the space the listing writes after the number
    const std::string_view body = line.substr(p);
    if (body.find_first_not_of(' ') == std::string_view::npos) {
      lines.erase(static_cast<unsigned>(number));  // a number alone deletes its line
      continue;
    }
    StoredLine stored;
    stored.inputLine = lineIndex;
    std::string error;
    if (!LineCruncher(body, words, charset).Run(stored.body, error)) return Failed(lineIndex, error);
    if (!ListsAsItReads(stored.body, words, charset, error)) return Failed(lineIndex, error);
    lines[static_cast<unsigned>(number)] = std::move(stored);
  }

  TokenizeResult r;
  unsigned long address = kN88ProgramBase;
  for (const auto& [number, line] : lines) {
    const unsigned long next = address + 4 + line.body.size() + 1;
    if (next + 2 > 0x10000) return Failed(line.inputLine, "the program does not fit in N88-BASIC's 64 KB");
    PushLe16(r.program, static_cast<unsigned>(next));
    PushLe16(r.program, number);
    r.program.insert(r.program.end(), line.body.begin(), line.body.end());
    r.program.push_back(0);
    address = next;
    ++r.lines;
  }
  r.program.push_back(0);  // the zero link
  r.program.push_back(0);
  return r;
}

namespace {

// The end of the line whose bytes start at `pos`: past its 0x00, reading constants'
// bytes as constants; bytes.size() when it has none.
size_t LineEnd(std::span<const std::uint8_t> bytes, size_t pos) {
  enum class Mode { Code, Quote, Data, Rest } mode = Mode::Code;
  bool quoteInData = false;
  while (pos < bytes.size()) {
    const uint8_t b = bytes[pos++];
    if (b == 0) return pos;
    if (mode == Mode::Quote) {
      if (b == '"') mode = Mode::Code;
      continue;
    }
    if (mode == Mode::Rest) continue;
    if (mode == Mode::Data) {
      if (b == '"') quoteInData = !quoteInData;
      if (b == ':' && !quoteInData) mode = Mode::Code;
      continue;
    }
    switch (b) {
      case '"':
        mode = Mode::Quote;
        break;
      case n88::kRem:
      case n88::kQuote:
        mode = Mode::Rest;
        break;
      case n88::kData:
        mode = Mode::Data;
        break;
      case n88::kByte:
      case n88::kExtended:
        pos += 1;
        break;
      case n88::kOctal:
      case n88::kHex:
      case n88::kLinePointer:
      case n88::kLineNumber:
      case n88::kInt:
        pos += 2;
        break;
      case n88::kSingle:
        pos += 4;
        break;
      case n88::kDouble:
        pos += 8;
        break;
      default:
        break;
    }
  }
  return bytes.size() + 1;
}

}  // namespace

bool LooksLikeTokenizedN88(std::span<const std::uint8_t> bytes) {
  size_t pos = 0;
  long previousNumber = -1;
  long previousLink = -1;
  for (;;) {
    if (pos + 2 > bytes.size()) return false;
    const uint16_t link = Le16(&bytes[pos]);
    if (link == 0) return true;
    if (pos + 4 > bytes.size()) return false;
    const uint16_t number = Le16(&bytes[pos + 2]);
    if (static_cast<long>(number) <= previousNumber || number > kN88LastLineNumber) return false;
    const size_t end = LineEnd(bytes, pos + 4);
    if (end > bytes.size()) return false;
    const size_t length = end - pos;
    // Each link is the address of the next line: they step by the lines' lengths.
    if (previousLink >= 0 && static_cast<long>(link) != previousLink + static_cast<long>(length)) return false;
    if (static_cast<size_t>(link) < length) return false;
    previousLink = link;
    previousNumber = number;
    pos = end;
  }
}

}  // namespace rz
