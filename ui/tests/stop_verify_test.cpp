// SPDX-License-Identifier: MIT
// The 中断 button and the verify box of the form, and the track map during real jobs
// against the in-process virtual client: a full read of the sample disk, a read
// stopped half way, a write-back.
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "image/d88.h"
#include "sim/virtual_client.h"
#include "support/ui_fixture.h"
#include "ui/ids.h"
#include "ui/track_map_widget.h"

namespace rz::test {

namespace {

QPushButton* Button(MainForm* form, int id) { return static_cast<QPushButton*>(form->control(id)); }
QCheckBox* VerifyBox(MainForm* form) { return static_cast<QCheckBox*>(form->control(kIdcVerify)); }

uint32_t SizeField(const std::vector<uint8_t>& d) {
  return GetLe32(d.data() + kDiskSizeOffset);
}

// What the sample disk's tracks show.
TrackState SampleTrackState(int track) {
  if (track == 4) return TrackState::Deleted;
  if (track == 6) return TrackState::SectorErrors;
  if (track >= 80) return TrackState::Unformatted;
  return TrackState::Good;
}

struct Session : WindowSession {
  TrackMapWidget* map() const { return form()->trackMap(); }
};

}  // namespace

class StopVerifyTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { QDir::setCurrent(QDir::tempPath()); }
  void verifyBoxPerMode_data();
  void verifyBoxPerMode();
  void resumeBoxPerMode_data();
  void resumeBoxPerMode();
  void stopButtonIdle();
  void readFillsTheTrackMap();
  void stopDuringARead();
  void writeBackFillsTheTrackMap();
};

void StopVerifyTest::verifyBoxPerMode_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<bool>("shown");
  QTest::newRow("client upload") << kModeUploadClient << false;
  QTest::newRow("ROMs") << kModeReceiveRoms << false;
  QTest::newRow("read a disk") << kModeReceiveDisk << false;
  QTest::newRow("write back") << kModeSendDisk << true;
  QTest::newRow("loader upload") << kModeUploadLoader << false;
}

void StopVerifyTest::verifyBoxPerMode() {
  QFETCH(int, mode);
  QFETCH(bool, shown);
  Scratch scratch;
  BoxRecorder recorder;
  // Start in another mode, so that switching is what sets the box up.
  scratch.WriteIni({QString("COMMON/MODE=%1").arg(mode == kModeSendDisk ? 2 : 3),
                    "FOLDER/OUTPUT=" + scratch.workFolder(), "PORTS/COM1=/nonexistent/rz-tty"});
  auto window = MakeWindow(scratch, recorder);
  window->show();
  MainForm* form = window->form();
  QCheckBox* box = VerifyBox(form);
  QVERIFY(box != nullptr);
  QCOMPARE(box->text(), QString("書き込み後に照合"));
  box->setChecked(true);
  form->SelectMode(mode);
  QCOMPARE(box->isVisible(), shown);
  QCOMPARE(box->isEnabled(), shown);
  // A box ticked in mode 3 means nothing in the other modes, and the job gets that.
  QCOMPARE(form->verifyChecked(), shown);
  Edit(form, kIdcImageFile)->setText("img");
  QSignalSpy ended(form, &MainForm::jobEnded);
  Button(form, kIdcExecute)->click();
  QVERIFY(ended.count() > 0 || ended.wait(60000));  // the port cannot open: ends at once
  QCOMPARE(form->lastJob().mode, mode);
  QCOMPARE(form->lastJob().verify, shown);
  if (shown) {
    box->setChecked(false);
    Button(form, kIdcExecute)->click();
    QVERIFY(ended.count() > 1 || ended.wait(60000));
    QVERIFY(!form->lastJob().verify);
  }
}

void StopVerifyTest::resumeBoxPerMode_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<bool>("shown");
  QTest::newRow("ROMs") << kModeReceiveRoms << false;
  QTest::newRow("read a disk") << kModeReceiveDisk << true;
  QTest::newRow("write back") << kModeSendDisk << false;
}

// The 続きから読み込む box belongs to the reception; the job gets it with the line
// retries of the settings.
void StopVerifyTest::resumeBoxPerMode() {
  QFETCH(int, mode);
  QFETCH(bool, shown);
  Scratch scratch;
  BoxRecorder recorder;
  scratch.WriteIni({QString("COMMON/MODE=%1").arg(mode == kModeReceiveDisk ? 3 : 2),
                    "FOLDER/OUTPUT=" + scratch.workFolder(), "PORTS/COM1=/nonexistent/rz-tty",
                    "PARAMETER/LINERETRIES=7"});
  auto window = MakeWindow(scratch, recorder);
  window->show();
  MainForm* form = window->form();
  QCheckBox* box = form->resumeBox();
  QVERIFY(box != nullptr);
  QCOMPARE(box->text(), QString("続きから読み込む"));
  box->setChecked(true);
  form->SelectMode(mode);
  QCOMPARE(box->isVisible(), shown);
  QCOMPARE(form->resumeChecked(), shown);
  Edit(form, kIdcImageFile)->setText("img");
  QSignalSpy ended(form, &MainForm::jobEnded);
  Button(form, kIdcExecute)->click();
  QVERIFY(ended.count() > 0 || ended.wait(60000));  // the port cannot open: ends at once
  QCOMPARE(form->lastJob().resume, shown);
  QCOMPARE(form->lastJob().lineRetries, 7);
  if (shown) {
    box->setChecked(false);
    Button(form, kIdcExecute)->click();
    QVERIFY(ended.count() > 1 || ended.wait(60000));
    QVERIFY(!form->lastJob().resume);
  }
}

void StopVerifyTest::stopButtonIdle() {
  Scratch scratch;
  BoxRecorder recorder;
  scratch.WriteIni({"COMMON/MODE=2", "PORTS/COM1=/nonexistent/rz-tty"});
  auto window = MakeWindow(scratch, recorder);
  window->show();
  MainForm* form = window->form();
  QPushButton* stop = Button(form, kIdcStop);
  QVERIFY(stop != nullptr);
  QCOMPARE(stop->text(), QString("中断"));
  QVERIFY(!stop->isEnabled());
  // A job on a port that cannot be opened ends at once; the button is off again.
  Edit(form, kIdcImageFile)->setText("none");
  QSignalSpy ended(form, &MainForm::jobEnded);
  Button(form, kIdcExecute)->click();
  QVERIFY(ended.count() > 0 || ended.wait(60000));
  QVERIFY(!stop->isEnabled());
  QVERIFY(Button(form, kIdcExecute)->isEnabled());
  // Pressing it with no job does nothing and leaves no stop behind.
  form->RequestJobStop();
  QVERIFY(!StopRequested());
}

void StopVerifyTest::readFillsTheTrackMap() {
  Session s;
  sim::SimOptions options;
  options.drives[0].disk = sim::VirtualClient::SampleDisk();
  QVERIFY(s.Start(options, kModeReceiveDisk));
  Edit(s.form(), kIdcImageFile)->setText("map");
  QSignalSpy ended(s.form(), &MainForm::jobEnded);
  Button(s.form(), kIdcExecute)->click();
  QVERIFY(Button(s.form(), kIdcStop)->isEnabled());
  QVERIFY(ended.wait(300000));  // a hang guard only
  QVERIFY(s.form()->LogLines().last().endsWith("map.D88 に保存しました."));

  QCOMPARE(s.map()->trackCount(), 84);
  QVERIFY(!s.map()->writing());
  for (int t = 0; t < 84; ++t)
    QVERIFY2(s.map()->state(t) == SampleTrackState(t), qPrintable(s.map()->TooltipText(t)));
  const QString errors = s.map()->TooltipText(6);
  QVERIFY2(errors.contains("DATA CRC") && errors.contains("ID CRC") && errors.contains("no address mark"),
           qPrintable(errors));
  QVERIFY(s.map()->TooltipText(4).contains("deleted"));
  QVERIFY(s.map()->TooltipText(15).contains("FM"));
  QVERIFY(s.map()->TooltipText(82).contains("セクタなし"));
  // The map stays after the job.
  QCoreApplication::processEvents();
  QCOMPARE(s.map()->state(6), TrackState::SectorErrors);
}

void StopVerifyTest::stopDuringARead() {
  Session s;
  QVERIFY(s.StartSlowRead("cut"));
  QSignalSpy ended(s.form(), &MainForm::jobEnded);
  QPushButton* stop = Button(s.form(), kIdcStop);
  QPushButton* execute = Button(s.form(), kIdcExecute);
  execute->click();
  QVERIFY(stop->isEnabled());
  QVERIFY(!execute->isEnabled());
  QTRY_VERIFY_WITH_TIMEOUT(s.map()->state(3) != TrackState::Pending, 120000);

  stop->click();
  QVERIFY(!stop->isEnabled());
  QVERIFY(ended.count() > 0 || ended.wait(120000));
  QVERIFY(execute->isEnabled());
  QVERIFY(!stop->isEnabled());
  QVERIFY(!s.form()->JobRunning());
  QVERIFY(!StopRequested());

  // The reception was left unfinished on disk.
  const std::vector<uint8_t> file = ReadFile(s.scratch.workFolder() + "cut.D88");
  QVERIFY(file.size() >= 688);
  QCOMPARE(SizeField(file), kUnfinishedDiskMarker);
  // The map shows what was read, nothing in transfer, and the rest pending.
  QCOMPARE(s.map()->state(0), TrackState::Good);
  QCOMPARE(s.map()->state(83), TrackState::Pending);
  for (int t = 0; t < 84; ++t) QVERIFY(s.map()->state(t) != TrackState::InTransfer);

  // The next job starts with a fresh map and no stop left over: it gets past its
  // first tracks, and can be stopped again.
  Edit(s.form(), kIdcImageFile)->setText("again");
  execute->click();
  QVERIFY(stop->isEnabled());
  QCOMPARE(s.map()->state(0), TrackState::Pending);
  QTRY_VERIFY_WITH_TIMEOUT(s.map()->state(2) != TrackState::Pending, 120000);
  stop->click();
  QVERIFY(ended.count() > 1 || ended.wait(120000));
  QVERIFY(execute->isEnabled());
  QVERIFY(!StopRequested());
  QCOMPARE(SizeField(ReadFile(s.scratch.workFolder() + "again.D88")), kUnfinishedDiskMarker);
}

// A write-back with the box ticked reads the floppy back and says so; the map shows
// the write.
void StopVerifyTest::writeBackFillsTheTrackMap() {
  Session s;
  sim::SimOptions options;
  std::vector<uint8_t> blank = sim::VirtualClient::SampleDisk();
  std::fill(blank.begin() + 688, blank.end(), uint8_t(0xE5));
  options.drives[0].disk = blank;
  QVERIFY(WriteFile(s.scratch.workFolder() + "src.D88", sim::VirtualClient::SampleDisk()));
  QVERIFY(s.Start(options, kModeSendDisk));
  Edit(s.form(), kIdcImageFile)->setText("src");
  Edit(s.form(), kIdcDiskField)->setText("1");
  VerifyBox(s.form())->setChecked(true);
  QSignalSpy ended(s.form(), &MainForm::jobEnded);
  Button(s.form(), kIdcExecute)->click();
  QVERIFY(ended.wait(300000));
  QCOMPARE(s.form()->LogLines().last(), QString("終了しました。"));
  QVERIFY(s.form()->lastJob().verify);
  const QRegularExpression allEqual("^照合しました: \\d+ セクタすべて一致しました.$");
  QVERIFY2(s.form()->LogLines().filter(allEqual).size() == 1,
           qPrintable(s.form()->LogLines().join('\n')));
  QVERIFY(s.map()->writing());
  QCOMPARE(s.map()->trackCount(), 84);
  for (int t = 0; t < 80; ++t) QVERIFY(s.map()->state(t) != TrackState::Pending);
  QCOMPARE(s.map()->state(6), TrackState::SectorErrors);
}

}  // namespace rz::test

QTEST_MAIN(rz::test::StopVerifyTest)
#include "stop_verify_test.moc"
