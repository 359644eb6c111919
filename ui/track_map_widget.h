// SPDX-License-Identifier: MIT
// The track map: one cell per track of the disk a job reads or writes, cylinders
// side by side and the two heads one above the other, coloured by what the track
// showed; a cell's tooltip lists the track's sectors. The map stays after the job
// until the next disk job starts.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

#include "jobs/track_events.h"

namespace rz {

class TrackMapWidget : public QWidget {
  Q_OBJECT
 public:
  explicit TrackMapWidget(QWidget* parent = nullptr);

  // A disk job begins: every cell of a disk of `trackCount` tracks becomes pending.
  void StartDisk(int trackCount, bool writing);
  void MarkTrackStarted(int track);
  void MarkTrackFinished(const TrackFact& fact);
  // The job has ended: a track it was still on when it stopped was never finished.
  void FinishJob();

  int trackCount() const { return static_cast<int>(cells_.size()); }
  bool writing() const { return writing_; }
  TrackState state(int track) const;
  // The cell's colour, and the text its tooltip shows.
  QColor CellColor(int track) const { return ColorOf(state(track)); }
  QString TooltipText(int track) const;
  // The track under a point of the widget, or -1.
  int TrackAt(const QPoint& pos) const;
  QRect CellRect(int track) const;

  static QColor ColorOf(TrackState state);
  static QString StateText(TrackState state);
  // The status of one sector as the tooltip shows it: the status by the words of the
  // text map (SectorStatusName), "deleted", "FM", joined by blanks; "OK" for none.
  static QString SectorStatusText(const SectorFact& sector);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // A double-click on the cell of `track`.
  void trackDoubleClicked(int track);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Cell {
    TrackState state = TrackState::Pending;
    std::vector<SectorFact> sectors;
  };
  // Cylinders per row of the grid; a disk has 42 or 82 cylinders.
  static constexpr int kCylindersPerRow = 21;
  static constexpr int kMaxTracks = 164;
  int CylinderCount() const { return (trackCount() + 1) / 2; }
  int BlockCount() const;
  QRect GridRect() const;
  int LabelWidth() const;
  int LegendHeight() const;

  std::vector<Cell> cells_;
  bool writing_ = false;
};

}  // namespace rz
