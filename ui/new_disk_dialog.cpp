// SPDX-License-Identifier: MIT
#include "ui/new_disk_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "image/media_codes.h"
#include "image/n88_fs.h"

namespace rz {

NewDiskDialog::NewDiskDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("新しいディスク"));
  name_ = new QLineEdit(this);
  // A disk name holds 16 bytes; EncodeDiskName has the last word.
  name_->setMaxLength(16);
  media_ = new QComboBox(this);
  for (int code : {kMedia2D, kMedia2DD, kMedia2HD}) media_->addItem(MediaName(code), code);
  fileSystem_ = new QCheckBox(tr("N88-DISK BASIC のファイルシステムを作る"), this);
  fileSystem_->setChecked(true);
  connect(media_, &QComboBox::currentIndexChanged, this, &NewDiskDialog::MediaChanged);
  auto* form = new QFormLayout;
  form->addRow(tr("ディスク名:"), name_);
  form->addRow(tr("メディア:"), media_);
  form->addRow(QString(), fileSystem_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(tr("ｷｬﾝｾﾙ"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

QString NewDiskDialog::diskName() const { return name_->text(); }

int NewDiskDialog::mediaCode() const { return media_->currentData().toInt(); }

bool NewDiskDialog::fileSystem() const { return fileSystem_->isEnabled() && fileSystem_->isChecked(); }

void NewDiskDialog::MediaChanged() {
  // Only the media with a file system layout can have one.
  fileSystem_->setEnabled(N88LayoutOfMedia(mediaCode()) != nullptr);
}

}  // namespace rz
