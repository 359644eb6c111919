// SPDX-License-Identifier: MIT
#include "ui/track_map_widget.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "image/d88.h"

namespace rz {

namespace {

constexpr TrackState kLegendStates[] = {TrackState::Pending,      TrackState::InTransfer,
                                        TrackState::Good,         TrackState::SectorErrors,
                                        TrackState::Deleted,      TrackState::Unformatted};
constexpr int kBlockGap = 4;
constexpr int kMinRowHeight = 8;
constexpr int kMinColumnWidth = 12;

QString Hex2(int v) { return QString("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

TrackMapWidget::TrackMapWidget(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMouseTracking(true);
  // An empty 2D grid until the first disk job says otherwise.
  StartDisk(84, false);
}

void TrackMapWidget::StartDisk(int trackCount, bool writing) {
  writing_ = writing;
  cells_.assign(static_cast<size_t>(std::clamp(trackCount, 0, kMaxTracks)), Cell{});
  update();
}

void TrackMapWidget::MarkTrackStarted(int track) {
  if (track < 0 || track >= trackCount()) return;
  Cell& cell = cells_[static_cast<size_t>(track)];
  cell.state = TrackState::InTransfer;
  cell.sectors.clear();
  update(CellRect(track));
}

void TrackMapWidget::MarkTrackFinished(const TrackFact& fact) {
  if (fact.track < 0 || fact.track >= trackCount()) return;
  Cell& cell = cells_[static_cast<size_t>(fact.track)];
  cell.state = fact.state;
  cell.sectors = fact.sectors;
  update(CellRect(fact.track));
}

void TrackMapWidget::FinishJob() {
  bool changed = false;
  for (Cell& cell : cells_) {
    if (cell.state != TrackState::InTransfer) continue;
    cell.state = TrackState::Pending;
    changed = true;
  }
  if (changed) update();
}

TrackState TrackMapWidget::state(int track) const {
  if (track < 0 || track >= trackCount()) return TrackState::Pending;
  return cells_[static_cast<size_t>(track)].state;
}

QColor TrackMapWidget::ColorOf(TrackState state) {
  switch (state) {
    case TrackState::Pending: return QColor(0xD8, 0xD8, 0xD8);
    case TrackState::InTransfer: return QColor(0x2F, 0x7C, 0xF6);
    case TrackState::Good: return QColor(0x43, 0xA0, 0x47);
    case TrackState::SectorErrors: return QColor(0xE5, 0x39, 0x35);
    case TrackState::Deleted: return QColor(0xFB, 0x8C, 0x00);
    case TrackState::Unformatted: return QColor(0x50, 0x50, 0x50);
  }
  return QColor(Qt::black);
}

QString TrackMapWidget::StateText(TrackState state) {
  switch (state) {
    case TrackState::Pending: return tr("未処理");
    case TrackState::InTransfer: return tr("転送中");
    case TrackState::Good: return tr("正常");
    case TrackState::SectorErrors: return tr("エラー");
    case TrackState::Deleted: return tr("削除データ");
    case TrackState::Unformatted: return tr("未フォーマット");
  }
  return {};
}

QString TrackMapWidget::SectorStatusText(const SectorFact& sector) {
  QStringList parts;
  const std::string word = SectorStatusName(sector.status);
  if (!word.empty()) parts << QString::fromStdString(word);
  // A status that itself says deleted data already names it.
  if (sector.deleted && !StatusIsDeleted(sector.status)) parts << "deleted";
  if (sector.fm) parts << "FM";
  return parts.isEmpty() ? QString("OK") : parts.join(' ');
}

QString TrackMapWidget::TooltipText(int track) const {
  if (track < 0 || track >= trackCount()) return {};
  const Cell& cell = cells_[static_cast<size_t>(track)];
  QStringList lines;
  lines << tr("トラック %1 (シリンダ %2, ヘッド %3): %4")
               .arg(track)
               .arg(track / 2)
               .arg(track % 2)
               .arg(StateText(cell.state));
  if (cell.state == TrackState::Unformatted) lines << tr("セクタなし");
  if (!cell.sectors.empty()) {
    lines << tr("C  H  R  N  サイズ 状態");
    for (const SectorFact& s : cell.sectors)
      lines << QString("%1 %2 %3 %4 %5 %6")
                   .arg(Hex2(s.c), Hex2(s.h), Hex2(s.r), Hex2(s.n))
                   .arg(s.dataSize, 5)
                   .arg(SectorStatusText(s));
  }
  return lines.join('\n');
}

int TrackMapWidget::BlockCount() const {
  return std::max(1, (CylinderCount() + kCylindersPerRow - 1) / kCylindersPerRow);
}

int TrackMapWidget::LabelWidth() const { return fontMetrics().horizontalAdvance("00") + 6; }

int TrackMapWidget::LegendHeight() const { return fontMetrics().height() + 6; }

QRect TrackMapWidget::GridRect() const {
  const int label = LabelWidth();
  return QRect(label, 1, std::max(0, width() - label - 2),
               std::max(0, height() - LegendHeight() - 2));
}

QRect TrackMapWidget::CellRect(int track) const {
  if (track < 0 || track >= trackCount()) return {};
  const QRect grid = GridRect();
  const int blocks = BlockCount();
  const int columnWidth = grid.width() / kCylindersPerRow;
  const int rowHeight = (grid.height() - (blocks - 1) * kBlockGap) / (2 * blocks);
  const int cylinder = track / 2, head = track % 2;
  const int block = cylinder / kCylindersPerRow, column = cylinder % kCylindersPerRow;
  return QRect(grid.x() + column * columnWidth,
               grid.y() + block * (2 * rowHeight + kBlockGap) + head * rowHeight,
               columnWidth - 1, rowHeight - 1);
}

int TrackMapWidget::TrackAt(const QPoint& pos) const {
  for (int t = 0; t < trackCount(); ++t)
    if (CellRect(t).contains(pos)) return t;
  return -1;
}

QSize TrackMapWidget::minimumSizeHint() const {
  // Room for the largest disk: four blocks of two rows.
  const int gridHeight = 8 * kMinRowHeight + 3 * kBlockGap;
  int legend = 0;
  for (TrackState s : kLegendStates)
    legend += fontMetrics().height() + 4 + fontMetrics().horizontalAdvance(StateText(s)) + 10;
  return QSize(std::max(LabelWidth() + kCylindersPerRow * kMinColumnWidth, legend),
               gridHeight + LegendHeight() + 2);
}

QSize TrackMapWidget::sizeHint() const { return minimumSizeHint(); }

void TrackMapWidget::paintEvent(QPaintEvent* event) {
  // A job repaints one cell at a time: only what lies in the damaged area is drawn,
  // and the texts (labels, legend) only when their area is part of it.
  const QRect damaged = event->rect();
  QPainter p(this);
  const QRect grid = GridRect();
  const int blocks = BlockCount();
  const int rowHeight = (grid.height() - (blocks - 1) * kBlockGap) / (2 * blocks);
  p.setPen(palette().color(QPalette::WindowText));
  for (int b = 0; b < blocks; ++b) {
    // The first cylinder of each block of rows, at the left.
    const QRect label(0, grid.y() + b * (2 * rowHeight + kBlockGap), LabelWidth() - 4,
                      2 * rowHeight);
    if (label.intersects(damaged))
      p.drawText(label, Qt::AlignRight | Qt::AlignVCenter, QString::number(b * kCylindersPerRow));
  }
  for (int t = 0; t < trackCount(); ++t) {
    const QRect cell = CellRect(t);
    if (cell.intersects(damaged)) p.fillRect(cell, CellColor(t));
  }

  // The legend under the grid.
  const int y = height() - LegendHeight() + 3;
  if (!QRect(0, y, width(), LegendHeight()).intersects(damaged)) return;
  const int swatch = fontMetrics().height() - 4;
  int x = LabelWidth();
  for (TrackState s : kLegendStates) {
    p.fillRect(QRect(x, y + 2, swatch, swatch), ColorOf(s));
    x += swatch + 4;
    const QString text = StateText(s);
    p.drawText(QRect(x, y, fontMetrics().horizontalAdvance(text) + 2, fontMetrics().height()),
               Qt::AlignLeft | Qt::AlignVCenter, text);
    x += fontMetrics().horizontalAdvance(text) + 10;
  }
}

void TrackMapWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  const int track = TrackAt(event->position().toPoint());
  if (track >= 0) emit trackDoubleClicked(track);
  QWidget::mouseDoubleClickEvent(event);
}

bool TrackMapWidget::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const int track = TrackAt(help->pos());
    if (track < 0) {
      QToolTip::hideText();
      e->ignore();
    } else {
      // Fixed pitch, so that the sector columns line up.
      QToolTip::showText(help->globalPos(),
                         "<pre style=\"margin:0\">" + TooltipText(track).toHtmlEscaped() + "</pre>",
                         this, CellRect(track));
    }
    return true;
  }
  return QWidget::event(e);
}

}  // namespace rz
