// SPDX-License-Identifier: MIT
// The form's 連続読み込み box: shown in mode 2 only, and what the job gets from it; the
// disk field of mode 3 takes a range of disks (within its three characters).
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "support/ui_fixture.h"
#include "ui/ids.h"

namespace rz::test {

// Runs one job in each of three modes and checks which options reach it. Each row starts in
// another mode, ticks the batch box, switches to the mode under test, types into the disk field
// and presses execute. The port names a device that does not exist, so the job ends early, and
// lastJob then shows what the form handed over.
class BatchBoxTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { QDir::setCurrent(QDir::tempPath()); }
  void batchBoxPerMode_data();
  void batchBoxPerMode();
};

void BatchBoxTest::batchBoxPerMode_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<bool>("shown");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("diskField");
  QTest::newRow("ROMs") << kModeReceiveRoms << false << "" << "";
  QTest::newRow("read a disk") << kModeReceiveDisk << true << "GAME{n}" << "GAME{n}";
  QTest::newRow("write back a range") << kModeSendDisk << false << "1-3" << "1-3";
}

void BatchBoxTest::batchBoxPerMode() {
  QFETCH(int, mode);
  QFETCH(bool, shown);
  QFETCH(QString, typed);
  QFETCH(QString, diskField);
  Scratch scratch;
  BoxRecorder recorder;
  // The starting mode differs from the tested one, so that SelectMode makes a real change: reading
  // a disk starts from 3, the other rows from 2.
  scratch.WriteIni({QString("COMMON/MODE=%1").arg(mode == kModeReceiveDisk ? 3 : 2),
                    "FOLDER/OUTPUT=" + scratch.workFolder(), "PORTS/COM1=/nonexistent/rz-tty"});
  auto window = MakeWindow(scratch, recorder);
  // isVisible is true only when the parents are shown as well, so the window must be up before the
  // check.
  window->show();
  MainForm* form = window->form();
  auto* box = static_cast<QCheckBox*>(form->control(kIdcBatch));
  QVERIFY(box != nullptr);
  QCOMPARE(box->text(), QString("連続読み込み"));
  // Ticked in every row, so the rows that hide the box also prove that a hidden tick does not
  // reach the job.
  box->setChecked(true);
  form->SelectMode(mode);
  QCOMPARE(box->isVisible(), shown);
  auto* disk = static_cast<QLineEdit*>(form->control(kIdcDiskField));
  // Typing then replaces what the mode put there; with a "1" left in place, "1-3" would be added
  // to it. Key clicks also pass the field's input limits, which setText can bypass.
  disk->selectAll();
  QTest::keyClicks(disk, typed);
  QCOMPARE(disk->text(), diskField);
  static_cast<QLineEdit*>(form->control(kIdcImageFile))->setText("img");
  QSignalSpy ended(form, &MainForm::jobEnded);
  static_cast<QPushButton*>(form->control(kIdcExecute))->click();
  // The job may end during the click itself. The count is looked at first because wait sees only
  // signals that come after it starts.
  QVERIFY(ended.count() > 0 || ended.wait(60000));  // the port cannot open: ends at once
  QCOMPARE(form->lastJob().batch, shown);
  if (mode != kModeReceiveRoms) QCOMPARE(QString::fromStdString(form->lastJob().diskField), diskField);
}

}  // namespace rz::test

QTEST_MAIN(rz::test::BatchBoxTest)
#include "batch_box_test.moc"
