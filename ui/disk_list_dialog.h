// The list of the disks in a D88 file: number, name, write protection, media. In
// the write-back mode it also picks the disk to write back.
#pragma once

#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace rz {

class FileIO;

class DiskListDialog : public QDialog {
  Q_OBJECT
 public:
  // Reads the disks of `file` (its base offset is left at 0) and selects the row of
  // `selectedNumber` when there is one.
  DiskListDialog(int mode, int selectedNumber, FileIO& file, QWidget* parent = nullptr);

  // The number of the first selected row, 0 when none is selected.
  int SelectedNumber() const;
  // What the dialog handed back (on OK or a double-click in the write-back mode).
  int chosenNumber() const { return chosen_; }

  QTreeWidget* list() const { return list_; }
  QPushButton* okButton() const { return ok_; }

  void accept() override;

 private:
  void Fill(FileIO& file);
  void HandleDoubleClick();

  int mode_;
  int chosen_;
  QTreeWidget* list_;
  QPushButton* ok_;
};

}  // namespace rz
