// SPDX-License-Identifier: MIT
// What a newcomer meets around the form: the file and disk names back after a
// restart, the help beside the version box, and Qt's own dialogs in Japanese.
#include <QHeaderView>
#include <QMessageBox>
#include <QTreeView>
#include <QPushButton>
#include <QSettings>
#include <QTextBrowser>
#include <QtTest>

#include "support/ui_fixture.h"
#include "ui/app_start.h"
#include "ui/ids.h"

namespace rz::test {

// Starts the main window on a scratch settings file and checks what the user finds there. One test
// closes a window and opens a second on the same file to see the names return; the others open the
// help and the file dialog through a recorder that stands in for the user. The dialog handlers
// only collect what they see, and the checks follow once the dialog has returned.
class AppStartTest : public QObject {
  Q_OBJECT
 private slots:
  void namesComeBack_data();
  void namesComeBack();
  void helpBesideTheVersionBox();
  void qtDialogsInJapanese();
};

void AppStartTest::namesComeBack_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("disk");
  QTest::newRow("reading: a disk name") << 2 << "games.D88" << "ゲーム {n}";
  QTest::newRow("writing back: a disk number") << 3 << "two.d88" << "2";
  QTest::newRow("empty fields stay empty") << 2 << "" << "";
}

void AppStartTest::namesComeBack() {
  QFETCH(int, mode);
  QFETCH(QString, file);
  QFETCH(QString, disk);
  Scratch scratch;
  // The mode has to be in the file before the window is made, since it starts in the mode found
  // there.
  scratch.WriteIni({QString("COMMON/MODE=%1").arg(mode)});
  BoxRecorder recorder;
  {
    auto w = MakeWindow(scratch, recorder);
    Edit(w->form(), kIdcImageFile)->setText(file);
    Edit(w->form(), kIdcDiskField)->setText(disk);
    // Closing saves the names, and the end of the block destroys the first window before the file
    // is read and a second window is made.
    QVERIFY(w->close());
  }
  // A separate reader shows that the name really reached the file under this key, not just the
  // next window's field.
  QSettings ini(scratch.iniPath(), QSettings::IniFormat);
  QCOMPARE(ini.value("FOLDER/FILE").toString(), file);
  auto again = MakeWindow(scratch, recorder);
  QCOMPARE(Edit(again->form(), kIdcImageFile)->text(), file);
  // An empty field is the mode's own start ("1" in the write-back mode).
  QCOMPARE(Edit(again->form(), kIdcDiskField)->text(), disk.isEmpty() && mode == 3 ? QString("1") : disk);
  // A new document starts the disk field over.
  again->command(kCmdNewDocument)->trigger();
  // In the write-back row the field held "2" and must now be "1"; in the reading rows it must be
  // empty.
  QCOMPARE(Edit(again->form(), kIdcDiskField)->text(), mode == 3 ? QString("1") : QString());
}

void AppStartTest::helpBesideTheVersionBox() {
  Scratch scratch;
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  QString shown;
  // The text is copied out while the dialog exists; the handler's result then ends it as if the
  // user had accepted.
  recorder.OnDialog([&](QDialog& d) {
    if (auto* text = d.findChild<QTextBrowser*>("helpText")) shown = text->toPlainText();
    return int(QDialog::Accepted);
  });
  QAction* help = w->command(kCmdHelpIndex);
  QVERIFY(help != nullptr);
  QCOMPARE(help->text(), QString("使い方(&H)..."));
  // The standard key is compared rather than a fixed one because it depends on the platform.
  QCOMPARE(help->shortcut(), QKeySequence(QKeySequence::HelpContents));
  help->trigger();
  QCOMPARE(int(recorder.boxes.size()), 1);
  QCOMPARE(recorder.boxes[0].title, QString("使い方"));
  for (const char* part : {"実行", "ディスクイメージ受信", "接続テスト", "README"})
    QVERIFY2(shown.contains(QString::fromUtf8(part)), part);
  // The version box is still there.
  QVERIFY(w->command(kCmdAbout) != nullptr);
}

void AppStartTest::qtDialogsInJapanese() {
  // This has to come before the box is built, because its buttons take their texts when they are
  // created.
  QVERIFY(LoadQtOwnTexts(kLanguageJapanese));
  QMessageBox box(QMessageBox::NoIcon, "RUDAZEZU2", "?", QMessageBox::Ok | QMessageBox::Cancel);
  QCOMPARE(box.button(QMessageBox::Cancel)->text(), QString("キャンセル"));
  // The form's file dialog: Japanese, and its columns as wide as their headings.
  Scratch scratch;
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  QStringList headings;
  QStringList cut;
  recorder.OnDialog([&](QDialog& d) {
    // Looks up the file list inside Qt's own file dialog by its object name. If it is not there,
    // `headings` stays empty and the comparison after the click fails.
    auto* view = d.findChild<QTreeView*>("treeView");
    if (view == nullptr) return int(QDialog::Rejected);
    // The handler replaces the modal loop, so it shows the dialog itself; the column widths are
    // read only after the window is exposed.
    d.show();
    if (!QTest::qWaitForWindowExposed(&d)) return int(QDialog::Rejected);
    QHeaderView* header = view->header();
    for (int c = 0; c < header->count(); ++c) {
      const QString text = header->model()->headerData(c, Qt::Horizontal).toString();
      headings << text;
      // A column 60 wide whose heading asks for 80 would be noted as cut.
      if (header->sectionSize(c) < header->sectionSizeHint(c)) cut << text;
    }
    return int(QDialog::Rejected);
  });
  static_cast<QPushButton*>(w->form()->control(kIdcFileButton))->click();
  // value(0) yields an empty string for an empty list. Without this check, a handler that saw no
  // columns would let the test for cut headings pass.
  QCOMPARE(headings.value(0), QString("名前"));
  QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
}

}  // namespace rz::test

QTEST_MAIN(rz::test::AppStartTest)
#include "app_start_test.moc"
