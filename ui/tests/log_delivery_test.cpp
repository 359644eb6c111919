// SPDX-License-Identifier: MIT
// Lines from the job's thread reach the form's log in their order, a question asked
// after them finds them already there, and the last line is in view; lines that
// arrive together are handed over together.
#include <QDir>
#include <QListWidget>
#include <QtTest>
#include <thread>

#include "support/ui_fixture.h"
#include "ui/window_log_receiver.h"

namespace rz::test {

class LogDeliveryTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { QDir::setCurrent(QDir::tempPath()); }
  void linesFromTheJobThreadKeepTheirOrder();
};

void LogDeliveryTest::linesFromTheJobThreadKeepTheirOrder() {
  Scratch scratch;
  BoxRecorder recorder;
  auto window = MakeWindow(scratch, recorder);
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  MainForm* form = window->form();
  WindowLogReceiver receiver(form);
  QStringList linesWhenAsked;
  form->boxes().SetPresenter([&](QDialog&) {
    linesWhenAsked = form->LogLines();
    return int(QMessageBox::Ok);
  });

  QStringList want;
  for (int i = 0; i < 2000; ++i) want << QString("Track %1: 26 sectors.").arg(i);
  QStringList wantWhenAsked = want;
  wantWhenAsked << "転送中 (99%).";
  want << "終了しました。";
  std::atomic<bool> done{false};
  Answer answer = Answer::Cancel;
  std::thread job([&] {
    for (int i = 0; i < 2000; ++i) {
      // A line built from pieces, with a progress line in between that the next line
      // with text replaces.
      receiver.Deliver(LogKind::Partial, "Track " + std::to_string(i) + ":");
      receiver.Deliver(LogKind::Line, " 26 sectors.");
      receiver.Deliver(LogKind::Progress, "転送中 (" + std::to_string(i % 100) + "%).");
    }
    answer = receiver.Ask("続けますか?");
    receiver.Deliver(LogKind::Line, "終了しました。");
    done.store(true);
  });
  // The question is answered on this thread; the box sees the lines before it.
  QTRY_VERIFY_WITH_TIMEOUT(done.load(), 120000);  // a hang guard only
  job.join();
  QCOMPARE(answer, Answer::Ok);
  QCOMPARE(linesWhenAsked, wantWhenAsked);
  QTRY_COMPARE(form->LogLines(), want);
  QListWidget* list = form->logList();
  QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->item(list->count() - 1)).center()));
}

}  // namespace rz::test

QTEST_MAIN(rz::test::LogDeliveryTest)
#include "log_delivery_test.moc"
