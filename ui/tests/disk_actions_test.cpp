// SPDX-License-Identifier: MIT
// The disk list's own work on the selected disk: the changes to the image file
// (each asked first, Cancel leaving the file as it was), the disks and files it
// writes out, the file pane and the sector view.
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include "image/file_io.h"
#include "image/raw_image.h"
#include "support/ui_fixture.h"
#include "ui/disk_list_dialog.h"
#include "ui/message_boxes.h"
#include "ui/sector_dump.h"
#include "ui/sector_view_dialog.h"
#include "ui/track_map_widget.h"

namespace rz::test {

namespace {

using Bytes = std::vector<uint8_t>;

// Geometry of the test disks: 80 tracks of 16 sectors of 256 bytes make the 327680 bytes of Raw2D,
// counting each side of a cylinder as a track of its own.
constexpr size_t kSector = 256;
constexpr int kSectorsPerTrack = 16;

// Byte offset of a sector in a raw image. The track counts from 0 and `r` from 1, as sector IDs
// do, so At(1, 3) is (16 + 2) * 256 = 4608.
size_t At(int track, int r) { return (static_cast<size_t>(track) * kSectorsPerTrack + (r - 1)) * kSector; }

// Overwrites in place and never grows `raw`: the caller must keep `at` plus the length of `bytes`
// inside the image.
void Put(Bytes& raw, size_t at, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), raw.begin() + qsizetype(at));
}

// Takes the bytes up to the first NUL and leaves the NUL out, so it cannot carry data with zeros
// in it.
Bytes Ascii(const char* s) { return Bytes(s, s + std::strlen(s)); }

// A 2D raw image (40 cylinders, 16 sectors of 256 bytes), every byte `fill`.
Bytes Raw2D(uint8_t fill) { return Bytes(size_t{327680}, fill); }

// A 2D disk with an N88-DISK BASIC file system: a BASIC program (verified after
// write), a write-protected ASCII file, machine code, an encrypted program and a
// deleted entry, one cluster each from cluster 0 on; and a file whose chain starts
// in the system track.
Bytes FilesRaw() {
  // The base is zeros and the whole system track is then set to 0xFF. Directory slots and cluster
  // entries that nothing below writes therefore read as unused, which the free-space figure in
  // filePane_data relies on.
  Bytes raw = Raw2D(0x00);
  const int system = 37;
  for (int r = 1; r <= 16; ++r) std::fill_n(raw.begin() + qsizetype(At(system, r)), kSector, 0xFF);
  // A directory slot is 16 bytes: nine of name and extension without a dot, the attribute, the
  // first cluster, and zeros. Slots 0 to 5 all fit in sector 1.
  auto entry = [&](int slot, const char* nameExt, uint8_t attribute, uint8_t cluster) {
    Bytes e(16, 0);
    // Copies a fixed nine bytes instead of a C string, because the deleted entry's name starts
    // with a NUL.
    std::memcpy(e.data(), nameExt, 9);
    e[9] = attribute;
    e[10] = cluster;
    Put(raw, At(system, 1) + size_t(slot) * 16, e);
  };
  // The cluster table has one byte per cluster and is kept in three copies, sectors 14 to 16. All
  // three are written alike so that they agree.
  auto fat = [&](int cluster, uint8_t value) {
    for (int r = 14; r <= 16; ++r) raw[At(system, r) + size_t(cluster)] = value;
  };
  // Clusters 74 and 75 are the two halves of track 37 itself, marked as reserved so that they
  // count neither as free nor as part of a file.
  fat(74, 0xFE);
  fat(75, 0xFE);
  // Cluster c is half a track: track c / 2, sectors 1-8 or 9-16.
  auto cluster = [&](int c, const Bytes& bytes) {
    // Cluster 1 lands on track 0, sector 9, and cluster 4 on track 2, sector 1.
    Put(raw, At(c / 2, (c % 2) * 8 + 1), bytes);
    // 0xC1 ends the chain here and says that one sector of the cluster is used. This is why the
    // BASIC files show a size of 256 and not 2048.
    fat(c, 0xC1);
  };
  entry(0, "HELLO BAS", 0xC0, 0);
  // One tokenized line: a link word, the line number 10 as 0A 00, the PRINT token 0x91, the text
  // and a closing zero. The two zeros after it are the empty link that ends the program.
  cluster(0, {0x0D, 0x80, 0x0A, 0x00, 0x91, 0x20, 0x22, 'H', 'I', 0x22, 0x00, 0x00, 0x00});
  entry(1, "READMETXT", 0x10, 1);
  // The text ends at 0x1A, so the file counts 9 bytes and the two X bytes behind the mark must not
  // turn up in a saved copy. B6 C5 are the half-width kana ｶﾅ.
  cluster(1, {0xB6, 0xC5, ' ', 'T', 'E', 'X', 'T', '\r', '\n', 0x1A, 'X', 'X'});
  entry(2, "CODE  BIN", 0x01, 2);
  // Start address C000 and end address C003, low byte first, then the four bytes they span: 8
  // bytes with the header.
  Bytes code = {0x00, 0xC0, 0x03, 0xC0, 0x3E, 0x01, 0xC9, 0x00};
  cluster(2, code);
  // The zero first byte marks the entry as deleted. Its cluster 3 gets no table entry and so stays
  // free. The file pane skips it, which puts SECRET.BAS in pane row 3 although its slot is 4.
  entry(3, "\0OLD  BAS", 0x80, 3);
  entry(4, "SECRETBAS", 0xA0, 4);
  cluster(4, {0x12, 0x34, 0x56, 0x78});
  entry(5, "BROKENTXT", 0x00, 74);  // points into the system track
  return raw;
}

// A plain disk with a known sector: track 1, R 3.
Bytes KnownSectorRaw() {
  Bytes raw = Raw2D(0xE5);
  Bytes s(kSector, 0x00);
  // 8A BF is the Shift-JIS pair for 漢 and B1 the single-byte kana ｱ, so one dump line covers
  // ASCII, a two-byte and a one-byte character.
  const Bytes head = {'H', 'E', 'L', 'L', 'O', 0x8A, 0xBF, 0xB1};
  std::copy(head.begin(), head.end(), s.begin());
  // Bytes 16 to 31 become 0x30 to 0x3F, which makes the second dump line read 0123456789:;<=>?.
  for (size_t i = 16; i < 32; ++i) s[i] = static_cast<uint8_t>(0x20 + i);
  Put(raw, At(1, 3), s);
  return raw;
}

// Wraps a raw image in a D88 disk of the given name. A failed import gives an empty vector, and
// the return comes before the write to byte 26, the header's write-protect flag.
Bytes DiskOf(const Bytes& raw, const char* name, bool protect) {
  Bytes disk;
  if (!ImportRaw(raw, 0, name, disk).ok()) return {};
  if (protect) disk[26] = 0x10;
  return disk;
}

// The image file most tests start from. The disks are also kept apart, so that a test can compare
// what was written with exactly the one it came from. List row 0 is disk1, with the files; row 1
// is the protected disk2; row 2 is disk3, with the known sector.
struct ThreeDisks {
  Bytes disk1 = DiskOf(FilesRaw(), "GAME", false);
  Bytes disk2 = DiskOf(Raw2D(0x11), "DATA", true);
  Bytes disk3 = DiskOf(KnownSectorRaw(), "ABC", false);
  Bytes File() const {
    Bytes all = disk1;
    all.insert(all.end(), disk2.begin(), disk2.end());
    all.insert(all.end(), disk3.begin(), disk3.end());
    return all;
  }
};

// Clears first so that the row ends up as the only one selected. The row must exist, since
// topLevelItem gives null beyond the end.
void Select(QTreeWidget* list, int row) {
  list->clearSelection();
  list->topLevelItem(row)->setSelected(true);
}

// A boot disk: the 2D disk of `raw` with track 0 alone formatted.
Bytes BootDisk(const Bytes& raw) {
  Bytes disk = DiskOf(raw, "BOOT", false);
  const size_t end = 688 + kSectorsPerTrack * (16 + kSector);
  disk.resize(end);
  for (size_t entry = 1; entry < 164; ++entry) std::fill_n(disk.begin() + qsizetype(32 + 4 * entry), 4, 0);
  const uint32_t size = static_cast<uint32_t>(end);
  for (int i = 0; i < 4; ++i) disk[28 + i] = static_cast<uint8_t>(size >> (8 * i));
  return disk;
}

// The dialog on a scratch file, the recorder answering for the user.
struct Bench {
  // Members are destroyed from the last to the first: the dialog goes while the file, the shower
  // and the recorder it was set up with still exist, and the scratch folder goes last. Keep this
  // order when adding members.
  Scratch scratch;
  BoxRecorder recorder;
  DialogShower shower;
  QString path;
  FileIO file;
  std::unique_ptr<DiskListDialog> dialog;

  explicit Bench(const Bytes& bytes, int mode = 2) {
    recorder.Install(shower);
    path = scratch.workFolder() + "three.D88";
    WriteFile(path, bytes);
    file.Open(path.toStdString(), 0);
    dialog = std::make_unique<DiskListDialog>(mode, 0, file, shower);
  }
  QPushButton* Action(const char* text) const { return dialog->actionButton(QString::fromUtf8(text)); }
};

}  // namespace

class DiskActionsTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { QDir::setCurrent(QDir::tempPath()); }
  void changes_data();
  void changes();
  void damagedChainIsRefused();
  void nameWithoutShiftJisIsRefused();
  void writesOut_data();
  void writesOut();
  void exportsAPartlyFormattedDisk_data();
  void exportsAPartlyFormattedDisk();
  void filePane_data();
  void filePane();
  void savesFiles_data();
  void savesFiles();
  void sectorView();
  void fileOpensItsFirstSector();
  void dumpLines_data();
  void dumpLines();
};

void DiskActionsTest::changes_data() {
  QTest::addColumn<int>("row");  // 0-based
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("newName");        // typed into the name dialog
  QTest::addColumn<bool>("confirm");           // the answer to the OK/Cancel prompt
  QTest::addColumn<QStringList>("rowsAfter");  // empty: the file is unchanged
  QTest::addColumn<QString>("prompt");
  const QStringList same;
  // The protected disk can be renamed, and its ON must survive the change.
  QTest::newRow("rename") << 1 << "名前変更..."
                          << "ディスク" << true << QStringList{"1|GAME||2D", "2|ディスク|ON|2D", "3|ABC||2D"}
                          << "ディスク 2 の名前を「ディスク」に変更します.\nよろしいですか?";
  // 17 characters are typed and the name field holds 16 bytes. The prompt must already show the
  // cut name, so that the user agrees to what will be written.
  QTest::newRow("rename cut at 16 bytes")
      << 0 << "名前変更..."
      << "ABCDEFGHIJKLMNOPQ" << true << QStringList{"1|ABCDEFGHIJKLMNOP||2D", "2|DATA|ON|2D", "3|ABC||2D"}
      << "ディスク 1 の名前を「ABCDEFGHIJKLMNOP」に変更します.\nよろしいですか?";
  QTest::newRow("rename cancelled") << 1 << "名前変更..."
                                    << "X" << false << same << "ディスク 2 の名前を「X」に変更します.\nよろしいですか?";
  QTest::newRow("protect") << 0 << "ﾌﾟﾛﾃｸﾄ"
                           << "" << true << QStringList{"1|GAME|ON|2D", "2|DATA|ON|2D", "3|ABC||2D"}
                           << "ディスク 1 にプロテクトを設定します.\nよろしいですか?";
  QTest::newRow("protect cancelled") << 0 << "ﾌﾟﾛﾃｸﾄ"
                                     << "" << false << same << "ディスク 1 にプロテクトを設定します.\nよろしいですか?";
  QTest::newRow("unprotect") << 1 << "ﾌﾟﾛﾃｸﾄ解除"
                             << "" << true << QStringList{"1|GAME||2D", "2|DATA||2D", "3|ABC||2D"}
                             << "ディスク 2 のプロテクトを解除します.\nよろしいですか?";
  // The disk behind the deleted one moves up: ABC changes from number 3 to number 2.
  QTest::newRow("delete") << 1 << "削除"
                          << "" << true << QStringList{"1|GAME||2D", "2|ABC||2D"}
                          << "ディスク 2「DATA」をファイルから削除します.\nよろしいですか?";
  QTest::newRow("delete the last") << 2 << "削除"
                                   << "" << true << QStringList{"1|GAME||2D", "2|DATA|ON|2D"}
                                   << "ディスク 3「ABC」をファイルから削除します.\nよろしいですか?";
  QTest::newRow("delete cancelled") << 1 << "削除"
                                    << "" << false << same
                                    << "ディスク 2「DATA」をファイルから削除します.\nよろしいですか?";
}

void DiskActionsTest::changes() {
  QFETCH(int, row);
  QFETCH(QString, button);
  QFETCH(QString, newName);
  QFETCH(bool, confirm);
  QFETCH(QStringList, rowsAfter);
  QFETCH(QString, prompt);
  const ThreeDisks disks;
  const Bytes before = disks.File();
  Bench b(before);
  QVERIFY(b.file.IsOpen());
  b.recorder.ScriptAnswers({confirm ? QMessageBox::Ok : QMessageBox::Cancel});
  b.recorder.OnDialog([&](QDialog& d) {
    auto* input = qobject_cast<QInputDialog*>(&d);
    if (input == nullptr) return int(QDialog::Rejected);
    if (input->textValue() != b.dialog->list()->topLevelItem(row)->text(1)) return int(QDialog::Rejected);
    input->setTextValue(newName);
    return int(QDialog::Accepted);
  });
  Select(b.dialog->list(), row);
  QVERIFY(b.Action(button.toUtf8()) != nullptr);
  QVERIFY(b.Action(button.toUtf8())->isEnabled());
  b.Action(button.toUtf8())->click();
  QCOMPARE(b.recorder.MessageTexts(), QStringList{prompt});
  QCOMPARE(b.recorder.boxes.back().buttons, QMessageBox::Ok | QMessageBox::Cancel);
  QCOMPARE(b.recorder.boxes.back().icon, QMessageBox::NoIcon);
  if (rowsAfter.isEmpty()) {
    QVERIFY(ReadFile(b.path) == before);
    QCOMPARE(Rows(b.dialog->list()), (QStringList{"1|GAME||2D", "2|DATA|ON|2D", "3|ABC||2D"}));
  } else {
    QVERIFY(ReadFile(b.path) != before);
    QCOMPARE(Rows(b.dialog->list()), rowsAfter);
    // What the list shows is what the file now holds, read afresh.
    b.file.Close();
    FileIO again;
    QVERIFY(again.Open(b.path.toStdString(), 0));
    DiskListDialog fresh(2, 0, again);
    QCOMPARE(Rows(fresh.list()), rowsAfter);
    // The tracks of the untouched disks are carried over byte for byte.
    const Bytes after = ReadFile(b.path);
    const Bytes& last = disks.disk3;
    if (button != "削除" || row != 2)
      QVERIFY(std::equal(last.begin() + 688, last.end(), after.end() - qsizetype(last.size()) + 688));
  }
  if (b.file.IsOpen()) {
    // The list still holds the file: nobody else may open it.
    FileIO other;
    QVERIFY(!other.Open(b.path.toStdString(), 0));
    QCOMPARE(b.dialog->SelectedNumber(), std::min(row + 1, b.dialog->list()->topLevelItemCount()));
  }
}

void DiskActionsTest::damagedChainIsRefused() {
  // Bytes after the last disk that are not a disk: the list shows the disks, the
  // toolbox refuses to rewrite the file.
  const ThreeDisks disks;
  Bytes file = disks.File();
  file.insert(file.end(), 40, 0x33);
  Bench b(file);
  QCOMPARE(b.dialog->list()->topLevelItemCount(), 3);
  for (const char* action : {"ﾌﾟﾛﾃｸﾄ", "削除"}) {
    b.recorder.boxes.clear();
    Select(b.dialog->list(), 0);
    b.Action(action)->click();
    const QStringList texts = b.recorder.MessageTexts();
    QCOMPARE(texts.size(), 2);
    QCOMPARE(b.recorder.boxes.back().icon, QMessageBox::Critical);
    QVERIFY2(texts[1].contains("three.D88"), qPrintable(texts[1]));
    QVERIFY(ReadFile(b.path) == file);
  }
}

void DiskActionsTest::nameWithoutShiftJisIsRefused() {
  const ThreeDisks disks;
  Bench b(disks.File());
  b.recorder.OnDialog([&](QDialog& d) {
    auto* input = qobject_cast<QInputDialog*>(&d);
    if (input == nullptr) return int(QDialog::Rejected);
    input->setTextValue(QString::fromUtf8("GAME\xF0\x9F\x98\x80"));
    return int(QDialog::Accepted);
  });
  Select(b.dialog->list(), 0);
  b.Action("名前変更...")->click();
  // Refused before anything is asked or written.
  QCOMPARE(b.recorder.MessageTexts(), QStringList{"ディスク名にシフトJISで表せない文字があります."});
  QCOMPARE(b.recorder.boxes.back().icon, QMessageBox::Critical);
  QVERIFY(ReadFile(b.path) == disks.File());
}

void DiskActionsTest::writesOut_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("existing");  // bytes already in the output, empty: none
  QTest::addColumn<QString>("answers");   // the file dialog, then the overwrite prompt: "save", "cancel", "save no"
  QTest::addColumn<QString>("expect");    // "disk2", "raw3", "existing", "none"
  // The extracted file must equal disk2 to the byte, its write-protect flag included.
  QTest::newRow("extract") << 1 << "抽出..."
                           << ""
                           << "save"
                           << "disk2";
  QTest::newRow("extract over a file, replaced") << 1 << "抽出..."
                                                 << "OLD"
                                                 << "save yes"
                                                 << "disk2";
  QTest::newRow("extract over a file, declined") << 1 << "抽出..."
                                                 << "OLD"
                                                 << "save no"
                                                 << "existing";
  QTest::newRow("extract, file dialog cancelled") << 1 << "抽出..."
                                                  << ""
                                                  << "cancel"
                                                  << "none";
  // An export drops everything D88 adds: disk 3 was imported from KnownSectorRaw and must come out
  // as those same bytes.
  QTest::newRow("export raw") << 2 << "RAW出力..."
                              << ""
                              << "save"
                              << "raw3";
  QTest::newRow("export raw, declined") << 2 << "RAW出力..."
                                        << "OLD"
                                        << "save no"
                                        << "existing";
}

void DiskActionsTest::writesOut() {
  QFETCH(int, row);
  QFETCH(QString, button);
  QFETCH(QString, existing);
  QFETCH(QString, answers);
  QFETCH(QString, expect);
  const ThreeDisks disks;
  Bench b(disks.File());
  const QString out = b.scratch.workFolder() + "out.img";
  if (!existing.isEmpty()) QVERIFY(WriteFile(out, Ascii(existing.toUtf8().constData())));
  QString suggested;
  b.recorder.OnDialog([&](QDialog& d) {
    auto* files = qobject_cast<QFileDialog*>(&d);
    if (files == nullptr || !answers.startsWith("save")) return int(QDialog::Rejected);
    suggested = files->selectedFiles().value(0);
    files->selectFile(out);
    return int(QDialog::Accepted);
  });
  if (answers.endsWith(" no")) b.recorder.ScriptAnswers({QMessageBox::Cancel});
  Select(b.dialog->list(), row);
  b.Action(button.toUtf8())->click();
  if (answers != "cancel") {
    // The name offered beside the image: the disk's number, and the media for a raw image.
    QCOMPARE(QFileInfo(suggested).fileName(), button == "抽出..." ? QString("three-02.D88") : QString("three-03.2D"));
  }
  QStringList texts = b.recorder.MessageTexts();
  if (!existing.isEmpty() && answers != "cancel")
    QCOMPARE(texts.takeFirst(), QString("out.img は既に存在します.\n上書きしますか?"));
  // What was written is said, with where.
  const bool written = expect == "disk2" || expect == "raw3";
  QCOMPARE(texts, written ? QStringList{out + " に保存しました."} : QStringList{});
  if (expect == "disk2") QVERIFY(ReadFile(out) == disks.disk2);
  if (expect == "raw3") QVERIFY(ReadFile(out) == KnownSectorRaw());
  if (expect == "existing") QVERIFY(ReadFile(out) == Ascii(existing.toUtf8().constData()));
  if (expect == "none") QVERIFY(!QFileInfo::exists(out));
  // The image itself is only read.
  QVERIFY(ReadFile(b.path) == disks.File());
}

void DiskActionsTest::exportsAPartlyFormattedDisk_data() {
  QTest::addColumn<bool>("fill");  // the answer to the offer of a fill
  QTest::newRow("filled") << true;
  QTest::newRow("declined") << false;
}

void DiskActionsTest::exportsAPartlyFormattedDisk() {
  QFETCH(bool, fill);
  const Bytes track0 = KnownSectorRaw();
  const Bytes boot = BootDisk(track0);
  Bench b(boot);
  const QString out = b.scratch.workFolder() + "boot.2d";
  b.recorder.OnDialog([&](QDialog& d) {
    auto* files = qobject_cast<QFileDialog*>(&d);
    if (files == nullptr) return int(QDialog::Rejected);
    files->selectFile(out);
    return int(QDialog::Accepted);
  });
  b.recorder.ScriptAnswers({fill ? QMessageBox::Ok : QMessageBox::Cancel});
  Select(b.dialog->list(), 0);
  b.Action("RAW出力...")->click();
  QStringList texts = b.recorder.MessageTexts();
  QVERIFY(!texts.isEmpty());
  // The refusal the command line gives, with the offer of a fill.
  const QString offer = texts.takeFirst();
  QVERIFY2(offer.contains("のディスク 1 はフォーマットされていないトラックがあるためベタイメージにできません (トラック 1-79)."),
           qPrintable(offer));
  QVERIFY2(offer.endsWith("\nフォーマットされていないトラックのセクタを 00h で埋めて出力しますか?"), qPrintable(offer));
  const auto asked = std::find_if(b.recorder.boxes.begin(), b.recorder.boxes.end(),
                                  [](const ShownBox& box) { return box.isMessageBox; });
  QCOMPARE(asked->buttons, QMessageBox::Ok | QMessageBox::Cancel);
  if (!fill) {
    QCOMPARE(texts, QStringList{});
    QVERIFY(!QFileInfo::exists(out));
  } else {
    QCOMPARE(texts, QStringList{out + " に保存しました."});
    // The whole 2D layout: track 0 as the disk has it, the rest zero bytes.
    Bytes expected = Raw2D(0x00);
    std::copy_n(track0.begin(), At(1, 1), expected.begin());
    QVERIFY(ReadFile(out) == expected);
  }
  QVERIFY(ReadFile(b.path) == boot);
}

void DiskActionsTest::filePane_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<QStringList>("files");  // "name|kind|flags|size"
  QTest::addColumn<QString>("note");
  // BASIC sizes stand in parentheses because they come from whole sectors: one used sector is
  // (256). README.TXT counts up to its 0x1A and CODE.BIN takes its size from the address header.
  // BROKEN.TXT has no readable cluster and shows 0, and the deleted OLD.BAS is absent.
  QTest::newRow("disk with files")
      << 0
      << QStringList{"HELLO.BAS|BASIC|ﾍﾞﾘﾌｧｲ|(256)", "README.TXT|ASCII|保護|9", "CODE.BIN|機械語||8",
                     "SECRET.BAS|BASIC|暗号化|(256)", "BROKEN.TXT|ASCII||0"}
      << QString("5 ファイル, 空き %1 バイト (%2 ｸﾗｽﾀ)").arg((160 - 2 - 4) * 2048).arg(160 - 2 - 4);
  // Disk 3 is filled with 0xE5 and has no directory or cluster table. The pane says so in its note
  // instead of showing made-up files.
  QTest::newRow("disk without a file system")
      << 2 << QStringList{} << "このディスクには N88-DISK BASIC のファイルシステムがありません.";
}

void DiskActionsTest::filePane() {
  QFETCH(int, row);
  QFETCH(QStringList, files);
  QFETCH(QString, note);
  const ThreeDisks disks;
  Bench b(disks.File());
  // Nothing selected: nothing to act on.
  QCOMPARE(b.dialog->files()->topLevelItemCount(), 0);
  QVERIFY(!b.Action("削除")->isEnabled());
  QVERIFY(!b.Action("保存...")->isEnabled());
  Select(b.dialog->list(), row);
  QCOMPARE(Rows(b.dialog->files()), files);
  QCOMPARE(b.dialog->filesNote()->text(), note);
  QVERIFY(b.Action("削除")->isEnabled());
  // The track map shows the selected disk: 2D, track 0 formatted, 80 on not.
  QCOMPARE(b.dialog->trackMap()->trackCount(), 84);
  QCOMPARE(b.dialog->trackMap()->state(0), TrackState::Good);
  QCOMPARE(b.dialog->trackMap()->state(80), TrackState::Unformatted);
  // Reading a disk further down the file must leave the base offset at 0 again.
  QCOMPARE(b.file.baseOffset, 0);
}

void DiskActionsTest::savesFiles_data() {
  QTest::addColumn<int>("fileRow");
  QTest::addColumn<bool>("asText");
  QTest::addColumn<QString>("suggested");
  // Null and empty differ here: QByteArray() means no file may appear, while QByteArray("") means
  // that an empty file must be there.
  QTest::addColumn<QByteArray>("saved");  // null: nothing is written
  QTest::addColumn<QString>("error");     // the first line of the one message shown, "OUT" the output
  QTest::newRow("BASIC as text") << 0 << true << "HELLO.BAS.txt" << QByteArray("10 PRINT \"HI\"\n") << "OUT に保存しました.";
  // Stored form is the whole used sector: the 13 program bytes and 243 zeros. The lengths are
  // given outright because the data holds NULs.
  QTest::newRow("BASIC as stored")
      << 0 << false << "HELLO.BAS"
      << QByteArray("\x0D\x80\x0A\x00\x91\x20\x22HI\x22\x00\x00\x00", 13).append(QByteArray(256 - 13, '\0')) << "OUT に保存しました.";
  QTest::newRow("ASCII as stored") << 1 << false << "README.TXT" << QByteArray("\xB6\xC5 TEXT\r\n") << "OUT に保存しました.";
  QTest::newRow("machine code: the address header and the code, as the pane counts")
      << 2 << false << "CODE.BIN" << QByteArray("\x00\xC0\x03\xC0\x3E\x01\xC9\x00", 8) << "OUT に保存しました.";
  // As text, the kana are converted to UTF-8 and the CR LF pair becomes a single LF. The row above
  // keeps both as stored.
  QTest::newRow("ASCII as text") << 1 << true << "README.TXT.txt" << QByteArray("ｶﾅ TEXT\n") << "OUT に保存しました.";
  // Refused before any file dialog opens, so the offered name stays empty.
  QTest::newRow("encrypted program as text")
      << 3 << true << "" << QByteArray() << "SECRET.BAS は暗号化されたプログラムのため, テキストにできません.";
  // Nothing of the chain can be read, yet the save goes through with an empty file, and the
  // message says that part is missing.
  QTest::newRow("damaged file saved with a note")
      << 4 << false << "BROKEN.TXT" << QByteArray("") << "OUT は一部が読めないまま保存しました:";
}

void DiskActionsTest::savesFiles() {
  QFETCH(int, fileRow);
  QFETCH(bool, asText);
  QFETCH(QString, suggested);
  QFETCH(QByteArray, saved);
  QFETCH(QString, error);
  const ThreeDisks disks;
  Bench b(disks.File());
  const QString out = b.scratch.workFolder() + "saved.out";
  QString offered;
  b.recorder.OnDialog([&](QDialog& d) {
    auto* files = qobject_cast<QFileDialog*>(&d);
    if (files == nullptr) return int(QDialog::Rejected);
    offered = files->selectedFiles().value(0);
    files->selectFile(out);
    return int(QDialog::Accepted);
  });
  Select(b.dialog->list(), 0);
  b.dialog->files()->topLevelItem(fileRow)->setSelected(true);
  b.Action(asText ? "ﾃｷｽﾄで保存..." : "保存...")->click();
  QCOMPARE(QFileInfo(offered).fileName(), suggested);
  QStringList firstLines;
  for (const QString& t : b.recorder.MessageTexts()) firstLines << t.section('\n', 0, 0);
  QCOMPARE(firstLines, error.isEmpty() ? QStringList{} : QStringList{QString(error).replace("OUT", out)});
  if (saved.isNull()) {
    QVERIFY(!QFileInfo::exists(out));
  } else {
    const Bytes written = ReadFile(out);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(written.data()), qsizetype(written.size())), saved);
  }
}

void DiskActionsTest::sectorView() {
  const ThreeDisks disks;
  Bench b(disks.File());
  Select(b.dialog->list(), 2);
  b.dialog->resize(640, 560);
  // Cell positions and mouse events need a laid-out window, so the dialog is shown and awaited,
  // and the map's tab is brought to the front before anything is clicked.
  b.dialog->show();
  QVERIFY(QTest::qWaitForWindowExposed(b.dialog.get()));
  auto* tabs = b.dialog->findChild<QTabWidget*>();
  tabs->setCurrentWidget(b.dialog->trackMap());
  TrackMapWidget* map = b.dialog->trackMap();
  QString facts, dump, firstShown;
  b.recorder.OnDialog([&](QDialog& d) {
    auto* view = qobject_cast<SectorViewDialog*>(&d);
    if (view == nullptr) return int(QDialog::Rejected);
    // Noted before the sector box is touched, to prove that the view opens on the track's first
    // sector.
    firstShown = view->sectorLine();
    // Choose the sector in the view itself.
    view->sectorBox()->setCurrentIndex(2);
    facts = view->sectorLine();
    dump = view->dumpText();
    return int(QDialog::Accepted);
  });
  const QPoint at = map->CellRect(1).center();
  QTest::mouseClick(map, Qt::LeftButton, {}, at);
  QTest::mouseDClick(map, Qt::LeftButton, {}, at);
  // A single click opens nothing; the one box recorded comes from the double-click.
  QCOMPARE(b.recorder.boxes.size(), size_t{1});
  QCOMPARE(b.recorder.boxes[0].title, QString("セクタ表示"));
  // Track 1 is side 1 of cylinder 0. N 01 is the size code: 128 shifted left by one is 256 bytes.
  QCOMPARE(firstShown, QString("C 00 H 01 R 01 N 01  256 バイト  OK"));
  QCOMPARE(facts, QString("C 00 H 01 R 03 N 01  256 バイト  OK"));
  const QStringList lines = dump.split('\n');
  QCOMPARE(lines.size(), 17);  // 16 lines and the empty rest after the last "\n"
  QCOMPARE(lines[0], QString("0000: 48 45 4C 4C 4F 8A BF B1 00 00 00 00 00 00 00 00  HELLO漢ｱ........"));
  QCOMPARE(lines[1], QString("0010: 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F  0123456789:;<=>?"));
  QCOMPARE(lines[15], QString("00F0: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  ................"));
}

void DiskActionsTest::fileOpensItsFirstSector() {
  // CODE.BIN lives in cluster 2: track 1, sectors 1-8; SECRET.BAS in cluster 4.
  const ThreeDisks disks;
  Bench b(disks.File());
  Select(b.dialog->list(), 0);
  QStringList shown;
  b.recorder.OnDialog([&](QDialog& d) {
    auto* view = qobject_cast<SectorViewDialog*>(&d);
    // The track number goes in front of the sector line, so that both the cell chosen and the
    // sector read are checked.
    if (view != nullptr) shown << QString::number(view->trackBox()->value()) + " " + view->sectorLine();
    return int(QDialog::Accepted);
  });
  b.dialog->show();
  QVERIFY(QTest::qWaitForWindowExposed(b.dialog.get()));
  // Pane row 3 is SECRET.BAS, since the deleted entry has no row. Cluster 2 gives track 1,
  // cylinder 0 side 1; cluster 4 gives track 2, cylinder 1 side 0.
  for (int row : {2, 3}) {
    QTreeWidgetItem* item = b.dialog->files()->topLevelItem(row);
    const QPoint at = b.dialog->files()->visualItemRect(item).center();
    // The events go to the viewport because visualItemRect is in its coordinates. The plain click
    // first makes the row current for the double-click.
    QTest::mouseClick(b.dialog->files()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(b.dialog->files()->viewport(), Qt::LeftButton, {}, at);
  }
  QCOMPARE(shown, (QStringList{"1 C 00 H 01 R 01 N 01  256 バイト  OK", "2 C 01 H 00 R 01 N 01  256 バイト  OK"}));
}

void DiskActionsTest::dumpLines_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QStringList>("lines");
  QByteArray split(16, 'A');
  split[15] = '\x8A';  // a lead byte whose partner starts the next line
  // The literal is split because a hex escape takes every hex digit that follows: written as one,
  // the B would be read as part of the number.
  split.append(
      "\xBF"
      "B");
  // Each line is decoded on its own: the lone lead byte 8A shows as a dot, and BF on the next line
  // is read as the kana ｿ. Short lines are padded so that the text column stays in place.
  QTest::newRow("pair across the line end")
      << split
      << QStringList{"0000: 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 8A  AAAAAAAAAAAAAAA.",
                     "0010: BF 42                                            ｿB"};
  // 0D cannot follow a lead byte, so 81 becomes a dot by itself and 0D gets its own. 7F and FF are
  // dots too, while DF is the kana ﾟ and 5C stays a backslash.
  QTest::newRow("lead byte without a trail, controls")
      << QByteArray("\x81\x0D\x7F\xFF\xDF\x5C", 6)
      << QStringList{"0000: 81 0D 7F FF DF 5C                                ....ﾟ\\"};
  QTest::newRow("full-width pair") << QByteArray("\x82\xA0\x81\x40")
                                   << QStringList{"0000: 82 A0 81 40                                      あ　"};
}

void DiskActionsTest::dumpLines() {
  QFETCH(QByteArray, bytes);
  QFETCH(QStringList, lines);
  const std::string text = SectorDumpText(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
  // Every dump line ends in a newline, the last one included.
  QCOMPARE(QString::fromStdString(text), lines.join('\n') + "\n");
}

}  // namespace rz::test

// Supplies main() with a QApplication, which the widgets need. The .moc include must follow
// because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(rz::test::DiskActionsTest)
#include "disk_actions_test.moc"
