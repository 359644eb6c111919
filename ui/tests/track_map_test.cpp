// SPDX-License-Identifier: MIT
// The track map: cell states and colours from recorded track facts, the tooltip's
// sector lines, facts handed over from the job's thread, the cell geometry of both
// disk sizes, and a track left in transfer by a stopped job.
#include <QHelpEvent>
#include <QScreen>
#include <QToolTip>
#include <QtTest>
#include <thread>

#include "ui/track_map_widget.h"
#include "ui/window_track_observer.h"

// Feeds track facts to the map widget and checks what it then holds, says and paints. Most tests
// call the widget directly in the order a job would: start the disk, start a track, finish it with
// a fact, finish the job. One goes through the observer from a second thread, where the calls only
// take effect once the GUI thread runs its events. The tests that read the screen or a tooltip
// need the window exposed first. Declaring the enum as a metatype lets the data rows carry it
// through QFETCH.
Q_DECLARE_METATYPE(rz::TrackState)

namespace rz::test {

namespace {

// Cylinder 6 and head 1 are fixed because the table-driven test puts its sectors on track 13 (6 *
// 2 + 1). The size follows from n by shifting: 0 gives 128 bytes, 1 gives 256, 3 gives 1024.
SectorFact Sector(uint8_t r, uint8_t n, uint8_t status = 0, bool deleted = false, bool fm = false) {
  SectorFact s;
  s.c = 6;
  s.h = 1;
  s.r = r;
  s.n = n;
  s.status = status;
  s.deleted = deleted;
  s.fm = fm;
  s.dataSize = static_cast<uint16_t>(128u << n);
  return s;
}

using Sectors = std::vector<SectorFact>;

}  // namespace

class TrackMapTest : public QObject {
  Q_OBJECT
 private slots:
  void cellFromFacts_data();
  void cellFromFacts();
  void statesHaveDistinctColours();
  void factsFromTheJobThread();
  void stoppedJobLeavesNoTrackInTransfer();
  void screenShowsTheLastStateOfEveryCell();
  void cellGeometry_data();
  void cellGeometry();
  void tooltipOnACell();
  void statusWordsAreTheTextMaps();
};

// The sector lines are those the tooltip must contain, not its full text: the "data crc" row has
// two sectors but names only the bad one. IDs and unknown status bytes appear in hex, so sector 10
// reads 0A, while sizes are decimal.
void TrackMapTest::cellFromFacts_data() {
  QTest::addColumn<Sectors>("sectors");
  QTest::addColumn<rz::TrackState>("state");
  QTest::addColumn<QString>("stateText");
  QTest::addColumn<QStringList>("sectorLines");

  QTest::newRow("good") << Sectors{Sector(1, 1), Sector(2, 1)} << TrackState::Good << "正常"
                        << QStringList{"06 01 01 01   256 OK", "06 01 02 01   256 OK"};
  QTest::newRow("data crc") << Sectors{Sector(1, 1), Sector(7, 1, 0xB0)} << TrackState::SectorErrors
                            << "エラー" << QStringList{"06 01 07 01   256 DATA CRC"};
  QTest::newRow("id crc") << Sectors{Sector(10, 1, 0xA0)} << TrackState::SectorErrors << "エラー"
                          << QStringList{"06 01 0A 01   256 ID CRC"};
  QTest::newRow("missing mark") << Sectors{Sector(13, 1, 0xF0)} << TrackState::SectorErrors
                                << "エラー" << QStringList{"06 01 0D 01   256 no address mark"};
  QTest::newRow("status of no known meaning") << Sectors{Sector(14, 1, 0x55)} << TrackState::SectorErrors
                                              << "エラー" << QStringList{"06 01 0E 01   256 status 55"};
  QTest::newRow("deleted") << Sectors{Sector(1, 1), Sector(5, 1, 0, true)} << TrackState::Deleted
                           << "削除データ" << QStringList{"06 01 05 01   256 deleted"};
  QTest::newRow("error wins over deleted")
      << Sectors{Sector(5, 1, 0, true), Sector(6, 1, 0xB0)} << TrackState::SectorErrors << "エラー"
      << QStringList{"06 01 05 01   256 deleted", "06 01 06 01   256 DATA CRC"};
  // One deleted sector is enough to make the whole track Deleted, whereas FM shows only in the
  // sector lines and leaves the state alone.
  QTest::newRow("single density, mixed sizes")
      << Sectors{Sector(1, 0, 0, false, true), Sector(2, 3, 0, true, true)} << TrackState::Deleted
      << "削除データ" << QStringList{"06 01 01 00   128 FM", "06 01 02 03  1024 deleted FM"};
  QTest::newRow("unformatted") << Sectors{} << TrackState::Unformatted << "未フォーマット"
                               << QStringList{"セクタなし"};
}

void TrackMapTest::cellFromFacts() {
  QFETCH(Sectors, sectors);
  QFETCH(rz::TrackState, state);
  QFETCH(QString, stateText);
  QFETCH(QStringList, sectorLines);

  TrackMapWidget map;
  map.StartDisk(84, false);
  TrackFact fact;
  fact.track = 13;
  fact.sectors = sectors;
  // The state comes from the classifier rather than from the row, so the comparison below checks
  // the classification as well as what the widget stores.
  fact.state = ClassifyTrack(sectors);
  map.MarkTrackStarted(13);
  QCOMPARE(map.state(13), TrackState::InTransfer);
  map.MarkTrackFinished(fact);

  QCOMPARE(map.state(13), state);
  QCOMPARE(map.CellColor(13), TrackMapWidget::ColorOf(state));
  // Only that cell changed.
  QCOMPARE(map.state(12), TrackState::Pending);
  QCOMPARE(map.state(14), TrackState::Pending);

  const QStringList lines = map.TooltipText(13).split('\n');
  QCOMPARE(lines.first(), "トラック 13 (シリンダ 6, ヘッド 1): " + stateText);
  for (const QString& l : sectorLines) QVERIFY2(lines.contains(l), qPrintable(map.TooltipText(13)));
  if (!sectors.empty()) {
    QCOMPARE(lines.at(1), QString("C  H  R  N  サイズ 状態"));
    // The two extra lines are the track's state line and the column heading, which leaves exactly
    // one line per sector.
    QCOMPARE(lines.size(), 2 + static_cast<int>(sectors.size()));
  }
}

void TrackMapTest::statesHaveDistinctColours() {
  const TrackState states[] = {TrackState::Pending, TrackState::InTransfer,  TrackState::Good,
                               TrackState::SectorErrors, TrackState::Deleted,
                               TrackState::Unformatted};
  for (TrackState a : states)
    for (TrackState b : states) {
      if (a == b) continue;
      QVERIFY(TrackMapWidget::ColorOf(a) != TrackMapWidget::ColorOf(b));
      QVERIFY(TrackMapWidget::StateText(a) != TrackMapWidget::StateText(b));
    }
}

void TrackMapTest::factsFromTheJobThread() {
  TrackMapWidget map;
  WindowTrackObserver observer(&map);
  TrackFact bad;
  // Tracks count from 0, so 163 is the last one of a 164-track disk and 164 the first one outside
  // it.
  bad.track = 163;
  bad.sectors = {Sector(1, 1, 0xA0)};
  bad.state = TrackState::SectorErrors;
  TrackFact outside;
  outside.track = 164;  // past the disk: dropped
  outside.state = TrackState::Good;
  std::thread job([&] {
    observer.DiskStarted(164, true);
    observer.TrackStarted(0);
    observer.TrackStarted(163);
    observer.TrackFinished(bad);
    observer.TrackStarted(164);
    observer.TrackFinished(outside);
  });
  // Joining first means all six calls have been made, so the old track count below shows that they
  // are queued and not merely late.
  job.join();
  // Queued: nothing has reached the map until the GUI thread runs its events.
  QCOMPARE(map.trackCount(), 84);
  QCoreApplication::processEvents();
  QCOMPARE(map.trackCount(), 164);
  QVERIFY(map.writing());
  QCOMPARE(map.state(0), TrackState::InTransfer);
  QCOMPARE(map.state(163), TrackState::SectorErrors);
  QVERIFY(map.TooltipText(163).contains("ID CRC"));
  // A track outside the disk has an empty tooltip, not one with a state line.
  QCOMPARE(map.TooltipText(164), QString());

  // A detached observer reaches nothing.
  observer.Detach();
  // Had this call got through, the count would drop to 84; staying at 164 shows it was dropped.
  std::thread late([&] { observer.DiskStarted(84, false); });
  late.join();
  QCoreApplication::processEvents();
  QCOMPARE(map.trackCount(), 164);
}

void TrackMapTest::stoppedJobLeavesNoTrackInTransfer() {
  TrackMapWidget map;
  map.StartDisk(84, false);
  TrackFact done;
  done.track = 0;
  done.sectors = {Sector(1, 1)};
  done.state = TrackState::Good;
  map.MarkTrackStarted(0);
  map.MarkTrackFinished(done);
  map.MarkTrackStarted(1);
  // Track 1 was started but never finished, so it goes back to Pending, while the finished track 0
  // keeps its state.
  map.FinishJob();
  QCOMPARE(map.state(0), TrackState::Good);
  QCOMPARE(map.state(1), TrackState::Pending);
  // The map stays after the job; the next disk starts empty.
  QCOMPARE(map.trackCount(), 84);
  map.StartDisk(164, false);
  QCOMPARE(map.state(0), TrackState::Pending);
  // The colour alone would not show sector lines left over from the previous disk, so the tooltip
  // is checked too.
  QVERIFY(!map.TooltipText(0).contains("OK"));
}

// A job repaints the map one cell at a time; what reaches the screen after a run of
// such partial repaints is the last state of every cell, and the legend drawn once.
void TrackMapTest::screenShowsTheLastStateOfEveryCell() {
  TrackMapWidget map;
  map.resize(map.sizeHint() * 2);
  map.show();
  QVERIFY(QTest::qWaitForWindowExposed(&map));
  map.StartDisk(84, false);
  QCoreApplication::processEvents();
  const auto onScreen = [&] { return map.screen()->grabWindow(map.winId()).toImage(); };
  const QImage first = onScreen();
  // A null grab means the platform gives no access to screen contents, so the test is skipped
  // rather than failed.
  if (first.isNull()) QSKIP("this platform cannot show what is on the screen");
  const TrackState states[] = {TrackState::Good, TrackState::SectorErrors, TrackState::Deleted,
                               TrackState::Unformatted};
  // Every third track is used, so painted cells have untouched neighbours. The state index cycles:
  // track 0 is Good, 3 SectorErrors, 6 Deleted, 9 Unformatted, 12 Good again.
  for (int t = 0; t < 84; t += 3) {
    map.MarkTrackStarted(t);
    // Running the events after each change lets that cell be painted by itself; otherwise Qt could
    // merge the updates into one larger repaint and the partial ones would go untested.
    QCoreApplication::processEvents();
    TrackFact fact;
    fact.track = t;
    fact.state = states[(t / 3) % 4];
    map.MarkTrackFinished(fact);
    QCoreApplication::processEvents();
  }
  // Track 1 is not a multiple of 3, so it was still Pending; leaving it started puts an InTransfer
  // cell in the final picture as well.
  map.MarkTrackStarted(1);
  QCoreApplication::processEvents();
  const QImage shown = onScreen();
  const qreal ratio = shown.devicePixelRatio();
  for (int t = 0; t < 84; ++t) {
    // Cell rectangles are in logical pixels but the grab is in device pixels, so positions are
    // scaled; at ratio 2, point (10, 20) is read at (20, 40).
    const QPoint at = map.CellRect(t).center() * ratio;
    QCOMPARE(QColor(shown.pixel(at)), map.CellColor(t));
  }
  // Below the grid, the legend is as the first full painting left it.
  const int legendTop = map.CellRect(83).bottom() + 2;
  for (int y = legendTop; y < map.height(); ++y)
    for (int x = 0; x < map.width(); ++x)
      QCOMPARE(shown.pixel(QPoint(x, y) * ratio), first.pixel(QPoint(x, y) * ratio));
}

void TrackMapTest::cellGeometry_data() {
  QTest::addColumn<int>("tracks");
  QTest::addColumn<int>("width");
  QTest::newRow("2D at the form's width") << 84 << 540;
  QTest::newRow("2HD at the form's width") << 164 << 540;
  QTest::newRow("2HD at the smallest width") << 164 << 0;
}

void TrackMapTest::cellGeometry() {
  QFETCH(int, tracks);
  QFETCH(int, width);
  TrackMapWidget map;
  map.StartDisk(tracks, false);
  // The width 0 of the last row loses to the minimum size hint here, which is how that row tests
  // the narrowest map.
  map.resize(std::max(width, map.minimumSizeHint().width()), map.sizeHint().height());
  for (int t = 0; t < tracks; ++t) {
    const QRect r = map.CellRect(t);
    QVERIFY2(r.width() >= 4 && r.height() >= 4, qPrintable(QString::number(t)));
    QVERIFY(map.rect().contains(r));
    // Hit testing must be the inverse of the cell layout, or a tooltip would describe a different
    // track from the one under the pointer.
    QCOMPARE(map.TrackAt(r.center()), t);
    // Head 1 sits right under head 0 of the same cylinder.
    if (t % 2 == 1) {
      QCOMPARE(r.left(), map.CellRect(t - 1).left());
      QVERIFY(r.top() > map.CellRect(t - 1).bottom());
    }
  }
  // Each pair is compared once, since b starts after a; for 164 tracks that is 13366 pairs.
  for (int a = 0; a < tracks; ++a)
    for (int b = a + 1; b < tracks; ++b) QVERIFY(!map.CellRect(a).intersects(map.CellRect(b)));
  QCOMPARE(map.TrackAt(QPoint(0, 0)), -1);
}

void TrackMapTest::tooltipOnACell() {
  TrackMapWidget map;
  map.resize(540, map.sizeHint().height());
  map.show();
  QVERIFY(QTest::qWaitForWindowExposed(&map));
  TrackFact fact;
  fact.track = 6;
  fact.sectors = {Sector(7, 1, 0xB0)};
  fact.state = TrackState::SectorErrors;
  // No disk is started here: a new map already has 84 tracks, so track 6 is accepted.
  map.MarkTrackFinished(fact);
  const QPoint at = map.CellRect(6).center();
  // Sending the help event directly avoids moving the real pointer and waiting for the hover
  // delay. It takes the position twice, in widget and in global coordinates.
  QHelpEvent help(QEvent::ToolTip, at, map.mapToGlobal(at));
  QApplication::sendEvent(&map, &help);
  QTRY_VERIFY(QToolTip::isVisible());
  QVERIFY2(QToolTip::text().contains(map.TooltipText(6).split('\n').first()),
           qPrintable(QToolTip::text()));
  QVERIFY(QToolTip::text().contains("06 01 07 01   256 DATA CRC"));
  // Away from the cells there is none.
  QHelpEvent away(QEvent::ToolTip, QPoint(0, 0), map.mapToGlobal(QPoint(0, 0)));
  QApplication::sendEvent(&map, &away);
  // Polled, because a tooltip may take a moment to disappear after it is told to hide.
  QTRY_VERIFY(!QToolTip::isVisible());
}

// The tooltip names every error status by the words of the text map's one table.
void TrackMapTest::statusWordsAreTheTextMaps() {
  // Status 0 is left out because it is a sector without error. The counter is an int since a
  // uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int status = 1; status < 256; ++status) {
    const auto byte = static_cast<uint8_t>(status);
    QCOMPARE(TrackMapWidget::SectorStatusText(Sector(1, 1, byte)), QString::fromStdString(SectorStatusName(byte)));
  }
}

}  // namespace rz::test

QTEST_MAIN(rz::test::TrackMapTest)
#include "track_map_test.moc"
