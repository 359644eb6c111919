// SPDX-License-Identifier: MIT
#include "pc88/basic_loader.h"

#include <cctype>
#include <map>

namespace rz::pc88 {

namespace {

struct Line {
  long number = 0;
  std::string body;
};

std::string Upper(std::string s) {
  bool quoted = false;
  for (char& c : s) {
    if (c == '"') quoted = !quoted;
    if (!quoted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return s;
}

// The statements of a line, split at colons outside strings.
std::vector<std::string> Statements(const std::string& body) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (char c : body) {
    if (c == '"') quoted = !quoted;
    if (c == ':' && !quoted) {
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  for (auto& s : out) {
    size_t a = s.find_first_not_of(' ');
    size_t b = s.find_last_not_of(' ');
    s = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  }
  return out;
}

// The items of a DATA statement: quoted strings without their quotes, others trimmed.
std::vector<std::string> DataItems(const std::string& stmt) {
  std::vector<std::string> items;
  std::string cur;
  bool quoted = false;
  for (char c : stmt.substr(4)) {
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c == ',' && !quoted) {
      items.push_back(cur);
      cur.clear();
      continue;
    }
    if (quoted || c != ' ') cur += c;
  }
  items.push_back(cur);
  return items;
}

// VAL("&H" + s): the hex digits at the start, 0 without any.
long HexValue(const std::string& s) {
  long v = 0;
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) break;
    v = v * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
  }
  return v;
}

bool DecimalValue(const std::string& s, long& v) {
  if (s.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (s[0] == '-' || s[0] == '+') {
    neg = s[0] == '-';
    i = 1;
  }
  if (i >= s.size()) return false;
  v = 0;
  for (; i < s.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    v = v * 10 + (s[i] - '0');
    if (v > 100'000'000) return false;
  }
  if (neg) v = -v;
  return true;
}

// "NAME=&Hxxxx" assignments anywhere in the program's statements.
std::map<std::string, long> HexAssignments(const std::vector<Line>& lines) {
  std::map<std::string, long> vars;
  for (const Line& l : lines) {
    for (const std::string& st : Statements(Upper(l.body))) {
      const size_t eq = st.find("=&H");
      if (eq == std::string::npos || eq == 0) continue;
      std::string name = st.substr(0, eq);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      if (name.find_first_of(" ()\"") != std::string::npos) continue;
      vars[name] = HexValue(st.substr(eq + 3));
    }
  }
  return vars;
}

// The variable after `keyword` in the first statement that starts with it
// ("CALL X" -> X; "POKE AD+N,B" -> AD).
std::string VariableAfter(const std::vector<Line>& lines, const std::string& keyword) {
  for (const Line& l : lines) {
    for (const std::string& st : Statements(Upper(l.body))) {
      if (st.rfind(keyword, 0) != 0) continue;
      std::string name;
      for (size_t i = keyword.size(); i < st.size(); ++i) {
        const char c = st[i];
        if (c == ' ' && name.empty()) continue;
        if (!std::isalnum(static_cast<unsigned char>(c))) break;
        name += c;
      }
      if (!name.empty()) return name;
    }
  }
  return {};
}

}  // namespace

std::optional<LoadedProgram> LoadBasicProgram(const std::vector<uint8_t>& text, std::string& error) {
  std::vector<Line> lines;
  std::string cur;
  auto finishLine = [&](void) -> bool {
    if (!cur.empty() && cur.back() == '\r') cur.pop_back();
    if (cur.find_first_not_of(' ') == std::string::npos) {
      cur.clear();
      return true;
    }
    if (cur.size() > kLongestBasicLine) {
      error = "Line buffer overflow";
      return false;
    }
    size_t i = cur.find_first_not_of(' ');
    size_t j = i;
    while (j < cur.size() && std::isdigit(static_cast<unsigned char>(cur[j]))) ++j;
    if (j == i) {
      error = "Direct statement in file";
      return false;
    }
    // BASIC takes line numbers up to 65529; a longer run of digits is no line number.
    long number = 0;
    for (size_t k = i; k < j && number <= 65529; ++k) number = number * 10 + (cur[k] - '0');
    if (number > 65529) {
      error = "Syntax error";
      return false;
    }
    Line l;
    l.number = number;
    l.body = cur.substr(j);
    lines.push_back(l);
    cur.clear();
    return true;
  };
  for (uint8_t b : text) {
    if (b == kEndOfFile) break;
    if (b == '\n') {
      if (!finishLine()) return std::nullopt;
      continue;
    }
    cur += static_cast<char>(b);
  }
  if (!finishLine()) return std::nullopt;

  // The program reads its DATA in line order.
  std::vector<std::pair<long, std::string>> items;
  for (const Line& l : lines) {
    const std::vector<std::string> st = Statements(l.body);
    if (st.empty() || Upper(st[0]).rfind("DATA", 0) != 0) continue;
    for (const std::string& item : DataItems(st[0])) items.emplace_back(l.number, item);
  }
  LoadedProgram p;
  long sum = 0;
  size_t k = 0;
  for (; k < items.size() && items[k].second != "*"; ++k) {
    const std::string& hex = items[k].second;
    for (size_t i = 0; i < hex.size(); i += 2) {
      const long b = HexValue(hex.substr(i, 2));
      p.code.push_back(static_cast<uint8_t>(b));
      sum += b;
    }
  }
  if (k >= items.size()) {
    error = "Out of DATA";
    return std::nullopt;
  }
  long length = 0, check = 0;
  if (k + 2 >= items.size() || !DecimalValue(items[k + 1].second, length) ||
      !DecimalValue(items[k + 2].second, check)) {
    error = "Syntax error in " + std::to_string(k + 1 < items.size() ? items[k + 1].first : items[k].first);
    return std::nullopt;
  }
  if (length != static_cast<long>(p.code.size()) || check != sum) {
    error = "CHECKSUM ERROR";
    return std::nullopt;
  }
  const auto vars = HexAssignments(lines);
  const std::string loadVar = VariableAfter(lines, "POKE");
  const std::string callVar = VariableAfter(lines, "CALL");
  if (loadVar.empty() || !vars.count(loadVar) || callVar.empty() || !vars.count(callVar)) {
    error = "no load address or entry (POKE var+N and CALL var with var=&H....)";
    return std::nullopt;
  }
  p.loadAddress = static_cast<uint16_t>(vars.at(loadVar));
  p.entry = static_cast<uint16_t>(vars.at(callVar));
  if (static_cast<size_t>(p.loadAddress) + p.code.size() > 0x10000) {
    error = "Out of memory";
    return std::nullopt;
  }
  for (const Line& l : lines) {
    for (const std::string& st : Statements(Upper(l.body))) {
      if (st.rfind("CLEAR", 0) != 0) continue;
      const size_t h = st.find(",&H");
      if (h != std::string::npos) p.memoryTop = static_cast<uint16_t>(HexValue(st.substr(h + 3)));
    }
  }
  return p;
}

}  // namespace rz::pc88
