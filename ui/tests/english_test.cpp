// SPDX-License-Identifier: MIT
// The window in English: the main form's texts from the Qt translation and a job's
// log lines from the core's gettext catalogue; the 言語 setting kept in the INI.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include "log/text_language.h"
#include "sim/virtual_client.h"
#include "support/ui_fixture.h"
#include "ui/app_start.h"
#include "ui/ids.h"
#include "ui/setup_dialog.h"

namespace rz::test {

class EnglishTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { UseAppLanguage(kLanguageEnglish); }
  void init() { QDir::setCurrent(QDir::tempPath()); }
  void mainFormInEnglish();
  void jobLogInEnglish();
  void languageSettingIsKept();
  void languageOutsideTheListIsJapanese_data();
  void languageOutsideTheListIsJapanese();
  void missingTranslationShowsTheSource();
};

void EnglishTest::mainFormInEnglish() {
  Scratch scratch;
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  MainForm* form = w->form();
  w->command(kCmdModeReceiveDisk)->trigger();
  QCOMPARE(static_cast<QPushButton*>(form->control(kIdcExecute))->text(), QString("Run"));
  QCOMPARE(static_cast<QLabel*>(form->control(kIdcModeLabel))->text(), QString(" Receive a disk image"));
  QCOMPARE(w->windowTitle(), QString(" Receive a disk image - RUDAZEZU2"));
  QCOMPARE(static_cast<QCheckBox*>(form->control(kIdcProtect))->text(), QString("Protect"));
  QCOMPARE(static_cast<QComboBox*>(form->control(kIdcMedia))->itemText(0), QString("Auto"));
  QStringList menus;
  for (QAction* a : w->menuBar()->actions()) menus << a->text();
  QCOMPARE(menus, QStringList({"&File", "&Mode", "&Help"}));
  QCOMPARE(w->command(kCmdSettings)->text(), QString("&Settings..."));
  // No Japanese is left among the form's labels.
  for (QLabel* label : form->findChildren<QLabel*>())
    QVERIFY2(!label->text().contains(QRegularExpression("[\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}]")),
             qPrintable(label->text()));
}

void EnglishTest::jobLogInEnglish() {
  WindowSession s;
  sim::SimOptions options;
  options.drives[0].disk = sim::VirtualClient::SampleDisk();
  QVERIFY(s.Start(options, kModeReceiveDisk));
  Edit(s.form(), kIdcImageFile)->setText("disk1");
  QSignalSpy ended(s.form(), &MainForm::jobEnded);
  static_cast<QPushButton*>(s.form()->control(kIdcExecute))->click();
  QVERIFY(s.form()->JobRunning() && ended.wait(300000));  // a hang guard only

  const QStringList lines = s.form()->LogLines();
  QVERIFY(lines.size() > 10);
  QCOMPARE(lines.first(), QString("Connecting on COM port 1 at 19200 bps."));
  QCOMPARE(lines.at(1), QString("The disk is 2D."));
  QCOMPARE(lines.at(lines.size() - 2), QString("Done."));  // then where the image went
  QCOMPARE(lines.filter(QRegularExpression("^Track +\\d+: ")).size(), 84);
}

void EnglishTest::languageSettingIsKept() {
  Scratch scratch;
  BoxRecorder recorder;
  {
    auto w = MakeWindow(scratch, recorder);
    QCOMPARE(w->form()->settings().language, int(kLanguageJapanese));  // the default
    recorder.OnDialog([](QDialog& d) {
      auto& setup = static_cast<SetupDialog&>(d);
      if (setup.languageList()->itemText(0) != "日本語" || setup.languageList()->itemText(1) != "English") return 0;
      setup.languageList()->setCurrentIndex(1);
      setup.accept();
      return d.result();
    });
    w->command(kCmdSettings)->trigger();
    QVERIFY(w->close());
  }
  QSettings ini(scratch.iniPath(), QSettings::IniFormat);
  QCOMPARE(ini.value("COMMON/LANGUAGE").toString(), QString("1"));
  auto again = MakeWindow(scratch, recorder);
  QCOMPARE(again->form()->settings().language, int(kLanguageEnglish));
}

void EnglishTest::languageOutsideTheListIsJapanese_data() {
  QTest::addColumn<QString>("value");
  QTest::newRow("two") << "2";
  QTest::newRow("negative") << "-1";
  QTest::newRow("word") << "en";
}

void EnglishTest::languageOutsideTheListIsJapanese() {
  QFETCH(QString, value);
  Scratch scratch;
  scratch.WriteIni({"COMMON/LANGUAGE=" + value});
  QCOMPARE(LoadSettings(scratch.iniPath(), scratch.exeFolder()).language, int(kLanguageJapanese));
}

// A text the translation lacks shows as its Japanese source, in the window and in
// the log, never as an empty line.
void EnglishTest::missingTranslationShowsTheSource() {
  QCOMPARE(QCoreApplication::translate("rz::MainForm", "翻訳にない文"), QString("翻訳にない文"));
  QCOMPARE(QString(Translate("翻訳にない行")), QString("翻訳にない行"));
  QCOMPARE(QCoreApplication::translate("rz::MainForm", "実行"), QString("Run"));
}

}  // namespace rz::test

QTEST_MAIN(rz::test::EnglishTest)
#include "english_test.moc"
