// SPDX-License-Identifier: MIT
#include "ui/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "ui/field_stepping.h"

namespace rz {

namespace {

// The name of a "[name]" line, or nothing for any other line.
std::optional<QString> SectionName(const QString& line) {
  const QString t = line.trimmed();
  if (!t.startsWith('[')) return std::nullopt;
  const qsizetype close = t.lastIndexOf(']');
  // The last ']' closes the name and what follows it is ignored, so "[a] x" names "a". A header
  // with no ']' still counts, its name running to the end of the line.
  return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

// The key and the raw value of a "key=value" line; nothing without '='.
std::optional<QPair<QString, QString>> KeyAndValue(const QString& line) {
  // A commented-out line such as ";port=1" passes too, with the key ";port", which is why it never
  // matches a lookup for "port".
  const qsizetype eq = line.indexOf('=');
  if (eq < 0) return std::nullopt;
  return QPair<QString, QString>{line.left(eq).trimmed(), line.mid(eq + 1)};
}

QString CleanValue(const QString& raw) {
  QString v = raw.trimmed();
  // Blanks inside the quotes survive, since trimming came first. The size check keeps a lone quote
  // from being taken as a pair.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.mid(1, v.size() - 2);
  return v;
}

// Quotes a value that would not read back as it is: blanks at either end, or a quote
// at both ends.
QString ValueText(const QString& value) {
  const bool blankEnds = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
  // A value that is itself "a" in quotes is written as ""a"", and CleanValue takes off only the
  // outer pair.
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  return blankEnds || quoted ? "\"" + value + "\"" : value;
}

bool SameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

IniFile IniFile::Load(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return FromText(QString::fromUtf8(f.readAll()));
}

IniFile IniFile::FromText(const QString& text) {
  IniFile ini;
  QString t = text;
  // With the mark left in, a header on the first line would not begin with '[' and its section
  // would not be found.
  if (t.startsWith(QChar(0xFEFF))) t.remove(0, 1);
  ini.lines_ = t.split('\n');
  for (QString& line : ini.lines_)
    if (line.endsWith('\r')) line.chop(1);
  // Splitting "a\n" gives "a" and an empty piece. Text() ends each line with a line feed, so
  // keeping that piece would add a blank line on every load and save.
  if (!ini.lines_.isEmpty() && ini.lines_.back().isEmpty()) ini.lines_.removeLast();
  return ini;
}

std::optional<QPair<int, int>> IniFile::FindSection(const QString& section) const {
  for (int i = 0; i < lines_.size(); ++i) {
    const auto name = SectionName(lines_[i]);
    if (!name || !SameName(*name, section)) continue;
    // For the lines "[A]", "x=1", "[B]", section A gives {1, 2}. A header with nothing below it
    // gives an empty range.
    int end = i + 1;
    while (end < lines_.size() && !SectionName(lines_[end])) ++end;
    return QPair<int, int>{i + 1, end};
  }
  return std::nullopt;
}

int IniFile::FindKey(int begin, int end, const QString& key) const {
  for (int i = begin; i < end; ++i) {
    const auto kv = KeyAndValue(lines_[i]);
    if (kv && SameName(kv->first, key)) return i;
  }
  return -1;
}

std::optional<QString> IniFile::Value(const QString& section, const QString& key) const {
  const auto range = FindSection(section);
  if (!range) return std::nullopt;
  const int i = FindKey(range->first, range->second, key);
  if (i < 0) return std::nullopt;
  // FindKey returns only lines that have an '=', so the pair is there to dereference.
  return CleanValue(KeyAndValue(lines_[i])->second);
}

int IniFile::IntValue(const QString& section, const QString& key, int fallback) const {
  const auto v = Value(section, key);
  if (!v || v->isEmpty()) return fallback;
  return ParseLeadingInt(v->toStdString());
}

QList<QPair<QString, QString>> IniFile::Entries(const QString& section) const {
  QList<QPair<QString, QString>> entries;
  const auto range = FindSection(section);
  if (!range) return entries;
  for (int i = range->first; i < range->second; ++i) {
    const auto kv = KeyAndValue(lines_[i]);
    // Comment lines containing '=' are left out. A repeated key is listed each time, whereas
    // Value() sees only its first line.
    if (kv && !kv->first.isEmpty() && !kv->first.startsWith(';'))
      entries.append({kv->first, CleanValue(kv->second)});
  }
  return entries;
}

void IniFile::SetValue(const QString& section, const QString& key, const QString& value) {
  const auto range = FindSection(section);
  if (!range) {
    if (!lines_.isEmpty() && !lines_.back().trimmed().isEmpty()) lines_.append(QString());
    lines_.append("[" + section + "]");
    lines_.append(key + "=" + ValueText(value));
    return;
  }
  const int i = FindKey(range->first, range->second, key);
  // Blanks around the key are not kept: "Port = 1" becomes "Port=2".
  if (i >= 0) {
    // The key keeps the spelling the file gave it.
    lines_[i] = KeyAndValue(lines_[i])->first + "=" + ValueText(value);
    return;
  }
  int at = range->second;  // after the section's last line that is not blank
  while (at > range->first && lines_[at - 1].trimmed().isEmpty()) --at;
  lines_.insert(at, key + "=" + ValueText(value));
}

void IniFile::RemoveSection(const QString& section) {
  // Erasing shifts the later indices, so each pass searches afresh. It ends because at least the
  // header line goes every time.
  while (const auto range = FindSection(section))
    lines_.erase(lines_.begin() + (range->first - 1), lines_.begin() + range->second);
}

QString IniFile::Text() const {
  QString text;
  for (const QString& line : lines_) text += line + "\n";
  return text;
}

bool IniFile::Save(const QString& path) const {
  // The result is not checked here: without the folder, the open below fails.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = Text().toUtf8();
  if (f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

}  // namespace rz
