// SPDX-License-Identifier: MIT
#include "ui/sector_view_dialog.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/sector_dump.h"
#include "ui/track_map_widget.h"

namespace rz {

namespace {

// Lets the user browse a disk's sectors as a hex and text dump. The track box drives ShowTrack,
// which refills the sector list and then calls ShowSector; the sector list drives ShowSector
// directly. ShowSector takes the track from the spin box, not from a parameter, so the box must
// hold the new track before ShowTrack runs. Hex2 pads to two digits: 10 becomes "0A".
QString Hex2(int v) { return QString("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

SectorViewDialog::SectorViewDialog(DiskTracks disk, int track, int sectorIndex, QWidget* parent)
    : QDialog(parent), disk_(std::move(disk)) {
  setWindowTitle(tr("セクタ表示"));
  track_ = new QSpinBox(this);
  // With no tracks, max(0, 0 - 1) gives the range 0 to 0; track 0 then fails the bounds checks and
  // the dialog reports that there is no sector.
  track_->setRange(0, std::max(0, static_cast<int>(disk_.tracks.size()) - 1));
  sector_ = new QComboBox(this);
  sector_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  facts_ = new QLabel(this);
  dump_ = new QPlainTextEdit(this);
  dump_->setReadOnly(true);
  dump_->setLineWrapMode(QPlainTextEdit::NoWrap);
  dump_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // A full dump line takes 5 columns for a four-digit offset and its colon, 16 * 3 = 48 for the
  // hex, 2 spaces and up to 16 of text: 71, so 80 leaves a margin.
  dump_->setMinimumSize(dump_->fontMetrics().horizontalAdvance(QString(80, '0')),
                        dump_->fontMetrics().lineSpacing() * 18);
  auto* close = new QPushButton(tr("閉じる"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  auto* choose = new QHBoxLayout;
  choose->addWidget(new QLabel(tr("トラック"), this));
  choose->addWidget(track_);
  choose->addWidget(new QLabel(tr("セクタ"), this));
  choose->addWidget(sector_);
  choose->addWidget(facts_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choose);
  layout->addWidget(dump_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  layout->addLayout(buttons);

  connect(track_, &QSpinBox::valueChanged, this, [this](int t) { ShowTrack(t); });
  connect(sector_, &QComboBox::currentIndexChanged, this, [this](int i) { ShowSector(i); });
  const int start = std::clamp(track, 0, track_->maximum());
  {
    // The signal is held back so that ShowTrack runs once, from the call below. That call can't be
    // left to the signal: setting 0 on a fresh box changes nothing and emits nothing.
    const QSignalBlocker block(track_);
    track_->setValue(start);
  }
  ShowTrack(start);
  // Position 0 is already selected; a position outside the track leaves the first sector shown.
  if (sectorIndex > 0 && sectorIndex < sector_->count()) sector_->setCurrentIndex(sectorIndex);
}

QString SectorViewDialog::dumpText() const { return dump_->toPlainText(); }

QString SectorViewDialog::sectorLine() const { return facts_->text(); }

void SectorViewDialog::ShowTrack(int track) {
  const QSignalBlocker block(sector_);
  sector_->clear();
  if (track >= 0 && track < static_cast<int>(disk_.tracks.size())) {
    for (const D88Sector& s : disk_.tracks[static_cast<size_t>(track)].sectors)
      sector_->addItem(QString("R=%1").arg(Hex2(s.r)));
  }
  sector_->setCurrentIndex(sector_->count() > 0 ? 0 : -1);
  ShowSector(sector_->currentIndex());
}

void SectorViewDialog::ShowSector(int index) {
  const int track = track_->value();
  const std::vector<D88Sector>* sectors = track >= 0 && track < static_cast<int>(disk_.tracks.size())
                                                ? &disk_.tracks[static_cast<size_t>(track)].sectors
                                                : nullptr;
  if (sectors == nullptr || index < 0 || index >= static_cast<int>(sectors->size())) {
    facts_->setText(tr("セクタなし"));
    dump_->setPlainText({});
    return;
  }
  const D88Sector& s = (*sectors)[static_cast<size_t>(index)];
  facts_->setText(tr("C %1 H %2 R %3 N %4  %5 バイト  %6")
                      .arg(Hex2(s.c), Hex2(s.h), Hex2(s.r), Hex2(s.n))
                      .arg(s.data.size())
                      .arg(TrackMapWidget::SectorStatusText(FactOfSector(s))));
  dump_->setPlainText(QString::fromStdString(SectorDumpText(s.data.data(), s.data.size())));
}

}  // namespace rz
