#include "ui/log_list.h"

#include <QListWidget>
#include <QScrollBar>

namespace rz {

int TopLineFor(int lineCount, int visibleRows) {
  // Room for no whole line still shows the last one.
  if (visibleRows < 1) visibleRows = 1;
  return lineCount > visibleRows ? lineCount - visibleRows : -1;
}

void LogList::Clear() {
  list_->clear();
  pending_.clear();
  progress_ = false;
}

void LogList::Apply(LogKind kind, const QString& text) {
  Append(kind, text);
  ScrollToEnd();
}

void LogList::ApplyAll(const std::vector<std::pair<LogKind, QString>>& messages) {
  // Bringing the last line into view lays the list out again: once for all of them.
  for (const auto& [kind, text] : messages) Append(kind, text);
  ScrollToEnd();
}

void LogList::Append(LogKind kind, const QString& text) {
  if (progress_) {
    if (!text.isEmpty()) delete list_->takeItem(list_->count() - 1);
    progress_ = false;
  }
  switch (kind) {
    case LogKind::Partial:
      pending_ += text;
      break;
    case LogKind::Progress:
    case LogKind::Line:
      pending_ += text;
      AddLine(pending_);
      pending_.clear();
      progress_ = kind == LogKind::Progress;
      break;
    case LogKind::JobEnd:
      break;
  }
}

void LogList::AddLine(const QString& line) {
  // A row shows one line: control characters inside a text (the leading line feed of
  // "\nError1: ...") are left out rather than breaking the row.
  QString shown = line;
  shown.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
  list_->addItem(shown);
}

void LogList::ScrollToEnd() {
  const int n = list_->count();
  // The height the view gives a row, which may differ from the row's size hint.
  const int rowHeight = n > 0 ? list_->visualItemRect(list_->item(0)).height() : 0;
  if (rowHeight <= 0) return;
  const int rows = list_->viewport()->height() / rowHeight;
  const int top = TopLineFor(n, rows);
  if (top >= 0) list_->scrollToItem(list_->item(top), QAbstractItemView::PositionAtTop);
}

}  // namespace rz
