// SPDX-License-Identifier: MIT
// The form's log list: appends complete lines, builds a line from pieces, lets a
// progress line be replaced by the next line that has text, and keeps the last line
// in view. Lines are shown whole (the list scrolls sideways) and can be selected and
// copied: Ctrl+C, or the context menu's コピー / すべてコピー.
#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "log/log_bridge.h"

class QListWidget;

namespace rz {

// The line to put at the top so that the last of n lines is in view when r lines
// fit; -1 when all lines fit.
int TopLineFor(int lineCount, int visibleRows);

// The lines the list's copy commands put on the clipboard: the selected ones in
// their order, or all of them; one line each, ended by a line feed.
QString LogLinesText(const QListWidget* list, bool all);

class LogList {
 public:
  // Sets the list up for selecting and copying (once per list).
  explicit LogList(QListWidget* list);

  // Empties the list, the pending text and the progress flag (a new job).
  void Clear();
  // One message of a job. JobEnd carries no text and changes nothing here.
  void Apply(LogKind kind, const QString& text);
  // Several messages in their order, the last line brought into view once.
  void ApplyAll(const std::vector<std::pair<LogKind, QString>>& messages);

  const QString& pending() const { return pending_; }
  bool progressShown() const { return progress_; }

 private:
  void Append(LogKind kind, const QString& text);
  void AddLine(const QString& line);
  void ScrollToEnd();

  void WidenFor(const QString& line);

  QListWidget* list_;
  int widest_ = 0;  // the widest line's width in pixels, for the sideways scrolling
  QString pending_;
  bool progress_ = false;
};

}  // namespace rz
