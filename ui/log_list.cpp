// SPDX-License-Identifier: MIT
#include "ui/log_list.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QListWidget>
#include <QScrollBar>
#include <algorithm>

namespace rz {

int TopLineFor(int lineCount, int visibleRows) {
  // Room for no whole line still shows the last one.
  if (visibleRows < 1) visibleRows = 1;
  return lineCount > visibleRows ? lineCount - visibleRows : -1;
}

QString LogLinesText(const QListWidget* list, bool all) {
  QString text;
  for (int i = 0; i < list->count(); ++i) {
    const QListWidgetItem* item = list->item(i);
    if (all || item->isSelected()) text += item->text() + '\n';
  }
  return text;
}

LogList::LogList(QListWidget* list) : list_(list) {
  if (list_ == nullptr || list_->property("logCopy").toBool()) return;
  list_->setProperty("logCopy", true);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // A long line is shown whole: the list scrolls sideways instead of cutting it.
  list_->setTextElideMode(Qt::ElideNone);
  list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list_->setFocusPolicy(Qt::ClickFocus);
  // A fixed-pitch font whose kanji and kana take two half-width columns, so that the
  // tables a job ends with (a batch, a range of disks) keep their columns.
  QFont mono(QStringLiteral("Noto Sans Mono CJK JP"), list_->font().pointSize());
  mono.setStyleHint(QFont::TypeWriter);
  list_->setFont(mono);
  auto* copy = new QAction(QCoreApplication::translate("rz::LogList", "コピー"), list_);
  copy->setObjectName("copy");
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  auto* copyAll = new QAction(QCoreApplication::translate("rz::LogList", "すべてコピー"), list_);
  copyAll->setObjectName("copyAll");
  QListWidget* l = list_;
  QObject::connect(copy, &QAction::triggered, l, [l] {
    const QString text = LogLinesText(l, false);
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
  });
  QObject::connect(copyAll, &QAction::triggered, l, [l] { QApplication::clipboard()->setText(LogLinesText(l, true)); });
  list_->addAction(copy);
  list_->addAction(copyAll);
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void LogList::Clear() {
  list_->clear();
  widest_ = 0;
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
  WidenFor(shown);
}

void LogList::WidenFor(const QString& line) {
  // Rows share the first row's size (uniform sizes keep a long log quick), so the
  // first row carries the widest line's width, and with it the scrolling range.
  const int width = list_->fontMetrics().horizontalAdvance(line) + 2 * list_->fontMetrics().averageCharWidth();
  QListWidgetItem* first = list_->item(0);
  const bool newFirst = !first->sizeHint().isValid();
  if (width <= widest_ && !newFirst) return;
  // The row keeps the height the list gives it.
  const int height = newFirst ? list_->sizeHintForRow(0) : first->sizeHint().height();
  widest_ = std::max(widest_, width);
  first->setSizeHint(QSize(widest_, height));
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
