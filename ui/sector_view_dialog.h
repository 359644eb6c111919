// SPDX-License-Identifier: MIT
// One sector of a disk in hex and CP932 text; the track and the sector are chosen
// in the dialog itself. It shows a copy of the disk's tracks and reads no file.
#pragma once

#include <QDialog>

#include "image/d88_tracks.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;

namespace rz {

class SectorViewDialog : public QDialog {
  Q_OBJECT
 public:
  // Opens on the sector of `track` at position `sectorIndex` in the track's order.
  SectorViewDialog(DiskTracks disk, int track, int sectorIndex, QWidget* parent = nullptr);

  QSpinBox* trackBox() const { return track_; }
  QComboBox* sectorBox() const { return sector_; }
  QString dumpText() const;
  QString sectorLine() const;

 private:
  void ShowTrack(int track);
  void ShowSector(int index);

  DiskTracks disk_;
  QSpinBox* track_;
  QComboBox* sector_;
  QLabel* facts_;
  QPlainTextEdit* dump_;
};

}  // namespace rz
