// SPDX-License-Identifier: MIT
// The settings dialog's looks at the line: 接続テスト against the virtual client (and
// a port that does not open), ポートの状態 on a pseudo-terminal, a plain file and a
// missing device.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "support/ui_fixture.h"
#include "ui/ids.h"
#include "ui/setup_dialog.h"

namespace rz::test {

namespace {

// Opens 設定, presses `button` and returns what the dialog then reports.
QString PressInSettings(MainWindow* w, BoxRecorder& recorder, const char* button, bool* enabled = nullptr) {
  QString report;
  recorder.OnDialog([&](QDialog& d) {
    auto& setup = static_cast<SetupDialog&>(d);
    QPushButton* b = setup.findChild<QPushButton*>(button);
    if (b == nullptr) return int(QDialog::Rejected);
    if (enabled) *enabled = b->isEnabled();
    b->click();
    report = setup.lineReport()->toPlainText();
    return int(QDialog::Rejected);
  });
  w->command(kCmdSettings)->trigger();
  return report;
}

}  // namespace

class LineToolsTest : public QObject {
  Q_OBJECT
 private slots:
  void connectionTestAgainstTheClient();
  void connectionTestWithoutAPort();
  void portState_data();
  void portState();
};

void LineToolsTest::connectionTestAgainstTheClient() {
  WindowSession s;
  QVERIFY(s.Start({}, kModeReceiveDisk));
  const QString report = PressInSettings(s.window.get(), s.recorder, "connectionTest");
  QVERIFY2(report.startsWith("接続できました."), qPrintable(report));
  QVERIFY2(report.contains("クライアントのバージョン: 2."), qPrintable(report));
  QVERIFY2(report.contains("ドライブ: 2"), qPrintable(report));
  // Nothing of the test reaches the form's log, and the settings are not changed.
  QVERIFY(s.form()->LogLines().isEmpty());
  QCOMPARE(s.form()->settings().rateIndex, 1);
}

void LineToolsTest::connectionTestWithoutAPort() {
  Scratch scratch;
  scratch.WriteIni({"PORTS/COM1=/nonexistent/rz-tty"});
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  const QString report = PressInSettings(w.get(), recorder, "connectionTest");
  QVERIFY2(report.contains("通信ポート 1, 9600 bps で接続します."), qPrintable(report));
  QVERIFY2(report.contains("接続できません (-1)."), qPrintable(report));
}

void LineToolsTest::portState_data() {
  QTest::addColumn<QString>("device");  // "<pty>": the virtual client's line; "<file>": a plain file
  QTest::addColumn<QString>("shown");   // "<dev>" stands for the device path
  QTest::newRow("pseudo-terminal") << "<pty>" << "<dev>: modem lines not available";
  QTest::newRow("plain file") << "<file>" << "<dev> はシリアルポートではありません.";
  QTest::newRow("missing device") << "/nonexistent/rz-tty" << "<dev> を開けません: No such file or directory";
}

void LineToolsTest::portState() {
  QFETCH(QString, device);
  QFETCH(QString, shown);
  WindowSession s;
  QVERIFY(s.Start({}, kModeReceiveDisk));
  if (device == "<pty>") device = QString::fromStdString(s.client->devicePath());
  if (device == "<file>") {
    device = s.scratch.workFolder() + "plain";
    QVERIFY(WriteFile(device, {1}));
  }
  s.window.reset();
  s.scratch.WriteIni({"PORTS/COM1=" + device});
  s.window = MakeWindow(s.scratch, s.recorder);
  const QString report = PressInSettings(s.window.get(), s.recorder, "portState");
  QVERIFY2(report.startsWith(QString(shown).replace("<dev>", device)), qPrintable(report));
}

}  // namespace rz::test

QTEST_MAIN(rz::test::LineToolsTest)
#include "line_tools_test.moc"
