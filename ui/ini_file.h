// SPDX-License-Identifier: MIT
// The settings file's text read and written the way the platform's profile functions
// do it: section and key names match without regard to case, the first section and
// the first key of a name count, a value is everything after the first '=' (commas
// and semicolons included) with its surrounding blanks and one pair of surrounding
// quotes taken off. Writing a key changes its line in place and keeps every other
// line of the file, comments and unknown keys included.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace rz {

class IniFile {
 public:
  // A missing or unreadable file reads as an empty one.
  static IniFile Load(const QString& path);
  static IniFile FromText(const QString& text);

  // The key's value; nothing when the section or the key is missing, or the line
  // has no '='.
  std::optional<QString> Value(const QString& section, const QString& key) const;
  // An integer key: a missing or empty value gives the fallback, any other its
  // leading decimal number (0 when it has none).
  int IntValue(const QString& section, const QString& key, int fallback) const;
  // The keys with values of a section, in the file's order.
  QList<QPair<QString, QString>> Entries(const QString& section) const;

  // Sets a key, adding the section at the end and the key at the end of its section
  // when they are missing. A value with blanks at either end, or with a quote at
  // both ends, is written in double quotes so that it reads back as it is.
  void SetValue(const QString& section, const QString& key, const QString& value);
  // Removes every section of that name with all its lines.
  void RemoveSection(const QString& section);

  QString Text() const;
  // Writes the text beside the file and renames it over the file, creating the
  // folder when needed. False when that failed; the file is then as it was.
  bool Save(const QString& path) const;

 private:
  // The line index range [begin, end) of the first section of that name (the header
  // line is begin - 1); nothing when there is no such section.
  std::optional<QPair<int, int>> FindSection(const QString& section) const;
  // The index of the first line of [begin, end) that sets `key`, or -1.
  int FindKey(int begin, int end, const QString& key) const;

  QStringList lines_;
};

}  // namespace rz
