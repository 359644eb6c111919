// SPDX-License-Identifier: MIT
// The list of the disks in a D88 file: number, name, write protection, media. In
// the write-back mode it also picks the disk to write back. On the selected disk it
// renames, protects, deletes, extracts and exports, and asks for a repair from the
// floppy (which the form runs as a job once the list has closed); it lists the disk's N88-DISK
// BASIC files, saves one, puts host files dropped on the pane into the disk, kills
// and renames them, and shows its tracks and sectors. It also appends a new blank disk.
#pragma once

#include <QDialog>
#include <QStringList>
#include <optional>
#include <vector>

#include "image/d88_toolbox.h"
#include "image/d88_tracks.h"
#include "image/n88_fs.h"
#include "image/n88_fs_write.h"
#include "image/n88_put_plan.h"
#include "ui/message_boxes.h"

class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace rz {

class FileIO;
class TrackMapWidget;

class DiskListDialog : public QDialog {
  Q_OBJECT
 public:
  // Reads the disks of `file` (its base offset is left at 0) and selects the row of
  // `selectedNumber` when there is one. The file stays open, held by the caller;
  // a change to it replaces the file and opens `file` again on the new one.
  DiskListDialog(int mode, int selectedNumber, FileIO& file, QWidget* parent = nullptr);
  // The same, with the prompts and the dialogs it opens shown through `boxes`.
  DiskListDialog(int mode, int selectedNumber, FileIO& file, const DialogShower& boxes, QWidget* parent = nullptr);

  // Outside the write-back mode the disk field holds a name: selects the last disk
  // of that name, or the file's last disk when none has it.
  void SelectDiskNamed(const QString& name);

  // The number of the selected row, 0 when none is selected (one row at most: every
  // action acts on one disk).
  int SelectedNumber() const;
  // What the dialog handed back (on OK or a double-click in the write-back mode).
  int chosenNumber() const { return chosen_; }

  QTreeWidget* list() const { return list_; }
  QPushButton* okButton() const { return ok_; }
  // The files of the selected disk, and the line shown where there are none.
  QTreeWidget* files() const { return files_; }
  QLabel* filesNote() const { return filesNote_; }
  TrackMapWidget* trackMap() const { return trackMap_; }
  QPushButton* actionButton(const QString& text) const;

  void accept() override;

  // The dialog's result when it closed to have a disk repaired.
  static constexpr int kRepairRequested = 2;
  // The disk to repair (0 none) and the tracks to read again (empty: those with
  // error sectors), once the dialog closed with kRepairRequested.
  int repairDisk() const { return repairDisk_; }
  const std::vector<int>& repairTracks() const { return repairTracks_; }

  // The actions, on the selected disk (and file).
  void RenameSelected();
  void ProtectSelected(bool protect);
  void DeleteSelected();
  void ExtractSelected();
  void ExportSelected();
  // Asks which tracks of the selected disk to read again (the tracks with error
  // sectors offered) and closes the dialog with kRepairRequested.
  void RepairSelected();
  void SaveSelectedFile(bool asText);
  // The files of the selected disk's pane: host files put in (as a drop on the
  // pane does), each with its kind guessed as the command line's put guesses it and
  // asked when the bytes do not tell; the selected file killed (its clusters freed)
  // or renamed. Every refusal is said in a box and leaves the file as it was.
  void PutHostFiles(const QStringList& paths);
  void KillSelectedFile();
  void RenameSelectedFile();
  // The pane's context menu: 削除 and 名前変更... for the file under it.
  void FillFileMenu(QMenu& menu);
  // Asks for a blank disk (name, media, file system) and appends it to the file.
  void NewDisk();
  // Opens the sector view on a track of the selected disk.
  void ShowSectors(int track, int sectorIndex);

  // The whole file, as the command line's check, check --fix, split, merge and import:
  // 検査... lists what is odd and offers a mended copy; 分割 writes every disk into a
  // file of its own (NAME-01.D88, ...); 結合... writes this file's disks and those of
  // chosen files into a new file; 取り込み... makes a D88 file of a raw image.
  void CheckFile();
  void SplitFile();
  void MergeFiles();
  void ImportRawImage();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build();
  void Fill();
  void HandleDoubleClick();
  void LoadSelectedDisk();
  void ShowFilesOfDisk();
  void UpdateButtons();
  void Refresh(int selectRow);
  // A name chosen in a save dialog, empty when the user gives up (or declines to
  // replace a file that is there); `replace` tells whether it exists.
  QString AskSaveName(const QString& title, const QString& suggested, const QStringList& filters, bool& replace);
  // Names of existing files chosen in an open dialog; empty when the user gives up.
  QStringList AskOpenNames(const QString& title, const QStringList& filters, bool several);
  void ShowToolboxError(const ToolboxError& e);
  bool PutHostFile(int disk, const QString& path);
  bool AskPutKind(const QString& shown, N88PutAsk& ask, std::optional<uint16_t>& load);
  // A refused file edit: `head` with the file system's reason, or the toolbox's error.
  void ShowFileEditError(const QString& head, const ToolboxError& e, const N88WriteResult& result);
  const N88Entry* SelectedEntry() const;
  QString SelectedDiskName() const;

  int mode_;
  int chosen_;
  FileIO& file_;
  DialogShower ownBoxes_;
  const DialogShower& boxes_;
  QTreeWidget* list_ = nullptr;
  QPushButton* ok_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QTreeWidget* files_ = nullptr;
  QLabel* filesNote_ = nullptr;
  TrackMapWidget* trackMap_ = nullptr;
  std::vector<QPushButton*> diskButtons_;
  std::vector<QPushButton*> fileButtons_;
  QPushButton* textButton_ = nullptr;

  int loadedDisk_ = 0;  // the disk whose tracks are below, 0 none
  DiskTracks disk_;
  bool hasFileSystem_ = false;
  N88Directory directory_;
  int repairDisk_ = 0;
  std::vector<int> repairTracks_;
};

}  // namespace rz
