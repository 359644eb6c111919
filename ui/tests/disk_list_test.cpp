// SPDX-License-Identifier: MIT
// The disk list: rows and their texts from the D88 headers, the walk's ends, and the
// selection rules of each mode.
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include "support/ui_fixture.h"
#include "ui/disk_list_dialog.h"
#include "ui/ids.h"

namespace rz::test {

namespace {

using Bytes = std::vector<uint8_t>;

// Joins the parts with nothing between them, as disks lie in a D88 file: each starts where the
// size of the one before ends.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Between them the disks cover the three media codes, 0x00 for 2D, 0x10 for 2DD and 0x20 for 2HD,
// a protected disk, a Shift-JIS name (データ) and a name that fills all 16 bytes.
Bytes ThreeDisks() {
  return Concat({DiskBytes("GAME", 0x00, 0x00, 32), DiskBytes("\x83\x66\x81\x5B\x83\x5E", 0x10, 0x10, 0),
                 DiskBytes("ABCDEFGHIJKLMNOP", 0x00, 0x20, 16)});
}

// Keeps the padding of the number column, so the expected rows start with "  1" and the alignment
// is tested as well.
QStringList RowTexts(QTreeWidget* list, int row) {
  QStringList t;
  for (int c = 0; c < 4; ++c) t << list->topLevelItem(row)->text(c);
  return t;
}

}  // namespace

class DiskListTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { QDir::setCurrent(QDir::tempPath()); }
  void rows_data();
  void rows();
  void selectionRules_data();
  void selectionRules();
  void fileThatDoesNotOpen();
  void sharedWithReaders();
};

void DiskListTest::rows_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QStringList>("rows");  // "number|name|protect|media"
  // Passes the length along, since disk headers are full of zero bytes.
  auto raw = [](const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); };
  QTest::newRow("three disks") << raw(ThreeDisks())
                               << QStringList{"  1|GAME||2D", "  2|データ|ON|2DD",
                                              "  3|ABCDEFGHIJKLMNOP||2HD"};
  Bytes unfinished = DiskBytes("B", 0, 0, 0);
  // Bytes 28 to 31 of the header are the disk's size, low byte first. This value reaches far past
  // the end of the file, so the disk is not listed, while the one before it still is.
  unfinished[28] = 0x3C; unfinished[29] = 0xD1; unfinished[30] = 0xAD; unfinished[31] = 0xDE;
  QTest::newRow("second disk unfinished") << raw(Concat({DiskBytes("A", 0, 0), unfinished}))
                                          << QStringList{"  1|A||2D"};
  Bytes zeroSize = DiskBytes("Z", 0, 0);
  // The size is also the step to the next disk. With zero a walk would stand still on the same
  // header, so it has to end there.
  zeroSize[28] = zeroSize[29] = zeroSize[30] = zeroSize[31] = 0;
  QTest::newRow("zero size ends the walk") << raw(Concat({DiskBytes("A", 0, 0), zeroSize}))
                                           << QStringList{"  1|A||2D"};
  // The length 5 keeps the NUL inside the name: the list shows AB and drops CD behind it. 0x20 as
  // the protect byte and 0x30 as the media are values it has no text for.
  QTest::newRow("odd bytes show ???") << raw(DiskBytes(std::string("AB\0CD", 5), 0x20, 0x30))
                                      << QStringList{"  1|AB|???|???"};
  Bytes cut = DiskBytes("CUT", 0x10, 0x10, 400);
  // 300 bytes is less than the 688 of a D88 header, although the name, flags and size at its start
  // are all present.
  cut.resize(300);  // the header itself ends early
  QTest::newRow("header cut short shows nothing of it")
      << raw(Concat({DiskBytes("A", 0, 0), cut})) << QStringList{"  1|A||2D"};
  // An empty file still opens and gives an empty list, not an error.
  QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void DiskListTest::rows() {
  QFETCH(QByteArray, file);
  QFETCH(QStringList, rows);
  Scratch scratch;
  const QString path = scratch.workFolder() + "x.D88";
  QVERIFY(WriteFile(path, Bytes(file.begin(), file.end())));
  FileIO f;
  QVERIFY(f.Open(path.toStdString(), 0));
  DiskListDialog dialog(2, 0, f);
  QCOMPARE(dialog.windowTitle(), QString("ディスクイメージ一覧"));
  QTreeWidget* list = dialog.list();
  QCOMPARE(list->headerItem()->text(1), QString("ﾃﾞｨｽｸ名"));
  QCOMPARE(list->headerItem()->text(2), QString("ﾌﾟﾛﾃｸﾄ"));
  QCOMPARE(list->headerItem()->text(3), QString("ﾒﾃﾞｨｱ"));
  // The count is compared first because the loop below takes items by index.
  QCOMPARE(list->topLevelItemCount(), int(rows.size()));
  for (int r = 0; r < rows.size(); ++r) QCOMPARE(RowTexts(list, r).join('|'), rows[r]);
  QCOMPARE(f.baseOffset, 0);
}

// Mode 3 keeps a disk number in the field and lets the list change it; mode 2 keeps a name and
// uses the list for viewing only, with OK disabled. `closedByAction` is false for Cancel as well,
// because it is derived from the dialog's result code.
void DiskListTest::selectionRules_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<QString>("diskField");
  QTest::addColumn<QString>("action");  // "ok", "double 3", "deselect ok", "cancel"
  QTest::addColumn<int>("preselected");  // row number selected on opening, 0 none
  QTest::addColumn<bool>("okEnabled");
  QTest::addColumn<QString>("fieldAfter");
  QTest::addColumn<bool>("closedByAction");
  // OK writes back the number of the row already selected, so the field still reads 2.
  QTest::newRow("mode 3 preselects, OK keeps") << 3 << "2" << "ok" << 2 << true << "2" << true;
  QTest::newRow("mode 3 double-click picks") << 3 << "1" << "double 3" << 1 << true << "3" << true;
  // With no row selected OK still closes the dialog, but leaves the field alone.
  QTest::newRow("mode 3 OK without a row") << 3 << "2" << "deselect ok" << 2 << true << "2" << true;
  QTest::newRow("mode 3 cancel") << 3 << "2" << "cancel" << 2 << true << "2" << false;
  // Only three disks exist, so 9 selects nothing; OK stays enabled and the 9 is kept.
  QTest::newRow("mode 3 number beyond the rows") << 3 << "9" << "ok" << 0 << true << "9" << true;
  QTest::newRow("mode 2 shows only") << 2 << "GAME" << "double 3" << 1 << false << "GAME" << false;
  // Clicking a disabled button does nothing, so the dialog stays open.
  QTest::newRow("mode 2 OK disabled") << 2 << "GAME" << "ok" << 1 << false << "GAME" << false;
  QTest::newRow("mode 2 a name no disk has selects the last") << 2 << "OTHER" << "cancel" << 3 << false << "OTHER"
                                                              << false;
  QTest::newRow("mode 1 selects the last disk") << 1 << "" << "cancel" << 3 << false << "" << false;
}

void DiskListTest::selectionRules() {
  QFETCH(int, mode);
  QFETCH(QString, diskField);
  QFETCH(QString, action);
  QFETCH(int, preselected);
  QFETCH(bool, okEnabled);
  QFETCH(QString, fieldAfter);
  QFETCH(bool, closedByAction);
  Scratch scratch;
  // Written before the window is made, so that it starts in the row's mode.
  scratch.WriteIni({QString("COMMON/MODE=%1").arg(mode)});
  QVERIFY(WriteFile(scratch.workFolder() + "three.D88", ThreeDisks()));
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  MainForm* form = w->form();
  static_cast<QLineEdit*>(form->control(kIdcOutputFolder))->setText(scratch.workFolder());
  static_cast<QLineEdit*>(form->control(kIdcImageFile))->setText("three");  // .D88 added
  static_cast<QLineEdit*>(form->control(kIdcDiskField))->setText(diskField);
  // Start values for a dialog that never appears: no row expects -1, so the comparison below would
  // fail.
  int shownPreselected = -1;
  bool shownOk = false;
  bool stillOpen = true;
  // Runs inside the button's click, while the list is open. It only takes notes; the comparisons
  // are made after the click has returned.
  recorder.OnDialog([&](QDialog& d) {
    auto& dialog = static_cast<DiskListDialog&>(d);
    QTreeWidget* list = dialog.list();
    shownPreselected = dialog.SelectedNumber();
    shownOk = dialog.okButton()->isEnabled();
    if (list->topLevelItemCount() != 3) return int(QDialog::Rejected);
    // A second reader is refused while the list holds the file.
    FileIO other;
    if (other.Open((scratch.workFolder() + "three.D88").toStdString(), 0)) return int(QDialog::Rejected);
    if (action == "ok") {
      dialog.okButton()->click();
    } else if (action == "deselect ok") {
      list->clearSelection();
      dialog.okButton()->click();
    } else if (action == "double 3") {
      d.show();
      if (!QTest::qWaitForWindowExposed(&d)) return int(QDialog::Rejected);
      // One row at a time: a Ctrl-click on another row moves the selection.
      for (int row : {1, 2}) {
        // Ctrl-click would collect rows in a multi-selection list. Here the second click must
        // replace the first, leaving one row selected.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualItemRect(list->topLevelItem(row)).center());
      }
      if (list->selectedItems().size() != 1) return int(QDialog::Rejected);
      list->clearSelection();
      // The third row is selected afresh, so the double-click starts from a known state and should
      // put 3 in the field.
      QTreeWidgetItem* item = list->topLevelItem(2);
      item->setSelected(true);
      const QPoint at = list->visualItemRect(item).center();
      // An item view takes a double-click as the second press on the same row.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    } else if (action == "cancel") {
      dialog.reject();
    }
    // A result of 0 is QDialog::Rejected, which is also the value before anything closes the
    // dialog. An ignored action and a Cancel therefore look the same here.
    stillOpen = d.result() == 0;
    // A dialog that stayed open is left with Cancel.
    return stillOpen ? int(QDialog::Rejected) : d.result();
  });
  static_cast<QPushButton*>(form->control(kIdcDiskListButton))->click();
  QCOMPARE(int(recorder.boxes.size()), 1);
  QCOMPARE(recorder.boxes[0].title, QString("ディスクイメージ一覧"));
  QCOMPARE(shownPreselected, preselected);
  QCOMPARE(shownOk, okEnabled);
  QCOMPARE(static_cast<QLineEdit*>(form->control(kIdcDiskField))->text(), fieldAfter);
  QCOMPARE(!stillOpen, closedByAction);
  // The file is closed again afterwards.
  FileIO after;
  QVERIFY(after.Open((scratch.workFolder() + "three.D88").toStdString(), 0));
}

void DiskListTest::fileThatDoesNotOpen() {
  Scratch scratch;
  scratch.WriteIni({"COMMON/MODE=3"});
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  MainForm* form = w->form();
  static_cast<QLineEdit*>(form->control(kIdcOutputFolder))->setText(scratch.workFolder());
  // Covers an empty name, a name without an extension and one with a lower-case extension. Each
  // must give a single error box and no list.
  for (const char* name : {"", "missing", "missing.d88"}) {
    recorder.boxes.clear();
    static_cast<QLineEdit*>(form->control(kIdcImageFile))->setText(name);
    static_cast<QPushButton*>(form->control(kIdcDiskListButton))->click();
    QCOMPARE(int(recorder.boxes.size()), 1);
    QCOMPARE(recorder.boxes[0].text, QString("指定したファイルを開けません"));
    QCOMPARE(recorder.boxes[0].icon, QMessageBox::Critical);
  }
  // An empty name means ".D88", which the list opens when it exists.
  QVERIFY(WriteFile(scratch.workFolder() + ".D88", DiskBytes("E", 0, 0)));
  recorder.boxes.clear();
  static_cast<QLineEdit*>(form->control(kIdcImageFile))->setText("");
  static_cast<QPushButton*>(form->control(kIdcDiskListButton))->click();
  QCOMPARE(int(recorder.boxes.size()), 1);
  QCOMPARE(recorder.boxes[0].title, QString("ディスクイメージ一覧"));
}

void DiskListTest::sharedWithReaders() {
  // The list reads the file beside other readers (the command line's `list`), keeps
  // writers out, and an edit waits until it is the file's only reader.
  Scratch scratch;
  // The port's device does not exist, so the job started below cannot exchange data with anything.
  // The test needs just its end and the file name it was given.
  scratch.WriteIni({"COMMON/MODE=2", "PORTS/COM1=/nonexistent/rz-tty"});
  const QString path = scratch.workFolder() + "three.D88";
  QVERIFY(WriteFile(path, ThreeDisks()));
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  MainForm* form = w->form();
  Edit(form, kIdcOutputFolder)->setText(scratch.workFolder());
  Edit(form, kIdcImageFile)->setText("three.D88");
  // Held by pointer so that the callback can close it halfway through with reset().
  auto reader = std::make_unique<FileIO>(path.toStdString(), FileIO::ReadOnly);
  QVERIFY(reader->IsOpen());
  // Each flag starts at the value that fails its check, so a callback that never runs cannot pass
  // the test. Flags are used because QVERIFY returns without a value, which a callback returning
  // int does not allow.
  struct Seen {
    bool readerOpens = false, writerOpens = true, refusedWhileRead = false, protectedAlone = false;
  } seen;
  recorder.OnDialog([&](QDialog& d) {
    auto& dialog = static_cast<DiskListDialog&>(d);
    FileIO second, writer;
    seen.readerOpens = second.Open(path.toStdString(), FileIO::ReadOnly);
    second.Close();
    // Flags 0 ask for more than ReadOnly does, so this open must be refused where the read-only
    // one above succeeded.
    seen.writerOpens = writer.Open(path.toStdString(), 0);
    dialog.list()->topLevelItem(0)->setSelected(true);
    const size_t before = recorder.boxes.size();
    dialog.ProtectSelected(true);  // asked, then refused: the outside reader is there
    // Two new boxes are expected: the question, then the critical message that refuses the change.
    seen.refusedWhileRead = recorder.boxes.size() == before + 2 && recorder.boxes.back().icon == QMessageBox::Critical;
    // The outside reader goes away, leaving the list as the only one on the file, and the same
    // call must now succeed.
    reader.reset();
    dialog.list()->topLevelItem(0)->setSelected(true);
    dialog.ProtectSelected(true);
    // Disk 1 starts unprotected, so ON can only come from the second call.
    seen.protectedAlone = dialog.list()->topLevelItem(0)->text(2) == "ON";
    return int(QDialog::Rejected);
  });
  static_cast<QPushButton*>(form->control(kIdcDiskListButton))->click();
  QVERIFY(!recorder.boxes.empty());
  QCOMPARE(recorder.boxes[0].title, QString("ディスクイメージ一覧"));
  QVERIFY(seen.readerOpens);
  QVERIFY(!seen.writerOpens);
  QVERIFY(seen.refusedWhileRead);
  QVERIFY(seen.protectedAlone);

  // A file that another program reads is there: 実行 keeps its name as it is.
  QVERIFY(WriteFile(scratch.workFolder() + "a.img", {1, 2, 3}));
  FileIO imgReader((scratch.workFolder() + "a.img").toStdString(), FileIO::ReadOnly);
  QVERIFY(imgReader.IsOpen());
  form->SelectMode(kModeSendDisk);
  Edit(form, kIdcImageFile)->setText("a.img");
  // The spy is set up before the click, as the job may already end during it. The wait is skipped
  // when the signal has been counted.
  QSignalSpy ended(form, &MainForm::jobEnded);
  static_cast<QPushButton*>(form->control(kIdcExecute))->click();
  QVERIFY(ended.count() > 0 || ended.wait(60000));  // a hang guard, not a time limit
  QCOMPARE(form->lastJob().imageFile, std::string("a.img"));

  // A writer (a job receiving into the file) keeps the list out.
  FileIO job(path.toStdString(), FileIO::OpenAlways);
  QVERIFY(job.IsOpen());
  recorder.boxes.clear();
  // The list is asked for from the receive mode this time, and the error must be the same as for a
  // file that does not exist.
  form->SelectMode(kModeReceiveDisk);
  Edit(form, kIdcImageFile)->setText("three.D88");
  static_cast<QPushButton*>(form->control(kIdcDiskListButton))->click();
  QCOMPARE(int(recorder.boxes.size()), 1);
  QCOMPARE(recorder.boxes[0].text, QString("指定したファイルを開けません"));
}

}  // namespace rz::test

// Supplies main() with a QApplication for the widgets; the .moc include below it holds the
// meta-object code of the class declared in this .cpp.
QTEST_MAIN(rz::test::DiskListTest)
#include "disk_list_test.moc"
