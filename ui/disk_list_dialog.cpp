// SPDX-License-Identifier: MIT
#include <QCoreApplication>

#include "ui/disk_list_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QSignalBlocker>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "image/d88.h"
#include "image/d88_check_file.h"
#include "image/d88_file_name.h"
#include "image/d88_toolbox.h"
#include "image/d88_toolbox_files.h"
#include "image/file_io.h"
#include "image/media_codes.h"
#include "image/n88_basic_text.h"
#include "image/pc88_text.h"
#include "image/safe_write.h"
#include "image/sjis.h"
#include "image/track_set.h"
#include "jobs/file_texts.h"
#include "jobs/job_runner.h"
#include "jobs/track_list.h"
#include "jobs/user_text_render.h"
#include "ui/disk_actions.h"
#include "ui/file_dialog_look.h"
#include "ui/file_filters.h"
#include "ui/ids.h"
#include "ui/sector_view_dialog.h"
#include "ui/track_map_widget.h"

namespace rz {

namespace {

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

QString KindText(N88Kind kind) {
  switch (kind) {
    case N88Kind::Basic: return "BASIC";
    case N88Kind::MachineCode: return QCoreApplication::translate("rz::DiskListDialog", "機械語");
    case N88Kind::Ascii: break;
  }
  return "ASCII";
}

QString FlagsText(const N88Entry& e) {
  QStringList flags;
  if (e.writeProtected) flags << QCoreApplication::translate("rz::DiskListDialog", "保護");
  if (e.readAfterWrite) flags << QCoreApplication::translate("rz::DiskListDialog", "ﾍﾞﾘﾌｧｲ");
  if (e.encrypted) flags << QCoreApplication::translate("rz::DiskListDialog", "暗号化");
  return flags.join(' ');
}

// What a file's bytes leave to say: an empty list when it was read whole.
QString DamageText(const std::vector<std::string>& damage) {
  QStringList lines;
  for (const std::string& d : damage) lines << Text(d);
  return lines.join('\n');
}

// An ASCII file as UTF-8 text: its lines end in "\n" (CR LF, CR or LF on the disk)
// and tabs stay tabs; the other bytes as the machine shows them.
std::string AsciiFileText(const std::vector<uint8_t>& bytes) {
  std::string out;
  size_t start = 0;
  auto flush = [&](size_t end) { AppendPc88Text(out, bytes.data() + start, end - start, Pc88Charset::Kanji); };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = bytes[i];
    if (b != '\r' && b != '\n' && b != '\t') continue;
    flush(i);
    out += b == '\t' ? '\t' : '\n';
    if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  flush(bytes.size());
  return out;
}

QPushButton* Button(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  // Enter stays with OK.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

DiskListDialog::DiskListDialog(int mode, int selectedNumber, FileIO& file, QWidget* parent)
    : QDialog(parent), mode_(mode), chosen_(selectedNumber), file_(file), boxes_(ownBoxes_) {
  Build();
}

DiskListDialog::DiskListDialog(int mode, int selectedNumber, FileIO& file, const DialogShower& boxes, QWidget* parent)
    : QDialog(parent), mode_(mode), chosen_(selectedNumber), file_(file), boxes_(boxes) {
  Build();
}

void DiskListDialog::Build() {
  setWindowTitle(tr("ディスクイメージ一覧"));
  list_ = new QTreeWidget(this);
  list_->setProperty("controlId", kIdcDiskList);
  list_->setRootIsDecorated(false);
  // One disk at a time: each action names the disk it acts on.
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setAllColumnsShowFocus(true);
  list_->setHeaderLabels({"", tr("ﾃﾞｨｽｸ名"), tr("ﾌﾟﾛﾃｸﾄ"), tr("ﾒﾃﾞｨｱ")});
  // Column widths scale with the font (20, 140, 50, 50 pixels at the original size).
  const int unit = fontMetrics().averageCharWidth();
  const int widths[] = {unit * 4, unit * 22, unit * 8, unit * 8};
  for (int c = 0; c < 4; ++c) list_->setColumnWidth(c, widths[c]);
  list_->setMinimumWidth(unit * 44);

  // The disk actions, on the selected disk.
  auto* rename = Button(tr("名前変更..."), this);
  auto* protect = Button(tr("ﾌﾟﾛﾃｸﾄ"), this);
  auto* unprotect = Button(tr("ﾌﾟﾛﾃｸﾄ解除"), this);
  auto* remove = Button(tr("削除"), this);
  auto* extract = Button(tr("抽出..."), this);
  auto* exportRaw = Button(tr("RAW出力..."), this);
  auto* repair = Button(tr("修復..."), this);
  diskButtons_ = {rename, protect, unprotect, remove, extract, exportRaw, repair};
  connect(rename, &QPushButton::clicked, this, &DiskListDialog::RenameSelected);
  connect(protect, &QPushButton::clicked, this, [this] { ProtectSelected(true); });
  connect(unprotect, &QPushButton::clicked, this, [this] { ProtectSelected(false); });
  connect(remove, &QPushButton::clicked, this, &DiskListDialog::DeleteSelected);
  connect(extract, &QPushButton::clicked, this, &DiskListDialog::ExtractSelected);
  connect(exportRaw, &QPushButton::clicked, this, &DiskListDialog::ExportSelected);
  connect(repair, &QPushButton::clicked, this, &DiskListDialog::RepairSelected);
  auto* diskRow = new QHBoxLayout;
  for (QPushButton* b : diskButtons_) diskRow->addWidget(b);
  diskRow->addStretch();

  // The whole file.
  auto* check = Button(tr("検査..."), this);
  auto* split = Button(tr("分割"), this);
  auto* merge = Button(tr("結合..."), this);
  auto* import = Button(tr("取り込み..."), this);
  auto* blank = Button(tr("新規ディスク..."), this);
  check->setToolTip(tr("ファイルの全ディスクを検査し, 直せるところは直したコピーを作ります"));
  split->setToolTip(tr("ディスクを 1 枚ずつ別のファイル (名前-01.D88, ...) にします"));
  merge->setToolTip(tr("このファイルと選んだファイルのディスクを新しいファイルにまとめます"));
  import->setToolTip(tr("ベタイメージ (.2D, .2DD, .2HD) から D88 ファイルを作ります"));
  blank->setToolTip(tr("空のディスクをファイルの最後に加えます"));
  connect(check, &QPushButton::clicked, this, &DiskListDialog::CheckFile);
  connect(split, &QPushButton::clicked, this, &DiskListDialog::SplitFile);
  connect(merge, &QPushButton::clicked, this, &DiskListDialog::MergeFiles);
  connect(import, &QPushButton::clicked, this, &DiskListDialog::ImportRawImage);
  connect(blank, &QPushButton::clicked, this, &DiskListDialog::NewDisk);
  auto* fileRow0 = new QHBoxLayout;
  fileRow0->addWidget(new QLabel(tr("ﾌｧｲﾙ全体:"), this));
  for (QPushButton* b : {check, split, merge, import, blank}) fileRow0->addWidget(b);
  fileRow0->addStretch();

  // The files of the selected disk.
  auto* filesPage = new QWidget(this);
  files_ = new QTreeWidget(filesPage);
  files_->setRootIsDecorated(false);
  files_->setSelectionMode(QAbstractItemView::SingleSelection);
  files_->setAllColumnsShowFocus(true);
  files_->setHeaderLabels({tr("ﾌｧｲﾙ名"), tr("種類"), tr("属性"), tr("ｻｲｽﾞ")});
  files_->setColumnWidth(0, unit * 14);
  files_->setToolTip(tr("ファイルをここにドロップするとディスクに書き込みます"));
  // Host files dropped here go into the disk (see eventFilter).
  files_->viewport()->setAcceptDrops(true);
  files_->viewport()->installEventFilter(this);
  files_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(files_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (QTreeWidgetItem* item = files_->itemAt(at)) files_->setCurrentItem(item);
    QMenu menu(this);
    FillFileMenu(menu);
    menu.exec(files_->viewport()->mapToGlobal(at));
  });
  filesNote_ = new QLabel(filesPage);
  filesNote_->setWordWrap(true);
  auto* save = Button(tr("保存..."), filesPage);
  textButton_ = Button(tr("ﾃｷｽﾄで保存..."), filesPage);
  fileButtons_ = {save, textButton_};
  connect(save, &QPushButton::clicked, this, [this] { SaveSelectedFile(false); });
  connect(textButton_, &QPushButton::clicked, this, [this] { SaveSelectedFile(true); });
  connect(files_, &QTreeWidget::itemSelectionChanged, this, &DiskListDialog::UpdateButtons);
  connect(files_, &QTreeWidget::itemDoubleClicked, this, [this] {
    // The file's first sector: the start cluster's first sector on its track.
    const N88Entry* e = SelectedEntry();
    if (e == nullptr || directory_.layout == nullptr) return;
    const N88Layout& l = *directory_.layout;
    ShowSectors(e->startCluster / l.clustersPerTrack, (e->startCluster % l.clustersPerTrack) * l.sectorsPerCluster);
  });
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(save);
  fileRow->addWidget(textButton_);
  fileRow->addStretch();
  auto* filesLayout = new QVBoxLayout(filesPage);
  filesLayout->addWidget(files_);
  filesLayout->addWidget(filesNote_);
  filesLayout->addLayout(fileRow);

  // The tracks of the selected disk; a double-click shows a track's sectors.
  trackMap_ = new TrackMapWidget(this);
  connect(trackMap_, &TrackMapWidget::trackDoubleClicked, this, [this](int t) { ShowSectors(t, 0); });

  tabs_ = new QTabWidget(this);
  tabs_->addTab(filesPage, tr("ﾌｧｲﾙ"));
  tabs_->addTab(trackMap_, tr("ﾄﾗｯｸ"));

  ok_ = new QPushButton("OK", this);
  ok_->setDefault(true);
  auto* cancel = Button(tr("ｷｬﾝｾﾙ"), this);
  connect(ok_, &QPushButton::clicked, this, &DiskListDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &DiskListDialog::reject);
  if (mode_ != kModeSendDisk) ok_->setEnabled(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addLayout(diskRow);
  layout->addLayout(fileRow0);
  layout->addWidget(tabs_);
  layout->addLayout(buttons);

  Fill();
  if (chosen_ > 0 && chosen_ <= list_->topLevelItemCount()) list_->topLevelItem(chosen_ - 1)->setSelected(true);
  connect(list_, &QTreeWidget::itemDoubleClicked, this, &DiskListDialog::HandleDoubleClick);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &DiskListDialog::LoadSelectedDisk);
  LoadSelectedDisk();
  list_->setFocus();
}

void DiskListDialog::Fill() {
  list_->clear();
  const DiskList disks = ListDisks(file_);
  file_.baseOffset = 0;
  int row = 0;
  for (const DiskListEntry& d : disks.disks) {
    // A header cut short by the end of the file has nothing trustworthy to show.
    if (!d.headerComplete) break;
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, QString::asprintf("%3d", row + 1));
    item->setText(1, Text(SjisToUtf8(d.nameBytes)));
    item->setText(2, ProtectText(d.writeProtect));
    item->setText(3, MediaTypeText(d.mediaType));
    ++row;
  }
}

void DiskListDialog::SelectDiskNamed(const QString& name) {
  const int count = list_->topLevelItemCount();
  if (count == 0) return;
  int row = count - 1;
  const QString wanted = name.trimmed();
  for (int i = count - 1; i >= 0; --i) {
    if (!wanted.isEmpty() && list_->topLevelItem(i)->text(1) == wanted) {
      row = i;
      break;
    }
  }
  list_->clearSelection();
  list_->topLevelItem(row)->setSelected(true);
  list_->setCurrentItem(list_->topLevelItem(row));
}

int DiskListDialog::SelectedNumber() const {
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    if (list_->topLevelItem(i)->isSelected()) return i + 1;
  return 0;
}

QPushButton* DiskListDialog::actionButton(const QString& text) const {
  for (QPushButton* b : findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

void DiskListDialog::accept() {
  // OK (or Enter) means something only where OK is enabled.
  if (!ok_->isEnabled()) return;
  chosen_ = SelectedNumber();
  QDialog::accept();
}

void DiskListDialog::HandleDoubleClick() {
  chosen_ = SelectedNumber();
  if (mode_ == kModeSendDisk && chosen_ != 0) QDialog::accept();
}

void DiskListDialog::LoadSelectedDisk() {
  const int n = SelectedNumber();
  if (n == loadedDisk_ && n != 0) return;
  loadedDisk_ = 0;
  disk_ = DiskTracks{};
  directory_ = N88Directory{};
  hasFileSystem_ = false;
  files_->clear();
  filesNote_->clear();
  trackMap_->StartDisk(0, false);
  if (n != 0) {
    const ToolboxError e = ReadHeldDisk(file_, n, disk_);
    if (e.ok()) {
      loadedDisk_ = n;
      trackMap_->StartDisk(disk_.trackCount, false);
      for (const TrackFact& fact : TrackFactsOf(disk_)) trackMap_->MarkTrackFinished(fact);
      ShowFilesOfDisk();
    } else {
      filesNote_->setText(Text(ToolboxErrorText(e)));
    }
  }
  UpdateButtons();
}

void DiskListDialog::ShowFilesOfDisk() {
  std::string why;
  hasFileSystem_ = ReadN88Directory(disk_, directory_, why);
  if (!hasFileSystem_) {
    filesNote_->setText(tr("このディスクには N88-DISK BASIC のファイルシステムがありません."));
    return;
  }
  for (const N88Entry& e : directory_.files) {
    auto* item = new QTreeWidgetItem(files_);
    item->setText(0, Text(N88FileName(e)));
    item->setText(1, KindText(e.kind));
    item->setText(2, FlagsText(e));
    item->setText(3, e.size >= 0 ? QString::number(e.size) : QString("(%1)").arg(e.storedBytes));
    if (e.kind == N88Kind::MachineCode) {
      // The bytes 保存 writes: the address header and the code.
      const N88File file = ExtractN88File(disk_, directory_, e);
      item->setText(3, QString::number(MachineCodeBytes(file).size()));
      if (file.hasAddresses)
        item->setToolTip(3, tr("%1-%2 番地 (先頭 4 バイトはアドレス)")
                                .arg(file.loadAddress, 4, 16, QChar('0'))
                                .arg(file.endAddress, 4, 16, QChar('0'))
                                .toUpper());
    }
    item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    if (!e.damage.empty()) item->setToolTip(0, DamageText(e.damage));
  }
  filesNote_->setText(tr("%1 ファイル, 空き %2 バイト (%3 ｸﾗｽﾀ)")
                          .arg(directory_.files.size())
                          .arg(directory_.freeBytes)
                          .arg(directory_.freeClusters));
}

void DiskListDialog::UpdateButtons() {
  const bool disk = loadedDisk_ != 0 || SelectedNumber() != 0;
  for (QPushButton* b : diskButtons_) b->setEnabled(disk);
  const N88Entry* e = SelectedEntry();
  for (QPushButton* b : fileButtons_) b->setEnabled(e != nullptr);
  // Machine code has no text form.
  textButton_->setEnabled(e != nullptr && e->kind != N88Kind::MachineCode);
}

void DiskListDialog::Refresh(int selectRow) {
  {
    const QSignalBlocker block(list_);
    Fill();
    const int count = list_->topLevelItemCount();
    if (count > 0) list_->topLevelItem(std::clamp(selectRow, 1, count) - 1)->setSelected(true);
  }
  loadedDisk_ = 0;
  LoadSelectedDisk();
}

QString DiskListDialog::SelectedDiskName() const {
  const int n = SelectedNumber();
  return n == 0 ? QString() : list_->topLevelItem(n - 1)->text(1);
}

const N88Entry* DiskListDialog::SelectedEntry() const {
  if (!hasFileSystem_) return nullptr;
  const QList<QTreeWidgetItem*> chosen = files_->selectedItems();
  if (chosen.isEmpty()) return nullptr;
  const int row = files_->indexOfTopLevelItem(chosen.first());
  if (row < 0 || row >= static_cast<int>(directory_.files.size())) return nullptr;
  return &directory_.files[static_cast<size_t>(row)];
}

void DiskListDialog::RenameSelected() {
  const int n = SelectedNumber();
  if (n == 0) return;
  QInputDialog input(this);
  input.setWindowTitle(tr("ディスク名の変更"));
  input.setLabelText(tr("ディスク名:"));
  input.setTextValue(SelectedDiskName());
  if (boxes_.Show(input) != QDialog::Accepted) return;
  const std::string name = input.textValue().toStdString();
  std::string stored;
  if (!EncodeDiskName(name, stored)) {
    ToolboxError e;
    e.fault = ToolboxFault::NameNotEncodable;
    boxes_.Error(this, Text(ToolboxErrorText(e)));
    return;
  }
  if (!boxes_.AskOkCancel(
          this,
          tr("ディスク %1 の名前を「%2」に変更します.\nよろしいですか?").arg(n).arg(Text(SjisToUtf8(stored)))))
    return;
  const ToolboxError e = EditHeldFile(file_, [&](D88Contents& c) { return RenameDisk(c, n, name); });
  if (!e.ok()) boxes_.Error(this, Text(ToolboxErrorText(e)));
  Refresh(n);
}

void DiskListDialog::ProtectSelected(bool protect) {
  const int n = SelectedNumber();
  if (n == 0) return;
  const QString ask = protect ? tr("ディスク %1 にプロテクトを設定します.\nよろしいですか?")
                              : tr("ディスク %1 のプロテクトを解除します.\nよろしいですか?");
  if (!boxes_.AskOkCancel(this, ask.arg(n))) return;
  const ToolboxError e = EditHeldFile(file_, [&](D88Contents& c) { return SetWriteProtect(c, n, protect); });
  if (!e.ok()) boxes_.Error(this, Text(ToolboxErrorText(e)));
  Refresh(n);
}

void DiskListDialog::DeleteSelected() {
  const int n = SelectedNumber();
  if (n == 0) return;
  if (!boxes_.AskOkCancel(
          this, tr("ディスク %1「%2」をファイルから削除します.\nよろしいですか?").arg(n).arg(SelectedDiskName())))
    return;
  const ToolboxError e = EditHeldFile(file_, [&](D88Contents& c) { return DeleteDisk(c, n); });
  if (!e.ok()) boxes_.Error(this, Text(ToolboxErrorText(e)));
  Refresh(n);
}

QString DiskListDialog::AskSaveName(const QString& title, const QString& suggested, const QStringList& filters,
                                    bool& replace) {
  QFileDialog dialog(this, title, suggested);
  dialog.setNameFilters(filters);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // A file that is there is asked about below, in the style of the other prompts.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  FitFileDialogColumns(dialog);
  if (boxes_.Show(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const QString chosen = dialog.selectedFiles().first();
  replace = QFileInfo::exists(chosen);
  if (replace &&
      !boxes_.AskOkCancel(this, tr("%1 は既に存在します.\n上書きしますか?").arg(QFileInfo(chosen).fileName())))
    return {};
  return chosen;
}

void DiskListDialog::ExtractSelected() {
  const int n = SelectedNumber();
  if (n == 0) return;
  const std::string in = HeldFileName(file_);
  bool replace = false;
  const QString out = AskSaveName(tr("ディスクの抽出"), QFileInfo(Text(SplitPartName(in, n))).absoluteFilePath(),
                                  D88FileFilters(), replace);
  if (out.isEmpty()) return;
  const ToolboxError e = ExtractHeldDisk(file_, n, out.toStdString(), replace);
  if (!e.ok()) boxes_.Error(this, Text(ToolboxErrorText(e)));
  else boxes_.Notice(this, tr("%1 に保存しました.").arg(out));
}

void DiskListDialog::ExportSelected() {
  const int n = SelectedNumber();
  if (n == 0) return;
  const QFileInfo in(Text(SplitPartName(HeldFileName(file_), n)));
  const char* suffix = MediaName(disk_.mediaCode);
  bool replace = false;
  const QString out =
      AskSaveName(tr("RAWイメージの出力"), in.absolutePath() + "/" + in.completeBaseName() + "." + suffix,
                  RawImageFilters(), replace);
  if (out.isEmpty()) return;
  ToolboxError e = ExportHeldDisk(file_, n, out.toStdString(), replace);
  // A disk formatted in part (a boot disk with track 0 alone): the rest is written
  // with the byte a format leaves, if the user wants it so.
  if (e.fault == ToolboxFault::Unformatted) {
    if (!boxes_.AskOkCancel(this, Text(ToolboxErrorText(e)) + "\n" +
                                      tr("フォーマットされていないトラックのセクタを 00h で埋めて出力しますか?")))
      return;
    e = ExportHeldDisk(file_, n, out.toStdString(), replace, uint8_t{0x00});
  }
  if (!e.ok()) boxes_.Error(this, Text(ToolboxErrorText(e)));
  else boxes_.Notice(this, tr("%1 に保存しました.").arg(out));
}

void DiskListDialog::SaveSelectedFile(bool asText) {
  const N88Entry* entry = SelectedEntry();
  if (entry == nullptr) return;
  const N88File file = ExtractN88File(disk_, directory_, *entry);
  std::vector<uint8_t> bytes;
  if (!asText) {
    bytes = file.kind == N88Kind::MachineCode ? MachineCodeBytes(file) : file.bytes;
  } else if (file.kind == N88Kind::Basic) {
    const N88ProgramText text = N88BasicToText(file.bytes, entry->encrypted);
    if (text.refused) {
      boxes_.Error(this,
                   tr("%1 は暗号化されたプログラムのため, テキストにできません.").arg(Text(N88FileName(*entry))));
      return;
    }
    bytes.assign(text.text.begin(), text.text.end());
  } else if (file.kind == N88Kind::Ascii) {
    const std::string text = AsciiFileText(file.bytes);
    bytes.assign(text.begin(), text.end());
  } else {
    return;
  }
  const QFileInfo in(Text(HeldFileName(file_)));
  QString name = Text(N88FileName(*entry));
  if (asText) name += ".txt";
  bool replace = false;
  const QString out =
      AskSaveName(asText ? tr("ﾃｷｽﾄで保存") : tr("ﾌｧｲﾙの保存"), in.absolutePath() + "/" + name, {"All Files (*)"}, replace);
  if (out.isEmpty()) return;
  const SafeWriteResult w = WriteFileSafely(
      out.toStdString(), bytes, replace ? SafeFileWriter::Mode::Overwrite : SafeFileWriter::Mode::CreateNew);
  if (!w.ok()) {
    boxes_.Error(this, Text(SafeWriteFaultText(w, out.toStdString())));
    return;
  }
  if (!file.damage.empty())
    boxes_.Error(this, tr("%1 は一部が読めないまま保存しました:\n%2").arg(out, DamageText(file.damage)));
  else
    boxes_.Notice(this, tr("%1 に保存しました.").arg(out));
}

void DiskListDialog::ShowSectors(int track, int sectorIndex) {
  if (loadedDisk_ == 0) return;
  SectorViewDialog view(disk_, track, sectorIndex, this);
  boxes_.Show(view);
}

void DiskListDialog::ShowToolboxError(const ToolboxError& e) { boxes_.Error(this, Text(ToolboxErrorText(e))); }

QStringList DiskListDialog::AskOpenNames(const QString& title, const QStringList& filters, bool several) {
  QFileDialog dialog(this, title, QFileInfo(Text(HeldFileName(file_))).absolutePath());
  dialog.setNameFilters(filters);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  FitFileDialogColumns(dialog);
  if (boxes_.Show(dialog) != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

namespace {

QString FindingLine(const FileFinding& f) {
  const QString text = QString::fromStdString(Render(f.text));
  return f.disk > 0 ? QCoreApplication::translate("rz::DiskListDialog", "ディスク %1: %2").arg(f.disk).arg(text) : text;
}

// A name beside the held file for a file made of it: the held file's extension when
// it is one of the D88 container's (a ".d77" file gives a ".d77" copy), else ".D88".
QString BesideName(const std::string& held, const QString& tail) {
  const QFileInfo info(QString::fromStdString(held));
  const QString extension = HasD88Extension(held) ? "." + info.suffix() : QString(kD88Extension);
  return info.absolutePath() + "/" + info.completeBaseName() + tail + extension;
}

QString FindingLines(const std::vector<FileFinding>& findings) {
  QStringList lines;
  for (const FileFinding& f : findings) lines << FindingLine(f);
  return lines.join('\n');
}

}  // namespace

void DiskListDialog::CheckFile() {
  const std::string in = HeldFileName(file_);
  const QString name = QFileInfo(Text(in)).fileName();
  const FileCheckReport report = CheckD88File(file_);
  file_.baseOffset = 0;
  if (report.Clean()) {
    boxes_.Notice(this, tr("%1: ディスク %2 枚, おかしなところはありません.").arg(name).arg(report.disks));
    return;
  }
  if (!boxes_.AskOkCancel(this, tr("%1 におかしなところがあります:\n%2\n\n直したコピーを作りますか?")
                                    .arg(name, FindingLines(report.findings))))
    return;
  std::vector<uint8_t> bytes;
  const bool read = ReadWholeFile(file_, bytes);
  file_.baseOffset = 0;
  if (!read) {
    boxes_.Error(this, tr("%1 を読み込めません.").arg(Text(in)));
    return;
  }
  const MendResult mend = MendD88Bytes(bytes);
  if (!mend.ok) {
    boxes_.Error(this, tr("%1 は直せません: %2").arg(name, Text(Render(mend.why))));
    return;
  }
  bool replace = false;
  const QString out = AskSaveName(tr("直したコピーの保存"), BesideName(in, "-fixed"), D88FileFilters(), replace);
  if (out.isEmpty()) return;
  const MendedFileWrite w = WriteMendedFile(in, out.toStdString(), replace, mend);
  switch (w.outcome) {
    case MendedFileWrite::Outcome::SameFile:
      boxes_.Error(this, tr("%1 は読み込むファイルそのものです.").arg(out));
      return;
    case MendedFileWrite::Outcome::WriteFailed:
      boxes_.Error(this, Text(SafeWriteFaultText(w.write, out.toStdString())));
      return;
    case MendedFileWrite::Outcome::StillFaulty:
      boxes_.Error(this, tr("直せないところが残るため %1 は作りませんでした:\n%2").arg(out, FindingLines(w.again.findings)));
      return;
    case MendedFileWrite::Outcome::Written:
      break;
  }
  boxes_.Notice(this, tr("%1 を直して %2 に書きました:\n%3").arg(name, out, FindingLines(mend.changes)));
}

void DiskListDialog::SplitFile() {
  const std::string in = HeldFileName(file_);
  const int count = list_->topLevelItemCount();
  if (count == 0) {
    boxes_.Notice(this, tr("%1 にディスクはありません.").arg(Text(in)));
    return;
  }
  const QString first = QFileInfo(Text(SplitPartName(in, 1))).fileName();
  const QString last = QFileInfo(Text(SplitPartName(in, count))).fileName();
  const QString names = count == 1 ? first : first + " ... " + last;
  if (!boxes_.AskOkCancel(this, tr("%1 枚のディスクを 1 枚ずつ別のファイル (%2) にします.\nよろしいですか?").arg(count).arg(names)))
    return;
  SplitOutcome outcome;
  const ToolboxError e = SplitD88File(in, {}, &outcome);
  const std::vector<std::string>& written = outcome.written;
  if (!e.ok()) {
    ShowToolboxError(e);
    return;
  }
  QStringList lines;
  for (const std::string& w : written) lines << QFileInfo(Text(w)).fileName();
  boxes_.Notice(this, tr("%1 枚のディスクを別々のファイルにしました:\n%2").arg(written.size()).arg(lines.join('\n')));
}

void DiskListDialog::MergeFiles() {
  const std::string in = HeldFileName(file_);
  const QStringList others = AskOpenNames(tr("結合するファイル"), D88FileFilters(), true);
  if (others.isEmpty()) return;
  bool replace = false;
  const QString out = AskSaveName(tr("結合したファイルの保存"), BesideName(in, "-merged"), D88FileFilters(), replace);
  if (out.isEmpty()) return;
  std::vector<std::string> inputs = {in};
  for (const QString& o : others) inputs.push_back(o.toStdString());
  OutputOptions options;
  options.force = replace;
  const ToolboxError e = MergeD88Files(inputs, out.toStdString(), options);
  if (!e.ok()) {
    ShowToolboxError(e);
    return;
  }
  boxes_.Notice(this, tr("%1 個のファイルのディスクを %2 にまとめました.").arg(inputs.size()).arg(out));
}

void DiskListDialog::ImportRawImage() {
  const QStringList chosen =
      AskOpenNames(tr("取り込むベタイメージ"), RawImageFilters(), false);
  if (chosen.isEmpty()) return;
  const QString raw = chosen.first();
  QInputDialog media(this);
  media.setWindowTitle(tr("ベタイメージの取り込み"));
  media.setLabelText(tr("メディア:"));
  QStringList kinds;
  for (const MediaKind& kind : kMediaKinds) kinds << kind.name;
  media.setComboBoxItems(kinds);
  // The media the name says, when it says one.
  const int named = MediaCodeOfName(QFileInfo(raw).suffix().toStdString());
  media.setTextValue(MediaName(named >= 0 ? named : kMedia2D));
  if (boxes_.Show(media) != QDialog::Accepted) return;
  const int code = std::max(kMedia2D, MediaCodeOfName(media.textValue().toStdString()));
  QInputDialog label(this);
  label.setWindowTitle(tr("ベタイメージの取り込み"));
  label.setLabelText(tr("ディスク名:"));
  label.setTextValue(QFileInfo(raw).completeBaseName().left(16));
  if (boxes_.Show(label) != QDialog::Accepted) return;
  bool replace = false;
  const QFileInfo info(raw);
  const QString out =
      AskSaveName(tr("取り込んだディスクの保存"), info.absolutePath() + "/" + info.completeBaseName() + ".D88", D88FileFilters(), replace);
  if (out.isEmpty()) return;
  OutputOptions options;
  options.force = replace;
  const ToolboxError e = ImportRawFile(raw.toStdString(), code, label.textValue().toStdString(), out.toStdString(), options);
  if (!e.ok()) {
    ShowToolboxError(e);
    return;
  }
  boxes_.Notice(this, tr("ベタイメージ %1 を %2 のディスクにしました.").arg(raw, out));
}

void DiskListDialog::RepairSelected() {
  const int n = SelectedNumber();
  // A disk whose tracks could not be read is refused by the job with its reason;
  // here it offers no tracks.
  if (n == 0) return;
  QInputDialog input(this);
  input.setWindowTitle(tr("ディスクの修復"));
  input.setLabelText(tr("ドライブのフロッピーから読み直すトラック (例: 0-3,37):"));
  input.setTextValue(
      QString::fromStdString(TrackSet(loadedDisk_ == n ? TracksWithErrorSectors(disk_) : std::vector<int>{}).ListText()));
  for (;;) {
    if (boxes_.Show(input) != QDialog::Accepted) return;
    const std::string text = input.textValue().trimmed().toStdString();
    TrackSet tracks;
    std::string bad;
    // Nothing named: the tracks with error sectors, as the job finds them.
    const int limit = TracksOfStoredDisk(file_, n);
    if (text.empty() || TrackSet::Parse(text, limit, tracks, bad)) {
      repairDisk_ = n;
      repairTracks_ = tracks.tracks();
      done(kRepairRequested);
      return;
    }
    boxes_.Error(this, tr("トラックの指定が正しくありません: %1 (0-%2 の番号と範囲を , で区切ります)")
                           .arg(Text(bad))
                           .arg(limit - 1));
  }
}

}  // namespace rz
