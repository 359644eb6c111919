// SPDX-License-Identifier: MIT
// The disk list's tools for the whole file, as the command line has them: 検査...
// (check, and a mended copy), 分割 (split), 結合... (merge) and 取り込み... (import of
// a raw image), each driven through its buttons and dialogs.
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "image/d88_toolbox.h"
#include "image/file_io.h"
#include "image/raw_image.h"
#include "support/ui_fixture.h"
#include "ui/disk_list_dialog.h"

namespace rz::test {

namespace {

using Bytes = std::vector<uint8_t>;

// Builds D88 files in memory, opens one in a disk list dialog and presses the dialog's buttons by
// their labels, then compares the messages shown and the files left in the scratch folder. Raw2D
// and Disk make the contents, Join strings several disks into one file, and Bench holds the dialog
// together with its recorder. Answer has to queue file names and inputs before Press, because the
// dialogs are answered while the click is being handled.
Bytes Raw2D(uint8_t fill) { return Bytes(size_t{327680}, fill); }

// A failed import gives an empty vector, and Join then adds nothing for it, so trouble here
// surfaces later as a wrong disk count or message.
Bytes Disk(const char* name, uint8_t fill) {
  Bytes disk;
  if (!ImportRaw(Raw2D(fill), 0, name, disk).ok()) return {};
  return disk;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The list on a file in a scratch folder, its dialogs answered by the recorder.
struct Bench {
  // Members are destroyed from the last to the first, so the dialog goes before the file and the
  // shower it was built with, and the scratch folder goes last. Keep the dialog below them.
  Scratch scratch;
  BoxRecorder recorder;
  DialogShower shower;
  FileIO file;
  std::unique_ptr<DiskListDialog> dialog;
  QString path;

  explicit Bench(const Bytes& bytes, const QString& name = "games.D88") {
    path = scratch.workFolder() + name;
    WriteFile(path, bytes);
    file.Open(path.toStdString(), FileIO::ReadOnly);
    recorder.Install(shower);
    dialog = std::make_unique<DiskListDialog>(2, 0, file, shower);
  }
  void Press(const char* text) { dialog->actionButton(QString::fromUtf8(text))->click(); }
};

// Answers file dialogs with `names` in turn (one file each, or several joined by |)
// and input dialogs with `inputs` in turn.
void Answer(Bench& b, QStringList names, QStringList inputs = {}) {
  // The lambda owns copies of both lists and is mutable, so each dialog takes the next entry even
  // after Answer has returned. A dialog that finds its list empty is rejected instead of waiting
  // for a user.
  b.recorder.OnDialog([names, inputs](QDialog& d) mutable {
    if (auto* files = qobject_cast<QFileDialog*>(&d)) {
      if (names.isEmpty()) return int(QDialog::Rejected);
      const QStringList chosen = names.takeFirst().split('|');
      if (chosen.size() == 1) {
        files->selectFile(chosen.first());
      } else {
        QStringList quoted;
        // Several names go in as quoted file names separated by blanks, without their folder:
        // /t/a.D88|/t/b.D88 becomes "a.D88" "b.D88" in /t. The folder is taken from the first
        // name, so all of them must lie in the same one.
        for (const QString& c : chosen) quoted << '"' + QFileInfo(c).fileName() + '"';
        files->setDirectory(QFileInfo(chosen.first()).absolutePath());
        files->selectFile(quoted.join(' '));
      }
      return int(QDialog::Accepted);
    }
    if (auto* input = qobject_cast<QInputDialog*>(&d)) {
      if (inputs.isEmpty()) return int(QDialog::Rejected);
      input->setTextValue(inputs.takeFirst());
      return int(QDialog::Accepted);
    }
    return int(QDialog::Rejected);
  });
}

// Gives -1 for a file that does not open or load, which no expected count can match.
int DisksIn(const QString& path) {
  D88Contents contents;
  FileIO f(path.toStdString(), FileIO::ReadOnly);
  if (!f.IsOpen() || !LoadD88(f, contents).ok()) return -1;
  return static_cast<int>(contents.disks.size());
}

}  // namespace

class DiskListToolsTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { QDir::setCurrent(QDir::tempPath()); }
  void checkAndMend_data();
  void checkAndMend();
  void split();
  void merge();
  void importRaw();
  void d77File();
};

void DiskListToolsTest::checkAndMend_data() {
  QTest::addColumn<bool>("trailing");  // bytes after the last disk
  QTest::addColumn<bool>("mend");      // OK to the offer of a mended copy
  QTest::addColumn<QString>("first");  // first line of the first message
  QTest::addColumn<bool>("written");
  QTest::newRow("clean") << false << false << "games.D88: ディスク 2 枚, おかしなところはありません." << false;
  QTest::newRow("odd, mended") << true << true << "games.D88 におかしなところがあります:" << true;
  QTest::newRow("odd, not mended") << true << false << "games.D88 におかしなところがあります:" << false;
}

void DiskListToolsTest::checkAndMend() {
  QFETCH(bool, trailing);
  QFETCH(bool, mend);
  QFETCH(QString, first);
  QFETCH(bool, written);
  Bytes bytes = Join({Disk("ONE", 0x11), Disk("TWO", 0x22)});
  if (trailing) bytes.insert(bytes.end(), 5, 0xAA);
  Bench b(bytes);
  const QString out = b.scratch.workFolder() + "fixed.D88";
  Answer(b, {out});
  if (!mend) b.recorder.ScriptAnswers({QMessageBox::Cancel});
  b.Press("検査...");
  const QStringList texts = b.recorder.MessageTexts();
  QVERIFY(!texts.isEmpty());
  QCOMPARE(texts.first().section('\n', 0, 0), first);
  QCOMPARE(QFileInfo::exists(out), written);
  if (written) {
    QVERIFY2(texts.last().startsWith("games.D88 を直して " + out + " に書きました:"), qPrintable(texts.last()));
    QCOMPARE(DisksIn(out), 2);
    QCOMPARE(QFileInfo(out).size(), qint64(bytes.size() - 5));
  }
  // The file itself is never changed.
  QCOMPARE(ReadFile(b.path), bytes);
}

void DiskListToolsTest::split() {
  Bench b(Join({Disk("ONE", 0x11), Disk("TWO", 0x22)}));
  b.Press("分割");
  const QStringList texts = b.recorder.MessageTexts();
  QCOMPARE(texts.size(), 2);
  QCOMPARE(texts[0], QString("2 枚のディスクを 1 枚ずつ別のファイル (games-01.D88 ... games-02.D88) にします.\nよろしいですか?"));
  QCOMPARE(texts[1], QString("2 枚のディスクを別々のファイルにしました:\ngames-01.D88\ngames-02.D88"));
  QCOMPARE(DisksIn(b.scratch.workFolder() + "games-01.D88"), 1);
  QCOMPARE(DisksIn(b.scratch.workFolder() + "games-02.D88"), 1);
  // Again: the parts are there, and nothing is replaced.
  b.recorder.boxes.clear();
  b.Press("分割");
  QCOMPARE(b.recorder.boxes.size(), size_t{2});
  QCOMPARE(b.recorder.boxes.back().icon, QMessageBox::Critical);
}

void DiskListToolsTest::merge() {
  Bench b(Join({Disk("ONE", 0x11), Disk("TWO", 0x22)}));
  const QString other = b.scratch.workFolder() + "other.D88";
  QVERIFY(WriteFile(other, Disk("THREE", 0x33)));
  const QString out = b.scratch.workFolder() + "all.D88";
  Answer(b, {other, out});
  b.Press("結合...");
  QCOMPARE(b.recorder.MessageTexts(), QStringList{"2 個のファイルのディスクを " + out + " にまとめました."});
  QCOMPARE(DisksIn(out), 3);
  QCOMPARE(ReadFile(out), Join({Disk("ONE", 0x11), Disk("TWO", 0x22), Disk("THREE", 0x33)}));
}

void DiskListToolsTest::importRaw() {
  Bench b(Disk("ONE", 0x11));
  const QString raw = b.scratch.workFolder() + "plain.2d";
  QVERIFY(WriteFile(raw, Raw2D(0x44)));
  const QString out = b.scratch.workFolder() + "plain.D88";
  Answer(b, {raw, out}, {"2D", "PLAIN"});
  b.Press("取り込み...");
  QCOMPARE(b.recorder.MessageTexts(), QStringList{"ベタイメージ " + raw + " を " + out + " のディスクにしました."});
  QCOMPARE(ReadFile(out), Disk("PLAIN", 0x44));
}

// The FM-7's D77 is the same container: the list works on it, its file dialogs
// offer such files, and the copies it makes keep the name's kind.
void DiskListToolsTest::d77File() {
  const Bytes two = Join({Disk("ONE", 0x11), Disk("TWO", 0x22)});
  Bytes odd = two;
  odd.insert(odd.end(), 5, 0xAA);
  struct Run {
    Bytes file;
    const char* button;
    QStringList names;  // "<work>/" is the work folder
    QString suggested;  // the name offered for the copy
    QString made;
    int disks;
  };
  const Run runs[] = {
      {odd, "検査...", {"fixed.d77"}, "games-fixed.d77", "fixed.d77", 2},
      {two, "結合...", {"other.D77", "all.d77"}, "games-merged.d77", "all.d77", 3},
  };
  for (const Run& run : runs) {
    Bench b(run.file, "games.d77");
    QCOMPARE(b.dialog->list()->topLevelItemCount(), 2);
    QVERIFY(WriteFile(b.scratch.workFolder() + "other.D77", Disk("THREE", 0x33)));
    QStringList names = run.names, suggested, filters;
    b.recorder.OnDialog([&](QDialog& d) {
      auto* files = qobject_cast<QFileDialog*>(&d);
      if (files == nullptr || names.isEmpty()) return int(QDialog::Rejected);
      suggested << QFileInfo(files->selectedFiles().value(0)).fileName();
      filters << files->nameFilters().value(0);
      files->selectFile(b.scratch.workFolder() + names.takeFirst());
      return int(QDialog::Accepted);
    });
    b.Press(run.button);
    QCOMPARE(suggested.size(), run.names.size());
    QCOMPARE(suggested.last(), run.suggested);
    for (const QString& f : filters) {
      QVERIFY2(f.contains("*.d77") && f.contains("*.D77") && f.contains("*.d88") && f.contains("*.D88"), qPrintable(f));
    }
    QCOMPARE(DisksIn(b.scratch.workFolder() + run.made), run.disks);
  }
}

}  // namespace rz::test

QTEST_MAIN(rz::test::DiskListToolsTest)
#include "disk_list_tools_test.moc"
