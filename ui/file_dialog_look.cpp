// SPDX-License-Identifier: MIT
#include "ui/file_dialog_look.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <algorithm>

namespace rz {

void FitFileDialogColumns(QFileDialog& dialog) {
  dialog.setViewMode(QFileDialog::Detail);
  auto* view = dialog.findChild<QTreeView*>("treeView");
  if (view == nullptr) return;  // a platform dialog looks after itself
  QHeaderView* header = view->header();
  // Size, kind and date as wide as their texts; the name takes the rest.
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  int fixed = 0;
  for (int c = 1; c < header->count(); ++c) {
    header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    fixed += header->sectionSizeHint(c);
  }
  const int em = dialog.fontMetrics().horizontalAdvance(QLatin1Char('M'));
  const int sidebar = em * 12;
  dialog.resize(std::max(dialog.width(), fixed + em * 24 + sidebar), std::max(dialog.height(), em * 28));
}

}  // namespace rz
