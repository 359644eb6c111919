// SPDX-License-Identifier: MIT
// Repairing a stored disk from the disk list: the list offers the tracks with error
// sectors, the form runs the repair as a read job with progress in its track map, and
// only the chosen disk of the file changes.
#include <QDir>
#include <QInputDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>
#include <algorithm>

#include "image/d88.h"
#include "support/ui_fixture.h"
#include "ui/disk_list_dialog.h"
#include "ui/ids.h"
#include "ui/track_map_widget.h"

namespace rz::test {

namespace {

using Bytes = std::vector<uint8_t>;

// The sample floppy as an earlier read stored it: another label, write-protected,
// and on track 2 a sector with a data CRC error and other data.
Bytes StoredWithError() {
  Bytes d = sim::VirtualClient::SampleDisk();
  std::fill(d.begin(), d.begin() + 16, uint8_t{0});
  std::copy_n("OLD", 3, d.begin());
  d[kDiskProtectOffset] = 0x10;
  const uint32_t at = GetLe32(&d[kTrackTableOffset + 4 * 2]);
  SectorHeader h = SectorHeader::Unpack(&d[at]);
  h.status = kStatusDataCrc;
  h.Pack(&d[at]);
  d[at + kSectorHeaderSize] ^= 0x5A;
  return d;
}

// The repaired disk: the floppy's tracks under the old label.
Bytes Repaired() {
  Bytes d = sim::VirtualClient::SampleDisk();
  const Bytes old = StoredWithError();
  std::copy(old.begin(), old.begin() + 0x1C, d.begin());
  return d;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace

class RepairTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { QDir::setCurrent(QDir::tempPath()); }
  void repairFromTheDiskList_data();
  void repairFromTheDiskList();
  void malformedTrackListIsAskedAgain();
};

void RepairTest::repairFromTheDiskList_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<QString>("typed");    // what the user leaves in the track field
  QTest::addColumn<int>("tracksRead");
  // The sample floppy has error sectors of its own on track 6: the stored copy too.
  QTest::newRow("offered tracks, read mode") << int(kModeReceiveDisk) << QString() << 2;
  QTest::newRow("typed track, write-back mode") << int(kModeSendDisk) << QString("2") << 1;
  QTest::newRow("empty field: tracks with errors") << int(kModeReceiveDisk) << QString(" ") << 2;
}

void RepairTest::repairFromTheDiskList() {
  QFETCH(int, mode);
  QFETCH(QString, typed);
  QFETCH(int, tracksRead);
  WindowSession s;
  sim::SimOptions options;
  options.drives[0].disk = sim::VirtualClient::SampleDisk();
  QVERIFY(s.Start(options, mode));
  const Bytes first = DiskBytes("A", 0x00, 0x00, 0);
  const Bytes third = DiskBytes("C", 0x00, 0x00, 0);
  QVERIFY(WriteFile(s.scratch.workFolder() + "three.d88", Concat({first, StoredWithError(), third})));
  Edit(s.form(), kIdcImageFile)->setText("three.d88");

  QString offered;
  s.recorder.OnDialog([&](QDialog& d) {
    if (auto* input = qobject_cast<QInputDialog*>(&d)) {
      offered = input->textValue();
      if (!typed.isNull()) input->setTextValue(typed);
      return int(QDialog::Accepted);
    }
    auto* list = qobject_cast<DiskListDialog*>(&d);
    if (list == nullptr) return int(QDialog::Rejected);
    list->list()->clearSelection();
    list->list()->topLevelItem(1)->setSelected(true);
    list->actionButton("修復...")->click();
    return list->result();
  });
  QSignalSpy ended(s.form(), &MainForm::jobEnded);
  static_cast<QPushButton*>(s.form()->control(kIdcDiskListButton))->click();
  QVERIFY(s.form()->JobRunning());
  QVERIFY(ended.wait(300000));  // a hang guard only

  QCOMPARE(offered, QString("2,6"));
  const QStringList lines = s.form()->LogLines();
  QVERIFY2(lines.contains("ディスク 2 を修復しました."), qPrintable(lines.join('\n')));
  QCOMPARE(ReadFile(s.scratch.workFolder() + "three.d88"), Concat({first, Repaired(), third}));
  // Only the tracks asked for were read; the map shows them, the rest stays pending.
  const std::vector<uint8_t> codes = s.client->stats().commandCodes;
  QCOMPARE(int(std::count(codes.begin(), codes.end(), uint8_t{5}) + std::count(codes.begin(), codes.end(), uint8_t{4})),
           tracksRead);
  TrackMapWidget* map = s.form()->trackMap();
  QCOMPARE(map->trackCount(), 84);
  QCOMPARE(map->state(2), TrackState::Good);
  QCOMPARE(map->state(6), tracksRead == 2 ? TrackState::SectorErrors : TrackState::Pending);
  QCOMPARE(map->state(0), TrackState::Pending);
  QVERIFY(static_cast<QPushButton*>(s.form()->control(kIdcExecute))->isEnabled());
}

// A list that names no tracks of the disk's media is refused with a box, and the
// question comes again; giving up there runs nothing and leaves the file alone.
void RepairTest::malformedTrackListIsAskedAgain() {
  WindowSession s;
  sim::SimOptions options;
  options.drives[0].disk = sim::VirtualClient::SampleDisk();
  QVERIFY(s.Start(options, kModeReceiveDisk));
  const Bytes file = StoredWithError();
  QVERIFY(WriteFile(s.scratch.workFolder() + "one.d88", file));
  Edit(s.form(), kIdcImageFile)->setText("one.d88");
  int asked = 0;
  s.recorder.OnDialog([&](QDialog& d) {
    if (auto* input = qobject_cast<QInputDialog*>(&d)) {
      input->setTextValue("0-3,84");
      return int(++asked == 1 ? QDialog::Accepted : QDialog::Rejected);
    }
    auto* list = qobject_cast<DiskListDialog*>(&d);
    if (list == nullptr) return int(QDialog::Rejected);
    list->list()->topLevelItem(0)->setSelected(true);
    list->actionButton("修復...")->click();
    return list->result();
  });
  static_cast<QPushButton*>(s.form()->control(kIdcDiskListButton))->click();
  QCOMPARE(asked, 2);
  QVERIFY(!s.form()->JobRunning());
  const auto errors = std::count_if(s.recorder.boxes.begin(), s.recorder.boxes.end(), [](const ShownBox& b) {
    return b.isMessageBox && b.text.contains("84") && b.icon == QMessageBox::Critical;
  });
  QCOMPARE(int(errors), 1);
  QCOMPARE(ReadFile(s.scratch.workFolder() + "one.d88"), file);
}

}  // namespace rz::test

QTEST_MAIN(rz::test::RepairTest)
#include "repair_test.moc"
