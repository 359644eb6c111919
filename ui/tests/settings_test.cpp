// SPDX-License-Identifier: MIT
// The INI file: where it lives, the first start, the round trip of every key, the
// values that must be mended, and the settings dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

#include "support/ui_fixture.h"
#include "ui/ids.h"
#include "ui/setup_dialog.h"
#include "ui/up_down_buttons.h"

namespace rz::test {

// Exercises the INI file and the settings dialog from three sides: FindIniPath and LoadSettings
// called directly, a main window started on a scratch folder, and SetupDialog shown alone or
// through the settings command. Tests that look at what was saved close the window and let its
// block end before they read the file. A slot ending in _data fills the rows for the slot of the
// same name, which Qt Test then runs once per row. Dialogs and boxes go to a BoxRecorder, so a
// handler must be set before the command that opens the dialog.
class SettingsTest : public QObject {
  Q_OBJECT
 private slots:
  void iniLocation();
  void firstStartGivesDefaults();
  void loadedValues_data();
  void loadedValues();
  void iniTexts_data();
  void iniTexts();
  void retriesKey_data();
  void retriesKey();
  void lineRetriesKey_data();
  void lineRetriesKey();
  void roundTripOfEveryKey();
  void savingKeepsTheFilesOtherLines();
  void minimisedWindowKeepsPlacement();
  void placementRestoredOnlyWithBothSizes_data();
  void placementRestoredOnlyWithBothSizes();
  void setupDialogPortRange_data();
  void setupDialogPortRange();
  void setupDialogArrowsAndCancel();
  void deviceMappingReachesTheJob();
};

void SettingsTest::iniLocation() {
  QTemporaryDir dir;
  const QString exe = dir.path() + "/bin/";
  const QString config = dir.path() + "/config";
  // Only the bin folder is created. The first check depends on it being there, and the second
  // falls back because "missing" never exists.
  QDir().mkpath(exe);
  // A writable folder of the executable takes the file.
  QCOMPARE(FindIniPath(exe, config), exe + "RUDAZEZU2.INI");
  // No usable executable folder: the user's configuration folder.
  QCOMPARE(FindIniPath(dir.path() + "/missing/", config), config + "/RUDAZEZU2.INI");
  // An existing file beside the executable always wins.
  QFile f(exe + "RUDAZEZU2.INI");
  // Opening for writing is enough to create the file. It stays empty, so the check after it
  // depends on its presence and not on its content.
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.close();
  QCOMPARE(FindIniPath(exe, config), exe + "RUDAZEZU2.INI");
}

// No INI text is written first, so the values below are the built-in defaults and not something
// read from a file.
void SettingsTest::firstStartGivesDefaults() {
  Scratch scratch;
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  const AppSettings& s = w->form()->settings();
  QCOMPARE(s.mode, 0);
  QCOMPARE(s.portIndex, 0);
  QCOMPARE(s.rateIndex, 0);
  QCOMPARE(s.fast, 1);
  QCOMPARE(s.verbose, 0);
  QCOMPARE(s.drive, 1);
  QCOMPARE(s.mediaIndex, 0);
  QCOMPARE(s.protect, 0);
  QCOMPARE(s.outputFolder, scratch.exeFolder());
  QVERIFY(!s.HasPlacement());
  // The leading blank belongs to the text of mode 0; loadedValues() builds the same title from
  // kModeTexts and the suffix.
  QCOMPARE(w->windowTitle(), QString(" 88用システム送信 - RUDAZEZU2"));
  QVERIFY(w->command(kCmdModeUploadClient)->isChecked());
  auto* media = static_cast<QComboBox*>(w->form()->control(kIdcMedia));
  QCOMPARE(media->currentText(), QString("自動"));
  QCOMPARE(static_cast<QLineEdit*>(w->form()->control(kIdcDrive))->text(), QString("1"));
  QVERIFY(!QFile::exists(scratch.iniPath()));  // nothing is written before the end
}

void SettingsTest::loadedValues_data() {
  // mediaShown is the index in the media list, with -1 for no selection. A folderLength of -1
  // makes loadedValues() skip the folder checks.
  QTest::addColumn<QStringList>("ini");
  QTest::addColumn<int>("mode");
  QTest::addColumn<QString>("diskField");
  QTest::addColumn<int>("mediaShown");
  QTest::addColumn<int>("folderLength");
  // 401 characters with the slash, to be cut to 260. The limit counts QString characters and not
  // bytes: one of these kana takes three bytes in UTF-8.
  const QString longFolder = "/" + QString(400, QChar(u'ア'));
  // The disk field is expected to hold "1" in mode 3, while the rows that end in mode 0 expect it
  // empty.
  QTest::newRow("mode 3") << QStringList{"COMMON/MODE=3"} << 3 << "1" << 0 << -1;
  QTest::newRow("mode 9 starts in 0") << QStringList{"COMMON/MODE=9"} << 0 << "" << 0 << -1;
  QTest::newRow("negative mode") << QStringList{"COMMON/MODE=-1"} << 0 << "" << 0 << -1;
  QTest::newRow("media 7 shows none") << QStringList{"PARAMETER/MEDIA=7"} << 0 << "" << -1 << -1;
  QTest::newRow("media 3") << QStringList{"PARAMETER/MEDIA=3"} << 0 << "" << 3 << -1;
  QTest::newRow("overlong output cut") << QStringList{"FOLDER/OUTPUT=" + longFolder} << 0 << ""
                                       << 0 << 260;
}

void SettingsTest::loadedValues() {
  QFETCH(QStringList, ini);
  QFETCH(int, mode);
  QFETCH(QString, diskField);
  QFETCH(int, mediaShown);
  QFETCH(int, folderLength);
  Scratch scratch;
  scratch.WriteIni(ini);
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  MainForm* form = w->form();
  QCOMPARE(form->mode(), mode);
  // The expected mode indexes kModeTexts and kModeCommands, so a row must give the mended mode:
  // for 9 and -1 in the file that is 0.
  QCOMPARE(w->windowTitle(), QString(kModeTexts[mode]) + " - RUDAZEZU2");
  QVERIFY(w->command(kModeCommands[mode])->isChecked());
  QCOMPARE(static_cast<QLineEdit*>(form->control(kIdcDiskField))->text(), diskField);
  QCOMPARE(static_cast<QComboBox*>(form->control(kIdcMedia))->currentIndex(), mediaShown);
  if (folderLength >= 0) {
    QCOMPARE(int(form->settings().outputFolder.size()), folderLength);
    // The field is checked as well as the settings, so the edit must take the cut folder at its
    // full 260 characters.
    QCOMPARE(static_cast<QLineEdit*>(form->control(kIdcOutputFolder))->text().size(),
             folderLength);
  }
  // Media 7 reads back as no selection, which the job takes as "let the client find it".
  QCOMPARE(form->CollectSettings().mediaIndex, mediaShown);
}

// The file as the platform's INI functions read it. "<exe>" stands for the
// executable's folder, the default of OUTPUT.
void SettingsTest::iniTexts_data() {
  // Columns after the text are the values expected from LoadSettings. Keys a row leaves out must
  // come back as mode 0, drive 1, fast 1, the executable's folder and no device for COM3.
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("mode");
  QTest::addColumn<int>("drive");
  QTest::addColumn<int>("fast");
  QTest::addColumn<QString>("output");
  QTest::addColumn<QString>("com3");
  QTest::newRow("names in any case")
      << "[common]\nmode=3\n[Parameter]\nDrive=2\n[ports]\ncom3=/dev/ttyUSB1\n" << 3 << 2 << 1
      << "<exe>" << "/dev/ttyUSB1";
  // FAST is followed by two blanks, which count as empty too: the result is the default 1 and not
  // the 0 that an unreadable number gives.
  QTest::newRow("empty values give the defaults")
      << "[COMMON]\nMODE=\n[PARAMETER]\nDRIVE=\nFAST=  \n" << 0 << 1 << 1 << "<exe>" << "";
  QTest::newRow("comma in OUTPUT") << "[FOLDER]\nOUTPUT=/data/a,b/\n" << 0 << 1 << 1
                                   << "/data/a,b/" << "";
  QTest::newRow("semicolon in OUTPUT") << "[FOLDER]\nOUTPUT=/data/x; y/\n" << 0 << 1 << 1
                                       << "/data/x; y/" << "";
  QTest::newRow("quotes taken off") << "[FOLDER]\nOUTPUT=\"/data/q /\"\n" << 0 << 1 << 1
                                    << "/data/q /" << "";
  // OUTPUT differs from the numeric keys here: present but empty it stays empty, and only a
  // missing key gives the executable's folder.
  QTest::newRow("empty OUTPUT stays empty") << "[FOLDER]\nOUTPUT=\n" << 0 << 1 << 1 << "" << "";
  QTest::newRow("blanks around names and values") << "  [ COMMON ]  \n  MODE = 4  \n" << 4 << 1
                                                  << 1 << "<exe>" << "";
  // The first match counts at both levels: MODE=2 is taken, and neither the second MODE in that
  // section nor the one in the repeated [COMMON] replaces it.
  QTest::newRow("first section and key count")
      << "[COMMON]\nMODE=2\nMODE=1\n[COMMON]\nMODE=4\n" << 2 << 1 << 1 << "<exe>" << "";
  // Reading stops at the first character that is not part of a decimal number. "3 ; read" gives 3,
  // and "0x1" gives 0, which turns FAST off instead of restoring its default of 1.
  QTest::newRow("text after the number") << "[COMMON]\nMODE=3 ; read\n[PARAMETER]\nFAST=0x1\n"
                                         << 3 << 1 << 0 << "<exe>" << "";
  QTest::newRow("CR LF lines") << "[COMMON]\r\nMODE=1\r\n[PARAMETER]\r\nDRIVE=2\r\n" << 1 << 2
                               << 1 << "<exe>" << "";
  // Loading does no range check on DRIVE, unlike MODE, RETRIES and LINERETRIES, whose out-of-range
  // values fall back to 0.
  QTest::newRow("DRIVE loaded unchecked") << "[PARAMETER]\nDRIVE=12\n" << 0 << 12 << 1 << "<exe>"
                                          << "";
  // A name without "=" counts as a missing key, so the mode is the default 0.
  QTest::newRow("key without '='") << "[COMMON]\nMODE\n" << 0 << 1 << 1 << "<exe>" << "";
}

void SettingsTest::iniTexts() {
  QFETCH(QString, text);
  QFETCH(int, mode);
  QFETCH(int, drive);
  QFETCH(int, fast);
  QFETCH(QString, output);
  QFETCH(QString, com3);
  Scratch scratch;
  scratch.WriteIniText(text);
  // The loader is called without a window, so the checks see the parsed values before any widget
  // could alter them. The second argument is what a missing OUTPUT becomes.
  const AppSettings s = LoadSettings(scratch.iniPath(), scratch.exeFolder());
  QCOMPARE(s.mode, mode);
  QCOMPARE(s.drive, drive);
  QCOMPARE(s.fast, fast);
  QCOMPARE(s.outputFolder, output == "<exe>" ? scratch.exeFolder() : output);
  // DeviceFor takes the port number as in the key name COM3, counted from 1, whereas portIndex
  // counts from 0.
  QCOMPARE(s.DeviceFor(3), com3);
}

// The re-read count: absent means one read; a count the dialog cannot show falls back.
void SettingsTest::retriesKey_data() {
  // The accepted range ends at 9. A count outside it is not clamped to the nearest limit: 10 gives
  // 0, not 9.
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("retries");
  QTest::newRow("absent") << "[PARAMETER]\nFAST=1\n" << 0;
  QTest::newRow("in range") << "[PARAMETER]\nRETRIES=4\n" << 4;
  QTest::newRow("highest") << "[parameter]\nretries=9\n" << 9;
  QTest::newRow("too many") << "[PARAMETER]\nRETRIES=10\n" << 0;
  QTest::newRow("negative") << "[PARAMETER]\nRETRIES=-2\n" << 0;
}

void SettingsTest::retriesKey() {
  QFETCH(QString, text);
  QFETCH(int, retries);
  Scratch scratch;
  scratch.WriteIniText(text);
  QCOMPARE(LoadSettings(scratch.iniPath(), scratch.exeFolder()).readRetries, retries);
}

// The attempts after a line failure: absent means none, as a count out of range does.
void SettingsTest::lineRetriesKey_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("retries");
  // RETRIES is set here on purpose: its 4 must not be taken for LINERETRIES, whose name ends in
  // the same word.
  QTest::newRow("absent") << "[PARAMETER]\nRETRIES=4\n" << 0;
  QTest::newRow("in range") << "[PARAMETER]\nLINERETRIES=5\n" << 5;
  QTest::newRow("highest") << "[parameter]\nlineretries=9\n" << 9;
  QTest::newRow("too many") << "[PARAMETER]\nLINERETRIES=10\n" << 0;
  QTest::newRow("negative") << "[PARAMETER]\nLINERETRIES=-1\n" << 0;
}

void SettingsTest::lineRetriesKey() {
  QFETCH(QString, text);
  QFETCH(int, retries);
  Scratch scratch;
  scratch.WriteIniText(text);
  QCOMPARE(LoadSettings(scratch.iniPath(), scratch.exeFolder()).lineRetries, retries);
}

void SettingsTest::roundTripOfEveryKey() {
  Scratch scratch;
  BoxRecorder recorder;
  // Non-ASCII letters and a blank in the folder check that the file's encoding and value handling
  // bring the path back unchanged.
  const QString folder = scratch.workFolder() + "ディスク 置き場/";
  {
    // The block ends the first window's life before the file is read and before a second window
    // starts on the same INI file.
    auto w = MakeWindow(scratch, recorder);
    MainForm* form = w->form();
    w->show();
    w->command(kCmdModeReceiveDisk)->trigger();
    static_cast<QLineEdit*>(form->control(kIdcOutputFolder))->setText(folder);
    static_cast<QLineEdit*>(form->control(kIdcDrive))->setText("2");
    static_cast<QCheckBox*>(form->control(kIdcProtect))->setChecked(true);
    static_cast<QComboBox*>(form->control(kIdcMedia))->setCurrentIndex(3);
    // The handler runs while the settings command is being triggered further down, so it has to be
    // registered first. Its values all differ from the defaults; a key that was not saved would
    // show up as a mismatch.
    recorder.OnDialog([](QDialog& d) {
      auto& setup = static_cast<SetupDialog&>(d);
      setup.portEdit()->setText("12");
      setup.rateList()->setCurrentIndex(1);
      setup.fastBox()->setChecked(false);
      setup.verboseBox()->setChecked(true);
      setup.retriesList()->setCurrentIndex(3);
      setup.lineRetriesList()->setCurrentIndex(5);
      setup.accept();
      // accept() has already set the result, so this reports Accepted only if the dialog took the
      // values.
      return d.result();
    });
    w->command(kCmdSettings)->trigger();
    w->setGeometry(120, 90, 640, 480);
    QVERIFY(w->close());
  }
  const QString text = scratch.ReadIni();
  for (const char* section : {"[COMMON]", "[PARAMETER]", "[WINDOW]", "[FOLDER]"})
    QVERIFY2(text.contains(section), section);
  // QSettings reads the file independently of LoadSettings, so a mistake shared by the program's
  // own writer and reader would still be noticed.
  QSettings ini(scratch.iniPath(), QSettings::IniFormat);
  // Port 12 typed in the dialog is stored as 11, because PORT holds the index from 0.
  const struct { const char* key; int value; } expected[] = {
      {"COMMON/MODE", 2},        {"COMMON/VERBOSE", 1},     {"PARAMETER/BAUDRATE", 1},
      {"PARAMETER/PORT", 11},    {"PARAMETER/DRIVE", 2},    {"PARAMETER/PROTECT", 1},
      {"PARAMETER/MEDIA", 3},    {"PARAMETER/FAST", 0},     {"WINDOW/WIDTH", 640},
      {"PARAMETER/RETRIES", 3},
      {"PARAMETER/LINERETRIES", 5},
      {"WINDOW/HEIGHT", 480}};
  // Compared as text, so a number must be written in plain decimal form.
  for (const auto& e : expected) QCOMPARE(ini.value(e.key).toString(), QString::number(e.value));
  QCOMPARE(ini.value("FOLDER/OUTPUT").toString(), folder);

  // The next start sees all of it again.
  auto again = MakeWindow(scratch, recorder);
  const AppSettings& s = again->form()->settings();
  QCOMPARE(s.mode, 2);
  QCOMPARE(s.verbose, 1);
  QCOMPARE(s.rateIndex, 1);
  QCOMPARE(s.portIndex, 11);
  QCOMPARE(s.drive, 2);
  QCOMPARE(s.protect, 1);
  QCOMPARE(s.mediaIndex, 3);
  QCOMPARE(s.fast, 0);
  QCOMPARE(s.readRetries, 3);
  QCOMPARE(s.lineRetries, 5);
  QCOMPARE(s.outputFolder, folder);
  QCOMPARE(s.width, 640);
  QCOMPARE(s.height, 480);
  QCOMPARE(again->size(), QSize(640, 480));
  QCOMPARE(again->form()->control(kIdcOutputFolder)->property("text").toString(), folder);
}

// Saving changes the keys where the file has them, whatever their case, and keeps
// the user's comments and other keys; a folder with a comma and a semicolon comes back.
void SettingsTest::savingKeepsTheFilesOtherLines() {
  Scratch scratch;
  // Section and key names are in lower case, unlike the names the program uses, so saving has to
  // find them without regard to case.
  scratch.WriteIniText("; my settings\n[common]\nmode=1\nNOTE=kept\n\n[parameter]\ndrive=2\n"
                       "[OTHER]\nLIST=1,2\n");
  const QString folder = scratch.workFolder() + "a,b; c/";
  BoxRecorder recorder;
  {
    auto w = MakeWindow(scratch, recorder);
    QCOMPARE(w->form()->mode(), 1);
    w->command(kCmdModeReceiveDisk)->trigger();
    static_cast<QLineEdit*>(w->form()->control(kIdcOutputFolder))->setText(folder);
    QVERIFY(w->close());
  }
  const QString text = scratch.ReadIni();
  for (const char* kept : {"; my settings\n", "NOTE=kept\n", "[OTHER]\nLIST=1,2\n"})
    QVERIFY2(text.contains(kept), qPrintable(text));
  // One match without regard to case means that saving reused the user's section and did not
  // append an upper-case twin. The same holds for the mode key below.
  QCOMPARE(text.count("[common]", Qt::CaseInsensitive), 1);
  QCOMPARE(text.count("[parameter]", Qt::CaseInsensitive), 1);
  QCOMPARE(text.count("mode=", Qt::CaseInsensitive), 1);
  // Reading back through LoadSettings checks the folder as the next start would see it, with its
  // comma and semicolon intact.
  const AppSettings s = LoadSettings(scratch.iniPath(), scratch.exeFolder());
  QCOMPARE(s.mode, 2);
  QCOMPARE(s.drive, 2);
  QCOMPARE(s.outputFolder, folder);
}

void SettingsTest::minimisedWindowKeepsPlacement() {
  Scratch scratch;
  scratch.WriteIni({"WINDOW/LEFT=10", "WINDOW/TOP=20", "WINDOW/WIDTH=500", "WINDOW/HEIGHT=400"});
  BoxRecorder recorder;
  {
    auto w = MakeWindow(scratch, recorder);
    w->show();
    w->command(kCmdModeReceiveRoms)->trigger();
    // This size must not reach the file: the window is minimised when it closes, so 500 by 400 has
    // to survive.
    w->resize(700, 600);
    w->showMinimized();
    // Minimising may take effect only after the window system has answered, so the test waits
    // before closing.
    QTRY_VERIFY(w->isMinimized());
    QVERIFY(w->close());
  }
  QSettings ini(scratch.iniPath(), QSettings::IniFormat);
  // The changed mode proves that the file was saved at all; without this check, unchanged
  // placement keys could simply mean that nothing was written.
  QCOMPARE(ini.value("COMMON/MODE").toInt(), 1);
  QCOMPARE(ini.value("WINDOW/LEFT").toInt(), 10);
  QCOMPARE(ini.value("WINDOW/TOP").toInt(), 20);
  QCOMPARE(ini.value("WINDOW/WIDTH").toInt(), 500);
  QCOMPARE(ini.value("WINDOW/HEIGHT").toInt(), 400);
}

void SettingsTest::placementRestoredOnlyWithBothSizes_data() {
  QTest::addColumn<QStringList>("ini");
  QTest::addColumn<bool>("restored");
  QTest::newRow("all four") << QStringList{"WINDOW/LEFT=30", "WINDOW/TOP=40", "WINDOW/WIDTH=555",
                                           "WINDOW/HEIGHT=444"}
                            << true;
  QTest::newRow("width without height") << QStringList{"WINDOW/LEFT=30", "WINDOW/TOP=40",
                                                       "WINDOW/WIDTH=555"}
                                        << false;
  // A height of -1 counts as no height, so the width alone must not be applied.
  QTest::newRow("height -1") << QStringList{"WINDOW/WIDTH=555", "WINDOW/HEIGHT=-1"} << false;
}

void SettingsTest::placementRestoredOnlyWithBothSizes() {
  QFETCH(QStringList, ini);
  QFETCH(bool, restored);
  Scratch scratch;
  scratch.WriteIni(ini);
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  // Both directions are checked: a row with false fails if the window does come up at 555 by 444.
  QCOMPARE(w->size() == QSize(555, 444), restored);
  if (restored) QCOMPARE(w->pos(), QPoint(30, 40));
}

// The rows sit on both sides of the limits 1 and 256. Empty input has a message of its own,
// because it is no number rather than a number out of range.
void SettingsTest::setupDialogPortRange_data() {
  QTest::addColumn<QString>("entered");
  QTest::addColumn<bool>("accepted");
  QTest::addColumn<QString>("message");
  QTest::newRow("0") << "0" << false << "通信ポートには1～256を指定してください";
  QTest::newRow("257") << "257" << false << "通信ポートには1～256を指定してください";
  QTest::newRow("empty") << "" << false << "整数を入力してください。";
  QTest::newRow("1") << "1" << true << "";
  QTest::newRow("256") << "256" << true << "";
}

void SettingsTest::setupDialogPortRange() {
  QFETCH(QString, entered);
  QFETCH(bool, accepted);
  QFETCH(QString, message);
  AppSettings s;
  s.portIndex = 4;
  DialogShower shower;
  BoxRecorder recorder;
  // Installed before the dialog exists, so that a refusal's message box goes to the recorder
  // instead of waiting for a user.
  recorder.Install(shower);
  SetupDialog dialog(s, shower);
  QCOMPARE(dialog.portEdit()->text(), QString("5"));
  dialog.portEdit()->setText(entered);
  dialog.accept();
  QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
  if (accepted) {
    QVERIFY(recorder.boxes.empty());
    // The typed number becomes an index from 0: "256" is stored as 255.
    QCOMPARE(s.portIndex, entered.toInt() - 1);
  } else {
    QCOMPARE(int(recorder.boxes.size()), 1);
    QCOMPARE(recorder.boxes[0].text, message);
    QCOMPARE(recorder.boxes[0].title, QString("RUDAZEZU2"));
    QCOMPARE(recorder.boxes[0].icon, QMessageBox::NoIcon);
    QCOMPARE(s.portIndex, 4);  // the view is unchanged
  }
}

void SettingsTest::setupDialogArrowsAndCancel() {
  AppSettings s;
  s.portIndex = -1;  // PORT = -1 in the file shows port 0, which OK refuses
  DialogShower shower;
  BoxRecorder recorder;
  recorder.Install(shower);
  {
    SetupDialog dialog(s, shower);
    dialog.portEdit()->setText("256");
    // At the upper limit the arrow leaves 256 as it is and does not wrap round to 1; the down
    // arrow at 1 is held the same way.
    QTest::mouseClick(dialog.portSpin()->upButton(), Qt::LeftButton);
    QCOMPARE(dialog.portEdit()->text(), QString("256"));
    QTest::mouseClick(dialog.portSpin()->downButton(), Qt::LeftButton);
    QCOMPARE(dialog.portEdit()->text(), QString("255"));
    dialog.portEdit()->setText("1");
    QTest::mouseClick(dialog.portSpin()->downButton(), Qt::LeftButton);
    QCOMPARE(dialog.portEdit()->text(), QString("1"));
    dialog.rateList()->setCurrentIndex(1);
    // The rate and port were changed in the dialog, but reject() must leave the caller's settings
    // as they were, including the port index of -1.
    dialog.reject();
  }
  QCOMPARE(s.rateIndex, 0);
  QCOMPARE(s.portIndex, -1);
  QVERIFY(recorder.boxes.empty());
}

void SettingsTest::deviceMappingReachesTheJob() {
  Scratch scratch;
  // PORT=2 is an index and means port number 3, so COM3 is the device the dialog should show
  // first.
  scratch.WriteIni({"PARAMETER/PORT=2", "PORTS/COM3=/dev/ttyUSB7", "PORTS/COM9=/dev/ttyACM0"});
  BoxRecorder recorder;
  {
    auto w = MakeWindow(scratch, recorder);
    // Bound before the dialog runs and read again after it, so it has to refer to the form's live
    // settings.
    const AppSettings& s = w->form()->settings();
    QCOMPARE(s.DeviceFor(3), QString("/dev/ttyUSB7"));
    QCOMPARE(s.DeviceFor(1), QString());
    // The dialog shows the device of the number and ties another number to another one.
    recorder.OnDialog([](QDialog& d) {
      auto& setup = static_cast<SetupDialog&>(d);
      const int i = setup.deviceList()->findData(QString("/dev/ttyUSB7"));
      // QVERIFY cannot be used in a lambda that returns a value. Rejecting leaves the port index
      // at 2, and the check for 8 below then fails.
      if (setup.deviceList()->currentIndex() != i) return int(QDialog::Rejected);
      setup.portEdit()->setText("9");
      // QLineEdit emits textEdited only for the user's typing and not for setText(), so the signal
      // is sent by hand. The same goes for activated() on the list below.
      setup.portEdit()->textEdited("9");
      setup.deviceList()->setCurrentIndex(0);
      setup.deviceList()->activated(0);
      setup.accept();
      return d.result();
    });
    w->command(kCmdSettings)->trigger();
    QCOMPARE(recorder.boxes.back().title, QString("設定"));
    QCOMPARE(s.portIndex, 8);
    // Choosing entry 0 took the device away from port 9, which the file had tied to /dev/ttyACM0.
    QCOMPARE(s.DeviceFor(9), QString());
    QVERIFY(w->close());
  }
  QSettings ini(scratch.iniPath(), QSettings::IniFormat);
  QCOMPARE(ini.value("PORTS/COM3").toString(), QString("/dev/ttyUSB7"));
  // The key must be gone from the file and not merely empty, since contains() is also true for a
  // key with an empty value.
  QVERIFY(!ini.contains("PORTS/COM9"));
}

}  // namespace rz::test

// Supplies main() with the application object that the widgets need. The moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(rz::test::SettingsTest)
#include "settings_test.moc"
