// SPDX-License-Identifier: MIT
// The form's flows as a new user meets them, against the in-process virtual client:
// a device typed into the settings, where the uploads find their BASIC files, going
// on with an unfinished read or a stopped write-back, the reading choices, and the
// lines that close a job's log.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include "jobs/uploads.h"
#include "sim/virtual_client.h"
#include "support/ui_fixture.h"
#include "ui/ids.h"
#include "ui/setup_dialog.h"

namespace rz::test {

namespace {

bool RunAndWait(MainForm* form) {
  QSignalSpy ended(form, &MainForm::jobEnded);
  static_cast<QPushButton*>(form->control(kIdcExecute))->click();
  return form->JobRunning() && ended.wait(120000);  // a hang guard only
}

sim::SimOptions ReadOptions(std::vector<sim::Fault> faults = {}) {
  sim::SimOptions options;
  options.drives[0].disk = sim::VirtualClient::SampleDisk();
  options.faults = std::move(faults);
  return options;
}

// Commands: hello, media, read start, then one per track; the 8th is refused three
// times: the read fails with a protocol error after tracks 0-3, leaving an unfinished
// disk and its journal.
const sim::Fault kFailingRead = {sim::FaultKind::RefuseCommand, 8, 0, 3};

QString Canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

}  // namespace

class FlowsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void init() { QDir::setCurrent(QDir::tempPath()); }
  void typedDeviceIsKeptAndTried();
  void uploadLooksInEveryPlace_data();
  void uploadLooksInEveryPlace();
  void unfinishedReadAsks_data();
  void unfinishedReadAsks();
  void readingChoicesExclude();
  void stoppedWritebackOffersItsTrack_data();
  void stoppedWritebackOffersItsTrack();
  void diskRangeFitsTheField();
  void savedFilesAreNamed();

 private:
  QTemporaryDir data_;
};

void FlowsTest::initTestCase() {
  // The user's data folder lives in the scratch folder, never in the real home.
  qputenv("XDG_DATA_HOME", data_.path().toUtf8());
}

// A device that the list does not offer is typed in, kept in the settings file and
// tried when 実行 opens it: a path that does not open says why, in words.
void FlowsTest::typedDeviceIsKeptAndTried() {
  Scratch scratch;
  scratch.WriteIni({"COMMON/MODE=1", "FOLDER/OUTPUT=" + scratch.workFolder()});
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  const QString typed = scratch.workFolder() + "serial/by-id/usb-missing-port0";
  recorder.OnDialog([&](QDialog& d) {
    auto* setup = qobject_cast<SetupDialog*>(&d);
    if (setup == nullptr) return int(QDialog::Rejected);
    setup->deviceList()->setEditText(typed);
    setup->accept();
    return int(QDialog::Accepted);
  });
  w->form()->OpenSettingsDialog();
  QCOMPARE(w->form()->settings().DeviceFor(1), typed);

  QVERIFY(RunAndWait(w->form()));
  const QStringList lines = w->form()->LogLines();
  QVERIFY2(lines.contains("通信デバイスの初期化に失敗しました(-1)."), qPrintable(lines.join('\n')));
  QCOMPARE(lines.last(), QString("ROM ファイルの受信は完了しませんでした(回線エラー -1: ポートを開けません)."));

  w->close();
  QVERIFY(scratch.ReadIni().contains("COM1=" + typed));
}

void FlowsTest::uploadLooksInEveryPlace_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<QString>("fileName");
  QTest::addColumn<QString>("where");  // "", "exe", "data", "work"
  QTest::newRow("client, nowhere") << kModeUploadClient << "pelko2.bas" << "";
  QTest::newRow("client in the data folder") << kModeUploadClient << "pelko2.bas" << "data";
  QTest::newRow("client in the output folder") << kModeUploadClient << "PELKO2.BAS" << "work";
  QTest::newRow("loader, nowhere") << kModeUploadLoader << "mivota.bas" << "";
  QTest::newRow("loader in the data folder") << kModeUploadLoader << "mivota.bas" << "data";
  QTest::newRow("loader beside the program") << kModeUploadLoader << "mivota.bas" << "exe";
}

void FlowsTest::uploadLooksInEveryPlace() {
  QFETCH(int, mode);
  QFETCH(QString, fileName);
  QFETCH(QString, where);
  WindowSession s;
  QVERIFY(s.Start(sim::SimOptions{}, mode));
  const QString dataFolder = data_.path() + "/rudazezu2/";
  QDir(dataFolder).removeRecursively();
  const QString folder = where == "exe" ? s.scratch.exeFolder() : where == "data" ? dataFolder : s.scratch.workFolder();
  if (!where.isEmpty()) {
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(WriteFile(folder + fileName, {'1', '0', ' ', 'E', 'N', 'D', '\r', '\n'}));
  }
  // The prompt to prepare the machine comes only once the file is found; Cancel ends it.
  s.recorder.ScriptAnswers({QMessageBox::Cancel});
  QVERIFY(RunAndWait(s.form()));
  const QStringList lines = s.form()->LogLines();
  const QString missing = mode == kModeUploadClient ? "PELKO2.BASが見つかりません." : "MIVOTA.BASが見つかりません.";
  const QString summary = mode == kModeUploadClient ? "システムの転送は完了しませんでした." : "初期ローダの転送は完了しませんでした.";
  QCOMPARE(lines.last(), summary);
  if (where.isEmpty()) {
    // Every place looked in, in order; the data folder is made for the user to fill.
    const QStringList expected = {missing, "探した場所: " + QDir(s.scratch.exeFolder()).absolutePath() + "/",
                                  "探した場所: " + QDir(dataFolder).absolutePath() + "/",
                                  "探した場所: " + QString::fromStdString(rz::InstalledDataFolder(
                                                       QDir(s.scratch.exeFolder()).absolutePath().toStdString())) + "/",
                                  "探した場所: " + QDir(s.scratch.workFolder()).absolutePath() + "/", summary};
    QCOMPARE(lines.mid(lines.size() - expected.size()), expected);
    QVERIFY(QFileInfo(dataFolder).isDir());
    QCOMPARE(s.recorder.MessageTexts(), QStringList{});
  } else {
    QVERIFY2(!lines.contains(missing), qPrintable(lines.join('\n')));
    QCOMPARE(s.recorder.MessageTexts().size(), 1);
    QVERIFY(s.recorder.MessageTexts().first().contains("よろしいですか ?"));
  }
}

void FlowsTest::unfinishedReadAsks_data() {
  QTest::addColumn<int>("answer");
  QTest::addColumn<QString>("expect");  // "none": no job; "resume"; "again"
  QTest::newRow("go on") << int(QMessageBox::Yes) << "resume";
  QTest::newRow("start again") << int(QMessageBox::No) << "again";
  QTest::newRow("cancel") << int(QMessageBox::Cancel) << "none";
}

// A read without 続きから読み込む over an unfinished disk with its journal asks first
// instead of throwing the tracks read away.
void FlowsTest::unfinishedReadAsks() {
  QFETCH(int, answer);
  QFETCH(QString, expect);
  WindowSession s;
  QVERIFY(s.Start(ReadOptions({kFailingRead}), kModeReceiveDisk));
  Edit(s.form(), kIdcImageFile)->setText("cut");
  QVERIFY(RunAndWait(s.form()));
  // The failure is said last, the link error in words.
  QCOMPARE(s.form()->LogLines().last(),
           QString("ディスクイメージの受信は完了しませんでした(回線エラー -4: "
                   "プロトコルエラー(クライアントの応答が想定と違います))."));
  const QString path = s.scratch.workFolder() + "cut.D88";
  const std::vector<uint8_t> unfinished = ReadFile(path);
  QVERIFY(QFileInfo::exists(path + ".resume"));

  s.recorder.boxes.clear();
  s.recorder.ScriptAnswers({QMessageBox::StandardButton(answer)});
  QSignalSpy ended(s.form(), &MainForm::jobEnded);
  static_cast<QPushButton*>(s.form()->control(kIdcExecute))->click();
  const QStringList asked = s.recorder.MessageTexts();
  QCOMPARE(asked.size(), 1);
  QCOMPARE(asked.first(), QString("cut.D88 の最後のディスクは読み込みが途中で終わっています.\n続きから読み込みますか?"));
  if (expect == "none") {
    QVERIFY(!s.form()->JobRunning());
    QVERIFY(ReadFile(path) == unfinished);
    return;
  }
  QVERIFY(ended.wait(120000));
  QCOMPARE(s.form()->lastJob().resume, expect == "resume");
  const QStringList lines = s.form()->LogLines();
  QVERIFY2(lines.last().endsWith("に保存しました."), qPrintable(lines.join('\n')));
  // Going on reads only the tracks missing; starting again reads them all.
  QCOMPARE(lines.filter(QRegularExpression("^Track +0: ")).size(), expect == "resume" ? 0 : 1);
  QCOMPARE(ReadFile(path).size(), sim::VirtualClient::SampleDisk().size());
}

// 続きから読み込む and 連続読み込み exclude each other, and a resume that completed
// unticks its box.
void FlowsTest::readingChoicesExclude() {
  WindowSession s;
  QVERIFY(s.Start(ReadOptions({kFailingRead}), kModeReceiveDisk));
  QCheckBox* resume = s.form()->resumeBox();
  QCheckBox* batch = s.form()->batchBox();
  batch->click();
  resume->click();
  QVERIFY(resume->isChecked() && !batch->isChecked());
  batch->click();
  QVERIFY(batch->isChecked() && !resume->isChecked());
  batch->click();

  Edit(s.form(), kIdcImageFile)->setText("cut");
  QVERIFY(RunAndWait(s.form()));
  resume->click();
  s.recorder.boxes.clear();
  QVERIFY(RunAndWait(s.form()));
  QVERIFY(s.form()->lastJob().resume);
  QCOMPARE(s.recorder.MessageTexts(), QStringList{});  // ticked: nothing to ask
  QVERIFY(s.form()->LogLines().last().endsWith("に保存しました."));
  QVERIFY(!resume->isChecked());
}

void FlowsTest::stoppedWritebackOffersItsTrack_data() {
  QTest::addColumn<QString>("disk");    // the disk field at the second 実行
  QTest::addColumn<int>("answer");
  QTest::addColumn<QString>("expect");  // "from": from the track; "start"; "none": no job; "no question"
  QTest::newRow("resume") << "1" << int(QMessageBox::Yes) << "from";
  QTest::newRow("from the start") << "1" << int(QMessageBox::No) << "start";
  QTest::newRow("cancel") << "1" << int(QMessageBox::Cancel) << "none";
  QTest::newRow("another disk") << "2" << int(QMessageBox::Yes) << "no question";
}

// A write-back that stopped offers its track at the next 実行 of the same disk.
void FlowsTest::stoppedWritebackOffersItsTrack() {
  QFETCH(QString, disk);
  QFETCH(int, answer);
  QFETCH(QString, expect);
  WindowSession s;
  sim::SimOptions options;
  options.drives[1].disk = sim::VirtualClient::SampleDisk();
  // A track write refused three times over ends the write-back with a protocol error.
  options.faults = {{sim::FaultKind::RefuseCommand, 8, 0, 3}};
  auto two = sim::VirtualClient::SampleDisk();
  const auto second = sim::VirtualClient::SampleDisk();
  two.insert(two.end(), second.begin(), second.end());
  QVERIFY(WriteFile(s.scratch.workFolder() + "two.D88", two));
  QVERIFY(s.Start(options, kModeSendDisk));
  Edit(s.form(), kIdcImageFile)->setText("two");
  Edit(s.form(), kIdcDrive)->setText("2");
  QVERIFY(RunAndWait(s.form()));
  const QStringList first = s.form()->LogLines();
  const QStringList resumable = first.filter(QRegularExpression("^書き戻しはトラック \\d+ から再開できます.$"));
  QVERIFY2(resumable.size() == 1, qPrintable(first.mid(first.size() - 8).join('\n')));
  const int track = resumable.first().section(' ', 1, 1).toInt();
  QVERIFY(track > 0);
  QCOMPARE(first.last(), QString("ディスクイメージの書き戻しは完了しませんでした(回線エラー -4: "
                                 "プロトコルエラー(クライアントの応答が想定と違います))."));

  Edit(s.form(), kIdcDiskField)->setText(disk);
  s.recorder.boxes.clear();
  // The answer to the question; the insert prompt then gets OK.
  if (expect != "no question") s.recorder.ScriptAnswers({QMessageBox::StandardButton(answer)});
  QSignalSpy ended(s.form(), &MainForm::jobEnded);
  static_cast<QPushButton*>(s.form()->control(kIdcExecute))->click();
  const QStringList asked = s.recorder.MessageTexts().filter("前回の書き戻し");
  if (expect == "no question") {
    QCOMPARE(asked, QStringList{});
  } else {
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first(), QString("このディスクの前回の書き戻しはトラック %1 で止まりました.\n"
                                    "トラック %1 から再開しますか?").arg(track));
  }
  if (expect == "none") {
    QVERIFY(!s.form()->JobRunning());
    return;
  }
  QVERIFY(ended.wait(120000));
  QCOMPARE(s.form()->lastJob().fromTrack, expect == "from" ? track : 0);
  const QStringList after = s.form()->LogLines();
  QVERIFY2(after.last() == "終了しました。", qPrintable(after.mid(0, 6).join(QChar(10))));
  QCOMPARE(s.form()->LogLines().contains(QString("トラック %1 から書き戻します.").arg(track)), expect == "from");
}

// Mode 3 takes a range of disks as typed, three-digit numbers included.
void FlowsTest::diskRangeFitsTheField() {
  Scratch scratch;
  scratch.WriteIni({"COMMON/MODE=3"});
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  w->form()->InitialUpdate();
  QLineEdit* field = Edit(w->form(), kIdcDiskField);
  for (const char* range : {"10-12", "100-120"}) {
    field->clear();
    QTest::keyClicks(field, range);
    QCOMPARE(field->text(), QString(range));
  }
  QCOMPARE(w->form()->diskFieldLabel()->text(), QString("ディスク番号"));
}

// A read says where its image went; a ROM reception, the folder of its files.
void FlowsTest::savedFilesAreNamed() {
  WindowSession s;
  QVERIFY(s.Start(ReadOptions(), kModeReceiveDisk));
  Edit(s.form(), kIdcImageFile)->setText("whole");
  QVERIFY(RunAndWait(s.form()));
  QCOMPARE(s.form()->LogLines().last(),
           QString("ディスクイメージを %1 に保存しました.").arg(Canonical(s.scratch.workFolder() + "whole.D88")));

  s.window->command(kCmdModeReceiveRoms)->trigger();
  QVERIFY(RunAndWait(s.form()));
  QCOMPARE(s.form()->LogLines().last(),
           QString("ROM ファイルを %1 に保存しました.").arg(Canonical(s.scratch.workFolder())));
}

}  // namespace rz::test

QTEST_MAIN(rz::test::FlowsTest)
#include "flows_test.moc"
