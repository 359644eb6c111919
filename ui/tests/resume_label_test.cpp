// SPDX-License-Identifier: MIT
// The window's 続きから読み込む: the continued disk keeps the name its interrupted
// reading was to give it, even when the disk field holds a batch's name with "{n}".
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "jobs/job_runner.h"
#include "log/log_bridge.h"
#include "sim/virtual_client.h"
#include "support/ui_fixture.h"
#include "ui/ids.h"

namespace rz::test {

class ResumeLabelTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { QDir::setCurrent(QDir::tempPath()); }
  void resumeKeepsTheNameOfTheUnfinishedDisk();
};

void ResumeLabelTest::resumeKeepsTheNameOfTheUnfinishedDisk() {
  WindowSession s;
  sim::SimOptions options;
  options.drives[0].disk = sim::VirtualClient::SampleDisk();
  const QString image = s.scratch.workFolder() + "part.D88";
  {
    // A batch "EN{n}" whose first floppy was cut off at track 40 (hello, media, read
    // start, then one command a track).
    sim::SimOptions cut = options;
    cut.faults = {{sim::FaultKind::HangUp, 4 + 40}};
    sim::VirtualClient client(cut);
    QVERIFY(client.Start());
    SetLogTarget(nullptr);
    JobSettings job;
    job.mode = kModeReceiveDisk;
    job.imageFile = image.toStdString();
    job.device = client.devicePath();
    job.fast = false;
    job.batch = true;
    job.diskField = "EN{n}";
    job.protect = true;
    QCOMPARE(RunJob(job), JobOutcome::Failed);
  }
  QVERIFY(QFile::exists(image + ".resume"));

  QVERIFY(s.Start(options, kModeReceiveDisk));
  Edit(s.form(), kIdcImageFile)->setText("part");
  Edit(s.form(), kIdcDiskField)->setText("EN{n}");
  s.form()->resumeBox()->setChecked(true);
  QSignalSpy ended(s.form(), &MainForm::jobEnded);
  static_cast<QPushButton*>(s.form()->control(kIdcExecute))->click();
  QVERIFY(ended.count() > 0 || ended.wait(300000));  // a hang guard only
  QVERIFY2(s.form()->LogLines().contains("トラック 40 から続きを読み込みます."),
           qPrintable(s.form()->LogLines().join("\n")));

  const std::vector<uint8_t> file = ReadFile(image);
  QVERIFY(file.size() > 688);
  QCOMPARE(QByteArray(reinterpret_cast<const char*>(file.data()), 5), QByteArray("EN01\0", 5));
  QCOMPARE(int(file[26]), 0x10);  // write-protected, as the batch asked
  QVERIFY(!QFile::exists(image + ".resume"));
}

}  // namespace rz::test

QTEST_MAIN(rz::test::ResumeLabelTest)
#include "resume_label_test.moc"
