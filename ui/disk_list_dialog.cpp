#include "ui/disk_list_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "image/d88.h"
#include "image/file_io.h"
#include "image/sjis.h"
#include "jobs/job_runner.h"
#include "ui/ids.h"

namespace rz {

DiskListDialog::DiskListDialog(int mode, int selectedNumber, FileIO& file, QWidget* parent)
    : QDialog(parent), mode_(mode), chosen_(selectedNumber) {
  setWindowTitle("ディスクイメージ一覧");
  list_ = new QTreeWidget(this);
  list_->setProperty("controlId", kIdcDiskList);
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setAllColumnsShowFocus(true);
  list_->setHeaderLabels({"", "ﾃﾞｨｽｸ名", "ﾌﾟﾛﾃｸﾄ", "ﾒﾃﾞｨｱ"});
  // Column widths scale with the font (20, 140, 50, 50 pixels at the original size).
  const int unit = fontMetrics().averageCharWidth();
  const int widths[] = {unit * 4, unit * 22, unit * 8, unit * 8};
  for (int c = 0; c < 4; ++c) list_->setColumnWidth(c, widths[c]);
  list_->setMinimumWidth(unit * 44);

  ok_ = new QPushButton("OK", this);
  ok_->setDefault(true);
  auto* cancel = new QPushButton("ｷｬﾝｾﾙ", this);
  connect(ok_, &QPushButton::clicked, this, &DiskListDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &DiskListDialog::reject);
  if (mode_ != kModeSendDisk) ok_->setEnabled(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addLayout(buttons);

  Fill(file);
  if (selectedNumber > 0 && selectedNumber <= list_->topLevelItemCount())
    list_->topLevelItem(selectedNumber - 1)->setSelected(true);
  connect(list_, &QTreeWidget::itemDoubleClicked, this, &DiskListDialog::HandleDoubleClick);
  list_->setFocus();
}

void DiskListDialog::Fill(FileIO& file) {
  const DiskList disks = ListDisks(file);
  file.baseOffset = 0;
  int row = 0;
  for (const DiskListEntry& d : disks.disks) {
    // A header cut short by the end of the file has nothing trustworthy to show.
    if (!d.headerComplete) break;
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, QString::asprintf("%3d", row + 1));
    item->setText(1, QString::fromStdString(SjisToUtf8(d.nameBytes)));
    item->setText(2, ProtectText(d.writeProtect));
    item->setText(3, MediaTypeText(d.mediaType));
    ++row;
  }
}

int DiskListDialog::SelectedNumber() const {
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    if (list_->topLevelItem(i)->isSelected()) return i + 1;
  return 0;
}

void DiskListDialog::accept() {
  // OK (or Enter) means something only where OK is enabled.
  if (!ok_->isEnabled()) return;
  chosen_ = SelectedNumber();
  QDialog::accept();
}

void DiskListDialog::HandleDoubleClick() {
  chosen_ = SelectedNumber();
  if (mode_ == kModeSendDisk && chosen_ != 0) QDialog::accept();
}

}  // namespace rz
