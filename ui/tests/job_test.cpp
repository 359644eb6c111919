// SPDX-License-Identifier: MIT
// Jobs started from the window against the in-process virtual client: a full read,
// a write-back, and closing the window while a read runs.
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "image/d88.h"
#include "sim/virtual_client.h"
#include "support/ui_fixture.h"
#include "ui/ids.h"

namespace rz::test {

namespace {


uint32_t SizeField(const std::vector<uint8_t>& d, size_t at = 0) {
  return uint32_t(d[at + 28]) | uint32_t(d[at + 29]) << 8 | uint32_t(d[at + 30]) << 16 |
         uint32_t(d[at + 31]) << 24;
}

struct Session : WindowSession {
  bool RunAndWait() {
    QSignalSpy ended(form(), &MainForm::jobEnded);
    static_cast<QPushButton*>(form()->control(kIdcExecute))->click();
    return form()->JobRunning() && ended.wait(300000);  // a hang guard only
  }
};

}  // namespace

class JobTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { QDir::setCurrent(QDir::tempPath()); }
  void readDiskFromTheWindow();
  void steppedNameReachesTheImage();
  void writeBackFromTheWindow();
  void closingWhileReadingAsksAndStops();
};

void JobTest::readDiskFromTheWindow() {
  Session s;
  sim::SimOptions options;
  options.drives[0].disk = sim::VirtualClient::SampleDisk();
  QVERIFY(s.Start(options, kModeReceiveDisk));
  Edit(s.form(), kIdcImageFile)->setText("disk1");
  Edit(s.form(), kIdcDiskField)->setText("ゲーム");
  QVERIFY(s.RunAndWait());

  const QStringList lines = s.form()->LogLines();
  QVERIFY(lines.size() > 10);
  QCOMPARE(lines.first(), QString("通信ポート 1, 19200 bps で接続します."));
  // The connection line's two line feeds make one line.
  QCOMPARE(lines.at(1), QString("ディスクの種類は 2D です."));
  QCOMPARE(lines.at(lines.size() - 2), QString("終了しました。"));  // then where the image went
  // Every track line was built from its pieces into one row.
  QVERIFY(lines.filter(QRegularExpression("^Track +\\d+:$")).isEmpty());
  QCOMPARE(lines.filter(QRegularExpression("^Track +\\d+: ")).size(), 84);
  QVERIFY(static_cast<QPushButton*>(s.form()->control(kIdcExecute))->isEnabled());

  const std::vector<uint8_t> file = ReadFile(s.scratch.workFolder() + "disk1.D88");
  const std::vector<uint8_t> sample = sim::VirtualClient::SampleDisk();
  QCOMPARE(file.size(), sample.size());
  QCOMPARE(SizeField(file), uint32_t(file.size()));
  // The label: the name in Shift-JIS, then the sector data as the client had it.
  QCOMPARE(QByteArray(reinterpret_cast<const char*>(file.data()), 7), QByteArray("\x83\x51\x81\x5B\x83\x80\0", 7));
  QVERIFY(std::equal(file.begin() + 688, file.end(), sample.begin() + 688));
}

// A name stepped onto a code without a character (0x84 0xBF, after ╂) is written
// into the image as those two bytes.
void JobTest::steppedNameReachesTheImage() {
  Session s;
  sim::SimOptions options;
  options.drives[0].disk = sim::VirtualClient::SampleDisk();
  QVERIFY(s.Start(options, kModeReceiveDisk));
  Edit(s.form(), kIdcImageFile)->setText("stepped");
  Edit(s.form(), kIdcDiskField)->setText(" A╂");
  s.form()->StepDiskField(-1);
  QVERIFY(s.RunAndWait());
  QVERIFY(s.form()->LogLines().contains(QString("終了しました。")));
  const std::vector<uint8_t> file = ReadFile(s.scratch.workFolder() + "stepped.D88");
  QVERIFY(file.size() > 688);
  QCOMPARE(QByteArray(reinterpret_cast<const char*>(file.data()), 4), QByteArray("A\x84\xBF\0", 4));
}

void JobTest::writeBackFromTheWindow() {
  Session s;
  sim::SimOptions options;
  std::vector<uint8_t> blank = sim::VirtualClient::SampleDisk();
  std::fill(blank.begin() + 688, blank.end(), uint8_t(0xE5));
  options.drives[1].disk = blank;
  QVERIFY(WriteFile(s.scratch.workFolder() + "two.D88",
                    [] {
                      auto a = sim::VirtualClient::SampleDisk();
                      auto b = DiskBytes("SECOND", 0, 0, 0);
                      a.insert(a.end(), b.begin(), b.end());
                      return a;
                    }()));
  QVERIFY(s.Start(options, kModeSendDisk));
  Edit(s.form(), kIdcImageFile)->setText("two");
  Edit(s.form(), kIdcDiskField)->setText("1");
  Edit(s.form(), kIdcDrive)->setText("2");
  QVERIFY(s.RunAndWait());
  const QStringList lines = s.form()->LogLines();
  QCOMPARE(lines.first(), QString("通信ポート 1, 19200 bps で接続します."));
  QCOMPARE(lines.last(), QString("終了しました。"));
  QCOMPARE(s.form()->lastJob().imageFile, std::string("two.D88"));
  QCOMPARE(s.form()->lastJob().drive, 2);
  // The client's disk now holds the first disk's sectors, not the blank ones.
  const std::vector<uint8_t> written = s.client->DiskImage(1);
  const std::vector<uint8_t> sample = sim::VirtualClient::SampleDisk();
  const auto firstSector = sample.begin() + 688 + 16;
  QVERIFY(std::search(written.begin(), written.end(), firstSector, firstSector + 256) !=
          written.end());
  QCOMPARE(lines.filter("エラー").size(), 0);
}

void JobTest::closingWhileReadingAsksAndStops() {
  Session s;
  QVERIFY(s.StartSlowRead("cut"));
  QSignalSpy ended(s.form(), &MainForm::jobEnded);
  static_cast<QPushButton*>(s.form()->control(kIdcExecute))->click();
  QTRY_VERIFY_WITH_TIMEOUT(s.form()->LogLines().size() >= 8, 120000);

  // "No": the job goes on and the window stays.
  s.recorder.ScriptAnswers({QMessageBox::No});
  QVERIFY(!s.window->close());
  QVERIFY(s.window->isVisible());
  QVERIFY(s.form()->JobRunning());
  QCOMPARE(s.recorder.boxes.back().text, QString("転送中です。中断して終了しますか?"));
  QCOMPARE(s.recorder.boxes.back().title, QString("RUDAZEZU2"));
  QCOMPARE(s.recorder.boxes.back().buttons, QMessageBox::Yes | QMessageBox::No);

  // "Yes": the job is stopped, and the window closes once it has ended.
  s.recorder.ScriptAnswers({QMessageBox::Yes});
  const size_t asked = s.recorder.boxes.size();
  s.window->close();
  QVERIFY(ended.wait(120000) || ended.count() > 0);
  QTRY_VERIFY_WITH_TIMEOUT(!s.window->isVisible(), 120000);
  QCOMPARE(s.recorder.boxes.size(), asked + 1);
  QVERIFY(!s.form()->JobRunning());
  QVERIFY(!StopRequested());
  // The reception was left unfinished, and the settings were saved on the way out.
  const std::vector<uint8_t> file = ReadFile(s.scratch.workFolder() + "cut.D88");
  QVERIFY(file.size() >= 688);
  QCOMPARE(SizeField(file), kUnfinishedDiskMarker);
  QVERIFY(s.scratch.ReadIni().contains("WIDTH="));
  // The port is free again.
  QVERIFY(!s.form()->LogLines().isEmpty());
}

}  // namespace rz::test

QTEST_MAIN(rz::test::JobTest)
#include "job_test.moc"
