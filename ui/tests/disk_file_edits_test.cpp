// SPDX-License-Identifier: MIT
// The disk list's changes to a disk's files and its new blank disk: host files
// dropped on the file pane (the kind guessed, or asked), 削除 and 名前変更 from the
// pane's menu, and 新規ディスク.... Every refusal is said in a box and leaves the
// image file byte for byte as it was.
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

#include "image/file_io.h"
#include "image/media_codes.h"
#include "image/n88_basic_tokenize.h"
#include "image/n88_fs_write.h"
#include "image/n88_put_plan.h"
#include "support/ui_fixture.h"
#include "ui/disk_list_dialog.h"
#include "ui/message_boxes.h"
#include "ui/new_disk_dialog.h"

namespace rz::test {

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Of(const char* s) { return Bytes(s, s + std::strlen(s)); }

void PutFile(Bytes& disk, const char* name, const char* ext, N88Kind kind, const Bytes& stored, bool protect) {
  N88PutRequest r;
  r.name = {name, ext};
  r.kind = kind;
  r.stored = stored;
  r.protect = protect;
  QVERIFY(PutN88File(disk, r).ok());
}

Bytes Blank(int media, const char* name, bool fileSystem) {
  Bytes disk;
  if (!CreateBlankDisk(media, name, fileSystem, disk).ok()) return {};
  return disk;
}

// Disk 1: a program, an ASCII file and a write-protected one; disk 2 a protected
// disk with one file; disk 3 a disk without the file system.
Bytes Disk1() {
  Bytes d = Blank(kMedia2D, "WORK", true);
  PutFile(d, "HELLO", "BAS", N88Kind::Basic, TokenizeN88Listing("10 PRINT 1\n").program, false);
  PutFile(d, "DATA", "TXT", N88Kind::Ascii, N88AsciiStored(Of("OLD\r\n")), false);
  PutFile(d, "LOCK", "TXT", N88Kind::Ascii, N88AsciiStored(Of("KEEP\r\n")), true);
  return d;
}
Bytes Disk2() {
  Bytes d = Blank(kMedia2D, "SAFE", true);
  PutFile(d, "P", "TXT", N88Kind::Ascii, N88AsciiStored(Of("P\r\n")), false);
  d[26] = 0x10;
  return d;
}
Bytes ImageBytes() {
  Bytes all = Disk1();
  for (const Bytes& d : {Disk2(), Blank(kMedia2D, "PLAIN", false)}) all.insert(all.end(), d.begin(), d.end());
  return all;
}

void SelectRow(QTreeWidget* list, int row) {
  list->clearSelection();
  list->topLevelItem(row)->setSelected(true);
  list->setCurrentItem(list->topLevelItem(row));
}

// The free clusters the pane's note gives.
int FreeClusters(QLabel* note) {
  static const QRegularExpression re("\\((\\d+) ｸﾗｽﾀ\\)");
  const QRegularExpressionMatch m = re.match(note->text());
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

struct Bench {
  Scratch scratch;
  BoxRecorder recorder;
  DialogShower shower;
  QString path;
  FileIO file;
  std::unique_ptr<DiskListDialog> dialog;
  QStringList dialogs;  // the other dialogs, as "title|label"

  explicit Bench(const Bytes& bytes, int disk) {
    recorder.Install(shower);
    path = scratch.workFolder() + "files.D88";
    WriteFile(path, bytes);
    file.Open(path.toStdString(), 0);
    dialog = std::make_unique<DiskListDialog>(2, 0, file, shower);
    if (dialog->list()->topLevelItemCount() >= disk) SelectRow(dialog->list(), disk - 1);
  }
  QString Host(const char* name, const Bytes& bytes) const {
    const QString p = scratch.workFolder() + QString::fromUtf8(name);
    WriteFile(p, bytes);
    return p;
  }
  // Answers the input dialogs from `answers` in turn (an empty answer cancels).
  void AnswerInputs(const QStringList& answers) {
    auto left = std::make_shared<QStringList>(answers);
    recorder.OnDialog([this, left](QDialog& d) {
      auto* input = qobject_cast<QInputDialog*>(&d);
      if (input == nullptr || left->isEmpty()) return int(QDialog::Rejected);
      dialogs << d.windowTitle() + "|" + input->labelText();
      const QString a = left->takeFirst();
      if (a.isEmpty()) return int(QDialog::Rejected);
      input->setTextValue(a);
      return int(QDialog::Accepted);
    });
  }
};

// What a change left: the last box's text beginning with `message` (none when it is
// empty), and with no `rowsAfter` the image file byte for byte as it was and the
// pane as before.
void ExpectOutcome(const Bench& b, const Bytes& before, const QStringList& rowsBefore, const QStringList& rowsAfter,
                   const QString& message) {
  const QStringList texts = b.recorder.MessageTexts();
  if (message.isEmpty()) {
    QVERIFY2(texts.isEmpty(), qPrintable(texts.join(" / ")));
  } else {
    QVERIFY2(!texts.isEmpty() && texts.last().startsWith(message), qPrintable(texts.join(" / ")));
  }
  if (rowsAfter.isEmpty()) {
    QCOMPARE(ReadFile(b.path), before);
    QCOMPARE(Rows(b.dialog->files()), rowsBefore);
  } else {
    QVERIFY(ReadFile(b.path) != before);
    QCOMPARE(Rows(b.dialog->files()), rowsAfter);
  }
}

// A drag of local files onto the pane: whether it was taken, and the drop itself.
bool Drag(QTreeWidget* files, QMimeData& data) {
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(files->viewport(), &enter);
  return enter.isAccepted();
}
// As a real drag does: it enters the pane, then drops there.
bool Drop(QTreeWidget* files, QMimeData& data) {
  Drag(files, data);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(files->viewport(), &drop);
  // The files are put once the drag has ended.
  QCoreApplication::sendPostedEvents();
  return drop.isAccepted();
}

const QStringList kDisk1Rows = {"HELLO.BAS|BASIC||(256)", "DATA.TXT|ASCII||5", "LOCK.TXT|ASCII|保護|6"};

}  // namespace

class DiskFileEditsTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { QDir::setCurrent(QDir::tempPath()); }
  void dropPutsFiles_data();
  void dropPutsFiles();
  void dropTakesOnlyFilesOntoAFileSystem();
  void killAndRename_data();
  void killAndRename();
  void newDisk_data();
  void newDisk();
  void newDiskIntoAnEmptyFile();
};

void DiskFileEditsTest::dropPutsFiles_data() {
  QTest::addColumn<int>("disk");
  QTest::addColumn<QString>("host");       // the dropped file's name
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QStringList>("inputs");  // answers to the input dialogs ("" cancels)
  QTest::addColumn<QStringList>("answers");  // "ok" / "cancel" for the prompts
  QTest::addColumn<QStringList>("rowsAfter");  // empty: the file is unchanged
  QTest::addColumn<QString>("message");       // the last box's text begins so ("" none)
  const QStringList same;
  const QByteArray binary("\x01\x02\x03\x04\x05\x06", 6);
  const QByteArray withEndMark("\x01\x02\x1A\x04\x05\x06", 6);
  QTest::newRow("text guessed ASCII") << 1 << "NOTE.TXT" << QByteArray("ｶﾅ text\n") << same << same
                                      << (kDisk1Rows + QStringList{"NOTE.TXT|ASCII||9"}) << "";
  QTest::newRow("listing of a .BAS tokenised") << 1 << "P.BAS" << QByteArray("10 PRINT 2\n") << same << same
                                               << (kDisk1Rows + QStringList{"P.BAS|BASIC||(256)"}) << "";
  QTest::newRow("machine code with its header guessed")
      << 1 << "M.BIN" << QByteArray("\x00\xD0\x02\xD0\x3E\x01\xC9", 7) << same << same
      << (kDisk1Rows + QStringList{"M.BIN|機械語||7"}) << "";
  QTest::newRow("undecided, asked as machine code") << 1 << "CODE.BIN" << binary << QStringList{"機械語", "&HC000"}
                                                    << same << (kDisk1Rows + QStringList{"CODE.BIN|機械語||10"}) << "";
  QTest::newRow("undecided, a bad address asked again")
      << 1 << "CODE.BIN" << binary << QStringList{"機械語", "&H10000", "49152"} << same
      << (kDisk1Rows + QStringList{"CODE.BIN|機械語||10"}) << "番地は 0 から &HFFFF までです: &H10000";
  QTest::newRow("undecided, asked and cancelled") << 1 << "CODE.BIN" << binary << QStringList{""} << same << same
                                                  << "";
  QTest::newRow("undecided, asked as ASCII refused") << 1 << "CODE.BIN" << withEndMark << QStringList{"ASCII"} << same
                                                     << same << "CODE.BIN はその種類では書き込めません.";
  QTest::newRow("name taken, replaced") << 1 << "DATA.TXT" << QByteArray("NEW TEXT\n") << same << QStringList{"ok"}
                                        << QStringList{"HELLO.BAS|BASIC||(256)", "DATA.TXT|ASCII||10",
                                                       "LOCK.TXT|ASCII|保護|6"}
                                        << "DATA.TXT は既にディスク 1 にあります.\n置き換えますか?";
  QTest::newRow("name taken, kept") << 1 << "DATA.TXT" << QByteArray("NEW\n") << same << QStringList{"cancel"} << same
                                    << "DATA.TXT は既にディスク 1 にあります.\n置き換えますか?";
  QTest::newRow("a protected file is not replaced")
      << 1 << "LOCK.TXT" << QByteArray("NEW\n") << same << QStringList{"ok"} << same
      << "LOCK.TXT をディスク 1 に書き込めません: ファイルが書き込み禁止になっています.";
  QTest::newRow("a name too long") << 1 << "LONGNAME.TXT" << QByteArray("X\n") << same << same << same
                                   << "LONGNAME.TXT はディスクのファイル名にできません";
  QTest::newRow("a protected disk") << 2 << "NOTE.TXT" << QByteArray("X\n") << same << same << same
                                    << "NOTE.TXT をディスク 2 に書き込めません: ディスクにプロテクトが設定されています.";
  QTest::newRow("a full disk") << 1 << "BIG.TXT" << QByteArray(400000, 'A') << same << same << same
                               << "BIG.TXT をディスク 1 に書き込めません: ディスクの空きが足りません.";
}

void DiskFileEditsTest::dropPutsFiles() {
  QFETCH(int, disk);
  QFETCH(QString, host);
  QFETCH(QByteArray, bytes);
  QFETCH(QStringList, inputs);
  QFETCH(QStringList, answers);
  QFETCH(QStringList, rowsAfter);
  QFETCH(QString, message);
  const Bytes before = ImageBytes();
  Bench b(before, disk);
  const QString path = b.Host(host.toUtf8().constData(), Bytes(bytes.begin(), bytes.end()));
  if (inputs.size() > 0)  // the fixture's bytes are those the guess cannot tell
    QCOMPARE(PlanN88Put(Bytes(bytes.begin(), bytes.end()), host.toStdString(), N88PutAsk::Guess, std::nullopt).outcome,
             N88PutPlan::Outcome::Undecided);
  b.AnswerInputs(inputs);
  std::vector<QMessageBox::StandardButton> scripted;
  for (const QString& a : answers) scripted.push_back(a == "ok" ? QMessageBox::Ok : QMessageBox::Cancel);
  b.recorder.ScriptAnswers(scripted);
  const QStringList rowsBefore = Rows(b.dialog->files());

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  QVERIFY(Drag(b.dialog->files(), data));
  QVERIFY(Drop(b.dialog->files(), data));

  ExpectOutcome(b, before, rowsBefore, rowsAfter, message);
  if (QTest::currentTestFailed()) return;
  // The held file is open on whatever is now there, the same disk selected.
  QVERIFY(b.file.IsOpen());
  QCOMPARE(b.dialog->SelectedNumber(), disk);
}

void DiskFileEditsTest::dropTakesOnlyFilesOntoAFileSystem() {
  const Bytes before = ImageBytes();
  Bench b(before, 3);
  const QString path = b.Host("NOTE.TXT", Of("X\n"));
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(path)});
  QVERIFY(!Drag(b.dialog->files(), files));  // disk 3 has no file system
  QVERIFY(!Drop(b.dialog->files(), files));
  SelectRow(b.dialog->list(), 0);
  QMimeData remote;
  remote.setUrls({QUrl("https://files.rudazezu2.example/NOTE.TXT")});
  QVERIFY(!Drag(b.dialog->files(), remote));
  QMimeData text;
  text.setText("NOTE");
  QVERIFY(!Drag(b.dialog->files(), text));
  QVERIFY(Drag(b.dialog->files(), files));
  QCOMPARE(ReadFile(b.path), before);
  QVERIFY(b.recorder.boxes.empty());

  // Several files at once: each put on its own, a refused one said and skipped.
  QMimeData several;
  several.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(b.Host("TOOLONG.TXT", Of("Y\n"))),
                   QUrl::fromLocalFile(b.Host("B.TXT", Of("Z\n")))});
  QVERIFY(Drop(b.dialog->files(), several));
  QCOMPARE(Rows(b.dialog->files()), (kDisk1Rows + QStringList{"NOTE.TXT|ASCII||3", "B.TXT|ASCII||3"}));
  QCOMPARE(b.recorder.MessageTexts().size(), 1);
  QVERIFY(b.recorder.MessageTexts().first().startsWith("TOOLONG.TXT はディスクのファイル名にできません"));

  // The image file itself, or a folder, is no file to put.
  const Bytes now = ReadFile(b.path);
  QMimeData itself;
  itself.setUrls({QUrl::fromLocalFile(b.path), QUrl::fromLocalFile(b.scratch.workFolder())});
  QVERIFY(Drop(b.dialog->files(), itself));
  QCOMPARE(ReadFile(b.path), now);
  QCOMPARE(b.recorder.MessageTexts().size(), 3);
  QCOMPARE(b.recorder.MessageTexts()[1], QString("files.D88 はこのディスクイメージのファイルそのものです."));

  // A file larger than any disk (5 GiB, sparse) is refused by its size, not read.
  const QString huge = b.Host("HUGE.TXT", Of("X"));
  QVERIFY(::truncate(huge.toLocal8Bit().constData(), off_t{5} << 30) == 0);
  QMimeData large;
  large.setUrls({QUrl::fromLocalFile(huge)});
  QVERIFY(Drop(b.dialog->files(), large));
  QCOMPARE(ReadFile(b.path), now);
  QCOMPARE(b.recorder.MessageTexts().size(), 4);
  QVERIFY(b.recorder.MessageTexts()[3].startsWith("HUGE.TXT は 5368709120 バイトあり, ディスクに入りきりません."));
}

void DiskFileEditsTest::killAndRename_data() {
  QTest::addColumn<int>("disk");
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("action");     // the menu's entry
  QTest::addColumn<QString>("newName");    // typed into the name field ("" cancels)
  QTest::addColumn<bool>("confirm");       // the answer to the OK/Cancel prompt
  QTest::addColumn<QStringList>("rowsAfter");  // empty: the file is unchanged
  QTest::addColumn<int>("freedClusters");
  QTest::addColumn<QString>("message");    // the last box's text begins so
  const QStringList same;
  QTest::newRow("kill") << 1 << 1 << "削除" << "" << true
                        << QStringList{"HELLO.BAS|BASIC||(256)", "LOCK.TXT|ASCII|保護|6"} << 1
                        << "DATA.TXT をディスク 1 から削除します.\nよろしいですか?";
  QTest::newRow("kill cancelled") << 1 << 1 << "削除" << "" << false << same << 0
                                  << "DATA.TXT をディスク 1 から削除します.\nよろしいですか?";
  QTest::newRow("kill a protected file") << 1 << 2 << "削除" << "" << true << same << 0
                                         << "LOCK.TXT を削除できません: ファイルが書き込み禁止になっています.";
  QTest::newRow("kill on a protected disk") << 2 << 0 << "削除" << "" << true << same << 0
                                            << "P.TXT を削除できません: ディスクにプロテクトが設定されています.\nディスクは変えていません.";
  QTest::newRow("rename") << 1 << 1 << "名前変更..." << "ﾃﾞｰﾀ.DAT" << true
                          << QStringList{"HELLO.BAS|BASIC||(256)", "ﾃﾞｰﾀ.DAT|ASCII||5", "LOCK.TXT|ASCII|保護|6"} << 0 << "";
  QTest::newRow("rename cancelled") << 1 << 1 << "名前変更..." << "" << true << same << 0 << "";
  QTest::newRow("rename to a name taken") << 1 << 1 << "名前変更..." << "hello.bas" << true << same << 0
                                          << "DATA.TXT の名前を変更できません: 同じ名前のファイルがあります.";
  QTest::newRow("rename to a name too long") << 1 << 1 << "名前変更..." << "SEVENCH.TXT" << true << same << 0
                                             << "SEVENCH.TXT はディスクのファイル名にできません";
  QTest::newRow("rename a protected file") << 1 << 2 << "名前変更..." << "FREE.TXT" << true << same << 0
                                           << "LOCK.TXT の名前を変更できません: ファイルが書き込み禁止になっています.";
  QTest::newRow("rename on a protected disk") << 2 << 0 << "名前変更..." << "Q.TXT" << true << same << 0
                                              << "P.TXT の名前を変更できません: ディスクにプロテクトが設定されています.";
}

void DiskFileEditsTest::killAndRename() {
  QFETCH(int, disk);
  QFETCH(int, row);
  QFETCH(QString, action);
  QFETCH(QString, newName);
  QFETCH(bool, confirm);
  QFETCH(QStringList, rowsAfter);
  QFETCH(int, freedClusters);
  QFETCH(QString, message);
  const Bytes before = ImageBytes();
  Bench b(before, disk);
  QMenu none;
  b.dialog->FillFileMenu(none);
  for (QAction* a : none.actions()) QVERIFY(!a->isEnabled());  // no file selected
  SelectRow(b.dialog->files(), row);
  const QStringList rowsBefore = Rows(b.dialog->files());
  const int freeBefore = FreeClusters(b.dialog->filesNote());
  QVERIFY(freeBefore > 0);
  b.AnswerInputs({newName});
  b.recorder.ScriptAnswers({confirm ? QMessageBox::Ok : QMessageBox::Cancel});
  QMenu menu;
  b.dialog->FillFileMenu(menu);
  QStringList entries;
  QAction* chosen = nullptr;
  for (QAction* a : menu.actions()) {
    entries << a->text();
    if (a->text() == action) chosen = a;
  }
  QCOMPARE(entries, (QStringList{"削除", "名前変更..."}));
  QVERIFY(chosen != nullptr && chosen->isEnabled());
  chosen->trigger();

  ExpectOutcome(b, before, rowsBefore, rowsAfter, message);
  if (QTest::currentTestFailed()) return;
  QCOMPARE(FreeClusters(b.dialog->filesNote()), freeBefore + freedClusters);
  QVERIFY(b.file.IsOpen());
}

void DiskFileEditsTest::newDisk_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("media");
  QTest::addColumn<bool>("fileSystem");  // the box ticked
  QTest::addColumn<bool>("accept");
  QTest::addColumn<QString>("rowAfter");  // the new row; "" none
  QTest::addColumn<bool>("filesAfter");   // its file system read
  QTest::newRow("2D with the file system") << "BLANK" << kMedia2D << true << true << "4|BLANK||2D" << true;
  QTest::newRow("2HD without") << "ディスク" << kMedia2HD << false << true << "4|ディスク||2HD" << false;
  QTest::newRow("2DD has no file system") << "D" << kMedia2DD << true << true << "4|D||2DD" << false;
  QTest::newRow("cancelled") << "X" << kMedia2D << true << false << "" << false;
  QTest::newRow("a name without Shift JIS") << "한" << kMedia2D << true << true << "" << false;
}

void DiskFileEditsTest::newDisk() {
  QFETCH(QString, name);
  QFETCH(int, media);
  QFETCH(bool, fileSystem);
  QFETCH(bool, accept);
  QFETCH(QString, rowAfter);
  QFETCH(bool, filesAfter);
  const Bytes before = ImageBytes();
  Bench b(before, 1);
  b.recorder.OnDialog([&](QDialog& d) {
    auto* ask = qobject_cast<NewDiskDialog*>(&d);
    if (ask == nullptr) return int(QDialog::Rejected);
    ask->nameEdit()->setText(name);
    ask->mediaBox()->setCurrentIndex(ask->mediaBox()->findData(media));
    ask->fileSystemBox()->setChecked(fileSystem);
    return int(accept ? QDialog::Accepted : QDialog::Rejected);
  });
  QPushButton* button = b.dialog->actionButton("新規ディスク...");
  QVERIFY(button != nullptr);
  button->click();
  QCOMPARE(b.recorder.boxes.front().title, QString("新しいディスク"));
  if (rowAfter.isEmpty()) {
    QCOMPARE(ReadFile(b.path), before);
    QCOMPARE(b.dialog->list()->topLevelItemCount(), 3);
    QCOMPARE(b.recorder.MessageTexts().size(), accept ? 1 : 0);
    return;
  }
  // The file is what it was with the blank disk after it, and the new disk selected.
  Bytes expected = before;
  const Bytes blank = Blank(media, name.toUtf8().constData(), fileSystem && media != kMedia2DD);
  QVERIFY(!blank.empty());
  expected.insert(expected.end(), blank.begin(), blank.end());
  QCOMPARE(ReadFile(b.path), expected);
  QCOMPARE(b.dialog->list()->topLevelItemCount(), 4);
  QStringList last;
  for (int c = 0; c < 4; ++c) last << b.dialog->list()->topLevelItem(3)->text(c).trimmed();
  QCOMPARE(last.join('|'), rowAfter);
  QCOMPARE(b.dialog->SelectedNumber(), 4);
  QCOMPARE(b.dialog->files()->topLevelItemCount(), 0);
  QCOMPARE(b.dialog->filesNote()->text().startsWith("0 ファイル"), filesAfter);
  QVERIFY(b.recorder.MessageTexts().isEmpty());
}

void DiskFileEditsTest::newDiskIntoAnEmptyFile() {
  Bench b(Bytes{}, 1);
  QCOMPARE(b.dialog->list()->topLevelItemCount(), 0);
  b.recorder.OnDialog([](QDialog& d) {
    auto* ask = qobject_cast<NewDiskDialog*>(&d);
    if (ask == nullptr) return int(QDialog::Rejected);
    ask->nameEdit()->setText("FIRST");
    return int(QDialog::Accepted);
  });
  b.dialog->NewDisk();
  QCOMPARE(ReadFile(b.path), Blank(kMedia2D, "FIRST", true));
  QCOMPARE(b.dialog->SelectedNumber(), 1);
  QVERIFY(b.dialog->filesNote()->text().startsWith("0 ファイル"));
  // And a file dropped into it at once.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(b.Host("A.TXT", Of("A\n")))});
  QVERIFY(Drop(b.dialog->files(), data));
  QCOMPARE(Rows(b.dialog->files()), QStringList{"A.TXT|ASCII||3"});
  QVERIFY(b.recorder.MessageTexts().isEmpty());
}

}  // namespace rz::test

QTEST_MAIN(rz::test::DiskFileEditsTest)
#include "disk_file_edits_test.moc"
