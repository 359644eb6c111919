// SPDX-License-Identifier: MIT
// What a new blank disk is to be: its name, its media and whether it carries an
// empty N88-DISK BASIC file system (2D and 2HD only).
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace rz {

class NewDiskDialog : public QDialog {
  Q_OBJECT
 public:
  explicit NewDiskDialog(QWidget* parent = nullptr);

  QString diskName() const;
  int mediaCode() const;
  bool fileSystem() const;

  QLineEdit* nameEdit() const { return name_; }
  QComboBox* mediaBox() const { return media_; }
  QCheckBox* fileSystemBox() const { return fileSystem_; }

 private:
  void MediaChanged();

  QLineEdit* name_ = nullptr;
  QComboBox* media_ = nullptr;
  QCheckBox* fileSystem_ = nullptr;
};

}  // namespace rz
