// SPDX-License-Identifier: MIT
// The main form: modes, the checks before a job, the log list, the arrows of the
// drive, and the commands that must leave the user's files alone.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "support/ui_fixture.h"
#include "rz_version.h"
#include "ui/ids.h"
#include "ui/log_list.h"
#include "ui/up_down_buttons.h"

namespace rz::test {

namespace {

QPushButton* ExecuteButton(MainForm* form) {
  return static_cast<QPushButton*>(form->control(kIdcExecute));
}

// A port that no job can open, so that a started job ends at once.
const char* const kNoDevice = "PORTS/COM1=/nonexistent/rz-tty";

// Presses 実行 and, when a job starts, waits for its end.
bool ExecuteAndWait(MainForm* form) {
  QSignalSpy ended(form, &MainForm::jobEnded);
  ExecuteButton(form)->click();
  if (!form->JobRunning() && ended.isEmpty()) return false;
  return ended.count() > 0 || ended.wait(60000);  // a hang guard, not a time limit
}

}  // namespace

class FormTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { QDir::setCurrent(QDir::tempPath()); }
  void modeSwitching_data();
  void modeSwitching();
  void executeChecks_data();
  void executeChecks();
  void logList_data();
  void logList();
  void topLine();
  void driveArrows();
  void driveFromTheFileShownWhole_data();
  void driveFromTheFileShownWhole();
  void documentCommandsLeaveFilesAlone();
  void openDocumentResetsOnlyForAFile_data();
  void openDocumentResetsOnlyForAFile();
  void fileDialogFillsFolderAndName();
  void aboutBox();
};

void FormTest::modeSwitching_data() {
  QTest::addColumn<int>("command");
  QTest::addColumn<int>("mode");
  QTest::addColumn<QString>("diskField");
  QTest::addColumn<int>("limit");
  QTest::addColumn<QString>("label");  // what the field holds
  QTest::newRow("client upload") << kCmdModeUploadClient << 0 << "" << 16 << "ディスク名";
  QTest::newRow("roms") << kCmdModeReceiveRoms << 1 << "" << 16 << "ディスク名";
  QTest::newRow("read") << kCmdModeReceiveDisk << 2 << "" << 16 << "ディスク名";
  // Room for a range of disks such as 100-120.
  QTest::newRow("write back") << kCmdModeSendDisk << 3 << "1" << 7 << "ディスク番号";
  QTest::newRow("loader upload") << kCmdModeUploadLoader << 4 << "" << 16 << "ディスク名";
}

void FormTest::modeSwitching() {
  QFETCH(int, command);
  QFETCH(int, mode);
  QFETCH(QString, diskField);
  QFETCH(int, limit);
  QFETCH(QString, label);
  Scratch scratch;
  scratch.WriteIni({"COMMON/MODE=3"});
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  MainForm* form = w->form();
  QLineEdit* disk = Edit(form, kIdcDiskField);
  disk->setText("7");
  w->command(command)->trigger();
  QCOMPARE(form->mode(), mode);
  QCOMPARE(static_cast<QLabel*>(form->control(kIdcModeLabel))->text(), QString(kModeTexts[mode]));
  QCOMPARE(w->windowTitle(), QString(kModeTexts[mode]) + " - RUDAZEZU2");
  for (int m = 0; m < kModeCount; ++m) QCOMPARE(w->command(kModeCommands[m])->isChecked(), m == mode);
  QCOMPARE(disk->text(), diskField);
  disk->clear();
  QTest::keyClicks(disk, "ABCDEFGHIJKLMNOPQRSTUV");
  QCOMPARE(int(disk->text().size()), limit);
  QCOMPARE(form->diskFieldLabel()->text(), label);
  QVERIFY(recorder.boxes.empty());
}

void FormTest::executeChecks_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<QString>("folder");      // "<work>" is the scratch work folder
  QTest::addColumn<QString>("fileName");
  QTest::addColumn<QString>("existing");    // a file made in the work folder first
  QTest::addColumn<QString>("message");     // the box shown, empty for none
  QTest::addColumn<bool>("jobRuns");
  QTest::addColumn<QString>("jobFile");
  QTest::addColumn<QString>("current");     // "<exe>" or "<work>": current folder after
  const QString err = "指定されたディスクがありません";
  QTest::newRow("drive letter") << 2 << "Q:\\disks" << "disk1" << "" << "ドライブの指定が正しくありません"
                                << false << "" << "";
  QTest::newRow("missing folder") << 2 << "/nonexistent/rz" << "disk1" << ""
                                  << "フォルダの指定が正しくありません" << false << "" << "";
  QTest::newRow("mode 0 ignores the folder") << 0 << "/nonexistent/rz" << "" << "" << "" << true << ""
                                             << "<exe>";
  QTest::newRow("empty folder means the exe folder") << 2 << "" << "disk1" << "" << "" << true
                                                     << "disk1.D88" << "<exe>";
  QTest::newRow("name gets .D88") << 2 << "<work>" << "disk1" << "" << "" << true << "disk1.D88"
                                  << "<work>";
  QTest::newRow("lower-case .d88 stays") << 2 << "<work>" << "disk1.d88" << "" << "" << true
                                         << "disk1.d88" << "<work>";
  QTest::newRow("the FM-7's .d77 stays") << 2 << "<work>" << "fm7.d77" << "" << "" << true << "fm7.d77"
                                         << "<work>";
  QTest::newRow("upper-case .D77 stays") << 3 << "<work>" << "FM7.D77" << "" << "" << true << "FM7.D77"
                                         << "<work>";
  QTest::newRow("other extension gets .D88") << 3 << "<work>" << "a.img" << "" << "" << true
                                             << "a.img.D88" << "<work>";
  QTest::newRow("existing file keeps its name") << 3 << "<work>" << "a.img" << "a.img" << "" << true
                                                << "a.img" << "<work>";
  QTest::newRow("blanks are trimmed") << 2 << "  <work>  " << "  disk2  " << "" << "" << true
                                      << "disk2.D88" << "<work>";
  QTest::newRow("empty name refused by the job") << 2 << "<work>" << "" << ""
                                                 << "ファイル名が指定されていません" << true << ""
                                                 << "<work>";
  QTest::newRow("overlong name refused") << 2 << "<work>" << QString(256, 'x') << "" << "ファイル名が長すぎます"
                                         << false << "" << "<work>";
}

void FormTest::executeChecks() {
  QFETCH(int, mode);
  QFETCH(QString, folder);
  QFETCH(QString, fileName);
  QFETCH(QString, existing);
  QFETCH(QString, message);
  QFETCH(bool, jobRuns);
  QFETCH(QString, jobFile);
  QFETCH(QString, current);
  Scratch scratch;
  scratch.WriteIni({QString("COMMON/MODE=%1").arg(mode), kNoDevice});
  if (!existing.isEmpty()) QVERIFY(WriteFile(scratch.workFolder() + existing, {1, 2, 3}));
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  MainForm* form = w->form();
  folder.replace("<work>", scratch.workFolder());
  Edit(form, kIdcOutputFolder)->setText(folder);
  Edit(form, kIdcImageFile)->setText(fileName);

  QCOMPARE(ExecuteAndWait(form), jobRuns);
  QVERIFY(ExecuteButton(form)->isEnabled());
  if (message.isEmpty()) {
    QVERIFY2(recorder.boxes.empty(), qPrintable(recorder.boxes.empty() ? "" : recorder.boxes[0].text));
  } else {
    QCOMPARE(int(recorder.boxes.size()), 1);
    QCOMPARE(recorder.boxes[0].text, message);
    QCOMPARE(recorder.boxes[0].title, QString("RUDAZEZU2"));
    QCOMPARE(recorder.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(recorder.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  }
  if (jobRuns) {
    QCOMPARE(QString::fromStdString(form->lastJob().imageFile), jobFile);
    QCOMPARE(form->lastJob().device, std::string("/nonexistent/rz-tty"));
    if (!fileName.isEmpty()) {
      // The job could not connect, so it reached neither the file nor "終了しました。".
      const QStringList lines = form->LogLines();
      QVERIFY(lines.contains("通信ポート 1, 9600 bps で接続します."));
      QVERIFY(!lines.contains("終了しました。"));
    }
  } else {
    QVERIFY(form->LogLines().isEmpty());
  }
  // The edit boxes keep what was typed.
  QCOMPARE(Edit(form, kIdcImageFile)->text(), fileName);
  if (!current.isEmpty()) {
    const QString expected = current == "<exe>" ? scratch.exeFolder() : scratch.workFolder();
    QCOMPARE(QDir(QDir::currentPath()).canonicalPath(), QDir(expected).canonicalPath());
  }
}

void FormTest::logList_data() {
  QTest::addColumn<QList<int>>("kinds");
  QTest::addColumn<QStringList>("texts");
  QTest::addColumn<QStringList>("lines");
  QTest::addColumn<bool>("progressShown");
  QTest::newRow("pieces make one line")
      << QList<int>{1, 1, 3} << QStringList{"Track  12:", " 16 sectors", ""}
      << QStringList{"Track  12: 16 sectors"} << false;
  QTest::newRow("progress lines replace each other")
      << QList<int>{2, 2, 2} << QStringList{"転送中 (10%).", "転送中 (20%).", "転送中 (30%)."}
      << QStringList{"転送中 (30%)."} << true;
  QTest::newRow("a line after progress replaces it")
      << QList<int>{3, 2, 3} << QStringList{"a", "転送中 (99%).", "終了しました。"}
      << QStringList{"a", "終了しました。"} << false;
  QTest::newRow("a piece after progress replaces it")
      << QList<int>{2, 1, 3} << QStringList{"p", "Track   1:", ""}
      << QStringList{"Track   1:"} << false;
  QTest::newRow("empty text after progress keeps it")
      << QList<int>{2, 3} << QStringList{"転送中 (50%).", ""} << QStringList{"転送中 (50%).", ""}
      << false;
  QTest::newRow("empty line alone") << QList<int>{3} << QStringList{""} << QStringList{""} << false;
  QTest::newRow("end of job after progress with text removes it")
      << QList<int>{2, 0} << QStringList{"転送中 (5%).", "転送中 (5%)."} << QStringList{} << false;
  QTest::newRow("end of job after a line changes nothing")
      << QList<int>{3, 0} << QStringList{"終了しました。", "終了しました。"}
      << QStringList{"終了しました。"} << false;
  QTest::newRow("a leading line feed does not break the row")
      << QList<int>{3} << QStringList{"\nError1: -2"} << QStringList{"Error1: -2"} << false;
}

void FormTest::logList() {
  QFETCH(QList<int>, kinds);
  QFETCH(QStringList, texts);
  QFETCH(QStringList, lines);
  QFETCH(bool, progressShown);
  QListWidget list;
  LogList log(&list);
  for (int i = 0; i < kinds.size(); ++i) log.Apply(static_cast<LogKind>(kinds[i]), texts[i]);
  QStringList shown;
  for (int i = 0; i < list.count(); ++i) shown << list.item(i)->text();
  QCOMPARE(shown, lines);
  QCOMPARE(log.progressShown(), progressShown);
  log.Clear();
  QCOMPARE(list.count(), 0);
  QVERIFY(log.pending().isEmpty());
  QVERIFY(!log.progressShown());
}

void FormTest::topLine() {
  const struct { int lines, rows, top; } cases[] = {{50, 10, 40}, {10, 10, -1}, {5, 10, -1}, {11, 10, 1}, {3, 0, 2}};
  for (const auto& c : cases) QCOMPARE(TopLineFor(c.lines, c.rows), c.top);
  // In the window: the last of many lines is in view.
  QListWidget list;
  list.resize(200, 120);
  list.show();
  LogList log(&list);
  for (int i = 0; i < 200; ++i) log.Apply(LogKind::Line, QString("line %1").arg(i));
  QVERIFY(!list.visualItemRect(list.item(199)).isEmpty());
  QVERIFY(list.viewport()->rect().contains(list.visualItemRect(list.item(199)).center()));
}

void FormTest::driveArrows() {
  Scratch scratch;
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  MainForm* form = w->form();
  auto* spin = static_cast<UpDownButtons*>(form->control(kIdcDriveSpin));
  QLineEdit* drive = Edit(form, kIdcDrive);
  const struct { const char* before; bool up; const char* after; } cases[] = {
      {"1", true, "2"}, {"2", true, "2"}, {"2", false, "1"}, {"1", false, "1"}, {"7", true, "2"}};
  for (const auto& c : cases) {
    drive->setText(c.before);
    QTest::mouseClick(c.up ? spin->upButton() : spin->downButton(), Qt::LeftButton);
    QCOMPARE(drive->text(), QString(c.after));
  }
  QVERIFY(recorder.boxes.empty());
  // Typing accepts one digit only.
  drive->clear();
  QTest::keyClicks(drive, "x93");
  QCOMPARE(drive->text(), QString("9"));
  // An empty drive is no whole number: the platform's message, previous drive and media kept.
  static_cast<QComboBox*>(form->control(kIdcMedia))->setCurrentIndex(2);
  drive->clear();
  QTest::mouseClick(spin->upButton(), Qt::LeftButton);
  QCOMPARE(int(recorder.boxes.size()), 1);
  QCOMPARE(recorder.boxes[0].text, QString("整数を入力してください。"));
  QCOMPARE(form->settings().drive, 2);
  QCOMPARE(form->settings().mediaIndex, 0);
}

// The drive box shows a value of the file that does not fit its one character whole;
// the whole-number check at 実行 lets it through to the job.
void FormTest::driveFromTheFileShownWhole_data() {
  QTest::addColumn<int>("drive");
  QTest::newRow("12") << 12;
  QTest::newRow("-1") << -1;
}

void FormTest::driveFromTheFileShownWhole() {
  QFETCH(int, drive);
  Scratch scratch;
  scratch.WriteIni({"COMMON/MODE=1", QString("PARAMETER/DRIVE=%1").arg(drive), kNoDevice});
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  MainForm* form = w->form();
  QCOMPARE(Edit(form, kIdcDrive)->text(), QString::number(drive));
  QVERIFY(ExecuteAndWait(form));
  QVERIFY(recorder.boxes.empty());
  QCOMPARE(form->lastJob().drive, drive);
  // Once the user shortens it, typing is held to one digit again.
  QLineEdit* box = Edit(form, kIdcDrive);
  box->setFocus();
  box->end(false);
  QTest::keyClick(box, Qt::Key_Backspace);
  QTest::keyClicks(box, "5");
  QCOMPARE(box->text().size(), 1);
}

void FormTest::documentCommandsLeaveFilesAlone() {
  Scratch scratch;
  scratch.WriteIni({"COMMON/MODE=2"});
  const QString image = scratch.workFolder() + "disk1.D88";
  const std::vector<uint8_t> bytes = DiskBytes("GAME", 0, 0, 100);
  QVERIFY(WriteFile(image, bytes));
  const QString iniBefore = scratch.ReadIni();
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  w->show();
  MainForm* form = w->form();
  Edit(form, kIdcOutputFolder)->setText(scratch.workFolder());
  Edit(form, kIdcImageFile)->setText("disk1.D88");
  QDir::setCurrent(scratch.workFolder());
  for (int id : {kCmdSaveDocument, kCmdNewDocument, kCmdOpenDocument}) w->command(id)->trigger();
  QTest::keySequence(w.get(), QKeySequence(Qt::CTRL | Qt::Key_S));
  QCOMPARE(ReadFile(image), bytes);
  QCOMPARE(QDir(scratch.workFolder()).entryList(QDir::Files), QStringList{"disk1.D88"});
  QCOMPARE(QDir(scratch.exeFolder()).entryList(QDir::Files), QStringList{"RUDAZEZU2.INI"});
  QCOMPARE(scratch.ReadIni(), iniBefore);
  // No message; the open command's file dialog (cancelled here) is the only dialog.
  for (const ShownBox& b : recorder.boxes) {
    QVERIFY(!b.isMessageBox);
    QCOMPARE(b.title, QString("開く"));
  }
  // A new document only sets the form up again for the current mode.
  QCOMPARE(w->windowTitle(), QString(" ディスクイメージ受信 - RUDAZEZU2"));
}

// The open command asks for a file first: cancelled, what the user typed stays; with a
// file, the form is set up again as for a new document (the typed texts go).
void FormTest::openDocumentResetsOnlyForAFile_data() {
  QTest::addColumn<bool>("chooseFile");
  QTest::addColumn<QString>("diskAfter");
  QTest::addColumn<QString>("imageAfter");
  QTest::newRow("cancelled") << false << "GAME" << "disk1";
  QTest::newRow("file chosen") << true << "" << "";
}

void FormTest::openDocumentResetsOnlyForAFile() {
  QFETCH(bool, chooseFile);
  QFETCH(QString, diskAfter);
  QFETCH(QString, imageAfter);
  Scratch scratch;
  scratch.WriteIni({"COMMON/MODE=2"});
  const QString document = scratch.workFolder() + "any.rz2";
  QVERIFY(WriteFile(document, {}));
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  w->show();
  MainForm* form = w->form();
  Edit(form, kIdcDiskField)->setText("GAME");
  Edit(form, kIdcImageFile)->setText("disk1");
  recorder.OnDialog([&](QDialog& d) {
    if (!chooseFile) return int(QDialog::Rejected);
    auto& files = static_cast<QFileDialog&>(d);
    files.setDirectory(scratch.workFolder());
    files.selectFile(document);
    return int(QDialog::Accepted);
  });
  w->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(w.get()));
  QTest::keySequence(w.get(), QKeySequence(Qt::CTRL | Qt::Key_O));
  QCOMPARE(int(recorder.boxes.size()), 1);
  QCOMPARE(recorder.boxes[0].title, QString("開く"));
  QCOMPARE(Edit(form, kIdcDiskField)->text(), diskAfter);
  QCOMPARE(Edit(form, kIdcImageFile)->text(), imageAfter);
  QCOMPARE(w->windowTitle(), QString(" ディスクイメージ受信 - RUDAZEZU2"));
}

void FormTest::fileDialogFillsFolderAndName() {
  Scratch scratch;
  scratch.WriteIni({"COMMON/MODE=2"});
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  MainForm* form = w->form();
  Edit(form, kIdcOutputFolder)->setText(scratch.workFolder());
  bool askedToSave = false;
  QString startFolder;
  form->SetFilePicker([&](bool save, const QString& folder) {
    askedToSave = save;
    startFolder = folder;
    return scratch.workFolder() + "sub/new.D88";
  });
  static_cast<QPushButton*>(form->control(kIdcFileButton))->click();
  QVERIFY(askedToSave);
  QCOMPARE(startFolder, scratch.workFolder());
  QCOMPARE(Edit(form, kIdcImageFile)->text(), QString("new.D88"));
  QCOMPARE(Edit(form, kIdcOutputFolder)->text(), scratch.workFolder() + "sub/");
  // Cancel changes nothing; other modes open rather than save.
  w->command(kCmdModeSendDisk)->trigger();
  form->SetFilePicker([&](bool save, const QString&) {
    askedToSave = save;
    return QString();
  });
  static_cast<QPushButton*>(form->control(kIdcFileButton))->click();
  QVERIFY(!askedToSave);
  QCOMPARE(Edit(form, kIdcImageFile)->text(), QString("new.D88"));
}

void FormTest::aboutBox() {
  Scratch scratch;
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  w->command(kCmdAbout)->trigger();
  QCOMPARE(int(recorder.boxes.size()), 1);
  QCOMPARE(recorder.boxes[0].title, QString("RUDAZEZU2のﾊﾞｰｼﾞｮﾝ情報"));
  QCOMPARE(recorder.boxes[0].text, QString("RUDAZEZU2 Version " RZ_VERSION));
}

}  // namespace rz::test

QTEST_MAIN(rz::test::FormTest)
#include "form_test.moc"
