// SPDX-License-Identifier: MIT
// The form's log as a newcomer uses it: lines selected and copied (Ctrl+C, the
// context menu's コピー and すべてコピー), and a long line shown whole.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QScrollBar>
#include <QtTest>

#include "support/ui_fixture.h"
#include "ui/ids.h"
#include "ui/log_list.h"

namespace rz::test {

class LogCopyTest : public QObject {
  Q_OBJECT
 private slots:
  void copyCommands_data();
  void copyCommands();
  void longLineScrollsSideways();
  void stoppedReadLeavesNoTrackLineWithoutItsEnd();
};

void LogCopyTest::copyCommands_data() {
  QTest::addColumn<QList<int>>("selectedRows");
  QTest::addColumn<QString>("command");  // "ctrl+c", "copy", "copy all"
  QTest::addColumn<QString>("clipboard");
  QTest::newRow("Ctrl+C copies the selected lines in order")
      << QList<int>{2, 0} << "ctrl+c" << "通信ポート 1, 9600 bps で接続します.\nTrack   0: 16 sectors.\n";
  QTest::newRow("コピー from the menu") << QList<int>{1} << "copy" << "\n";
  QTest::newRow("すべてコピー takes every line")
      << QList<int>{} << "copy all"
      << "通信ポート 1, 9600 bps で接続します.\n\nTrack   0: 16 sectors.\n終了しました。\n";
  QTest::newRow("nothing selected leaves the clipboard") << QList<int>{} << "ctrl+c" << "before";
}

void LogCopyTest::copyCommands() {
  QFETCH(QList<int>, selectedRows);
  QFETCH(QString, command);
  QFETCH(QString, clipboard);
  Scratch scratch;
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  MainForm* form = w->form();
  form->HandleLogMessage(LogKind::Line, "通信ポート 1, 9600 bps で接続します.");
  form->HandleLogMessage(LogKind::Line, "");
  form->HandleLogMessage(LogKind::Partial, "Track   0:");
  form->HandleLogMessage(LogKind::Line, " 16 sectors.");
  form->HandleLogMessage(LogKind::Line, "終了しました。");
  QListWidget* list = form->logList();
  QApplication::clipboard()->setText("before");
  for (int row : selectedRows) list->item(row)->setSelected(true);
  // The menu offers both commands under their names.
  QStringList menu;
  for (QAction* a : list->actions()) menu << a->text();
  QCOMPARE(menu, (QStringList{"コピー", "すべてコピー"}));
  QCOMPARE(list->contextMenuPolicy(), Qt::ActionsContextMenu);
  if (command == "ctrl+c") {
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->activateWindow();
    list->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
  } else {
    list->actions().at(command == "copy" ? 0 : 1)->trigger();
  }
  QCOMPARE(QApplication::clipboard()->text(), clipboard);
}

void LogCopyTest::longLineScrollsSideways() {
  Scratch scratch;
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  w->resize(500, 400);
  w->show();
  QVERIFY(QTest::qWaitForWindowExposed(w.get()));
  QListWidget* list = w->form()->logList();
  const QString longLine = "ディスクの種類は 2D です. " + QString(200, 'x') + " END";
  // A short line first: the rows take their size from the first one.
  w->form()->HandleLogMessage(LogKind::Line, "short");
  w->form()->HandleLogMessage(LogKind::Line, longLine);
  QApplication::processEvents();
  QCOMPARE(list->textElideMode(), Qt::ElideNone);
  const int needed = list->fontMetrics().horizontalAdvance(longLine);
  QVERIFY(needed > list->viewport()->width());
  // The list scrolls far enough to show the line's end.
  QVERIFY2(list->horizontalScrollBar()->maximum() + list->viewport()->width() >= needed,
           qPrintable(QString("%1 + %2 < %3")
                          .arg(list->horizontalScrollBar()->maximum())
                          .arg(list->viewport()->width())
                          .arg(needed)));
  QVERIFY(list->visualItemRect(list->item(1)).width() >= needed);
  // The rows keep the height of a line.
  QCOMPARE(list->visualItemRect(list->item(0)).height(), list->visualItemRect(list->item(1)).height());
  QVERIFY(list->visualItemRect(list->item(0)).height() < 3 * list->fontMetrics().height());
  // A new job starts narrow again.
  w->form()->HandleLogMessage(LogKind::Line, "x");
}

void LogCopyTest::stoppedReadLeavesNoTrackLineWithoutItsEnd() {
  WindowSession s;
  QVERIFY(s.StartSlowRead("cut"));
  QSignalSpy ended(s.form(), &MainForm::jobEnded);
  static_cast<QPushButton*>(s.form()->control(kIdcExecute))->click();
  // Stopped in the middle of a track's reading, its line begun.
  QTRY_VERIFY_WITH_TIMEOUT(s.form()->LogLines().filter(QRegularExpression("^Track +3:")).size() == 1, 120000);
  static_cast<QPushButton*>(s.form()->control(kIdcStop))->click();
  QVERIFY(ended.count() > 0 || ended.wait(120000));  // a hang guard, not a time limit
  const QStringList lines = s.form()->LogLines();
  QVERIFY2(lines.filter(QRegularExpression("^Track +\\d+:$")).isEmpty(), qPrintable(lines.join('\n')));
  QCOMPARE(lines.filter(QRegularExpression("^Track +\\d+: 中断\\.$")).size(), 1);
  QCOMPARE(lines.filter(QRegularExpression("^トラック \\d+ の後で中断しました\\.$")).size(), 1);
}

}  // namespace rz::test

QTEST_MAIN(rz::test::LogCopyTest)
#include "log_copy_test.moc"
