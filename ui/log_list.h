// The form's log list: appends complete lines, builds a line from pieces, lets a
// progress line be replaced by the next line that has text, and keeps the last line
// in view.
#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "jobs/log_bridge.h"

class QListWidget;

namespace rz {

// The line to put at the top so that the last of n lines is in view when r lines
// fit; -1 when all lines fit.
int TopLineFor(int lineCount, int visibleRows);

class LogList {
 public:
  explicit LogList(QListWidget* list) : list_(list) {}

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

  QListWidget* list_;
  QString pending_;
  bool progress_ = false;
};

}  // namespace rz
