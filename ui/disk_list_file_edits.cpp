// SPDX-License-Identifier: MIT
// The disk list's changes to the files of a disk and the new blank disk: each goes
// through the held file's safe edit, and each refusal is said in a box.
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>

#include "image/d88_toolbox.h"
#include "image/d88_toolbox_files.h"
#include "image/file_io.h"
#include "image/media_codes.h"
#include "image/n88_fs_write.h"
#include "image/n88_put_plan.h"
#include "image/same_file.h"
#include "jobs/file_texts.h"
#include "ui/disk_actions.h"
#include "ui/disk_list_dialog.h"
#include "ui/new_disk_dialog.h"

namespace rz {

namespace {

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

QString FaultText(N88WriteFault fault) {
  switch (fault) {
    case N88WriteFault::None: break;
    case N88WriteFault::DiskDamaged: return QCoreApplication::translate("rz::DiskListDialog", "ディスクのレコードが読めません");
    case N88WriteFault::NoFileSystem: return QCoreApplication::translate("rz::DiskListDialog", "ディスクに N88-DISK BASIC のファイルシステムがありません");
    case N88WriteFault::FileSystemDamaged: return QCoreApplication::translate("rz::DiskListDialog", "ファイルシステムが壊れています");
    case N88WriteFault::DiskProtected: return QCoreApplication::translate("rz::DiskListDialog", "ディスクにプロテクトが設定されています");
    case N88WriteFault::BadName: return QCoreApplication::translate("rz::DiskListDialog", "ファイル名にできない名前です");
    case N88WriteFault::NameTaken: return QCoreApplication::translate("rz::DiskListDialog", "同じ名前のファイルがあります");
    case N88WriteFault::NotFound: return QCoreApplication::translate("rz::DiskListDialog", "その名前のファイルはありません");
    case N88WriteFault::FileProtected: return QCoreApplication::translate("rz::DiskListDialog", "ファイルが書き込み禁止になっています");
    case N88WriteFault::DiskFull: return QCoreApplication::translate("rz::DiskListDialog", "ディスクの空きが足りません");
    case N88WriteFault::DirectoryFull: return QCoreApplication::translate("rz::DiskListDialog", "ディレクトリに空きがありません");
    case N88WriteFault::BadContent: return QCoreApplication::translate("rz::DiskListDialog", "ファイルの中身をその種類では書き込めません");
  }
  return {};
}

// A name the file system cannot hold, with the reason N88NameFromUtf8 gave.
QString BadNameText(const QString& name, const std::string& why) {
  return QCoreApplication::translate("rz::DiskListDialog",
                                     "%1 はディスクのファイル名にできません (名前は 6 文字, 拡張子は 3 文字まで).\n(%2)")
      .arg(name, Text(why));
}

// The local files a drag carries; empty when it carries anything else.
QStringList LocalFiles(const QMimeData* data) {
  QStringList paths;
  if (data == nullptr || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    paths << url.toLocalFile();
  }
  return paths;
}

}  // namespace

bool DiskListDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched != files_->viewport()) return QDialog::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      // Only files, and only onto a disk whose file system was read.
      if (hasFileSystem_ && !LocalFiles(drag->mimeData()).isEmpty()) {
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QStringList paths = LocalFiles(drop->mimeData());
      if (!hasFileSystem_ || paths.isEmpty()) {
        drop->ignore();
        return true;
      }
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      // The boxes it may ask come after the drag has ended, so that the program the
      // files came from is not held waiting.
      QMetaObject::invokeMethod(this, [this, paths] { PutHostFiles(paths); }, Qt::QueuedConnection);
      return true;
    }
    default:
      return QDialog::eventFilter(watched, event);
  }
}

void DiskListDialog::ShowFileEditError(const QString& head, const ToolboxError& e, const N88WriteResult& result) {
  if (e.fault != ToolboxFault::FileSystemRefused) {
    ShowToolboxError(e);
    return;
  }
  QString text = tr("%1: %2.\nディスクは変えていません.").arg(head, FaultText(result.fault));
  // The writer's own words follow, for the particulars; a protected disk has none
  // to add (and the way out is the ﾌﾟﾛﾃｸﾄ解除 button above).
  if (result.fault != N88WriteFault::DiskProtected) text += "\n(" + Text(result.detail) + ")";
  boxes_.Error(this, text);
}

void DiskListDialog::PutHostFiles(const QStringList& paths) {
  const int n = loadedDisk_;
  if (n == 0 || !hasFileSystem_) {
    boxes_.Error(this, tr("このディスクには N88-DISK BASIC のファイルシステムがありません."));
    return;
  }
  // Each file on its own: a refusal of one leaves the others to be put.
  for (const QString& path : paths) PutHostFile(n, path);
  Refresh(n);
}

bool DiskListDialog::AskPutKind(const QString& shown, N88PutAsk& ask, std::optional<uint16_t>& load) {
  QInputDialog kind(this);
  kind.setWindowTitle(tr("ファイルの種類"));
  kind.setLabelText(tr("%1 の種類が分かりません. 書き込む種類:").arg(shown));
  const QStringList kinds = {"ASCII", "BASIC", tr("機械語")};
  kind.setComboBoxItems(kinds);
  kind.setComboBoxEditable(false);
  if (boxes_.Show(kind) != QDialog::Accepted) return false;
  const int chosen = static_cast<int>(kinds.indexOf(kind.textValue()));
  ask = chosen == 1 ? N88PutAsk::Basic : chosen == 2 ? N88PutAsk::MachineCode : N88PutAsk::Ascii;
  load.reset();
  if (ask != N88PutAsk::MachineCode) return true;
  QInputDialog address(this);
  address.setWindowTitle(tr("機械語のロードアドレス"));
  address.setLabelText(tr("%1 を読み込む番地 (&HC000, 0xC000 または 10 進):").arg(shown));
  address.setTextValue("&H");
  for (;;) {
    if (boxes_.Show(address) != QDialog::Accepted) return false;
    uint16_t at = 0;
    if (ParseN88Address(address.textValue().trimmed().toStdString(), at)) {
      load = at;
      return true;
    }
    boxes_.Error(this, tr("番地は 0 から &HFFFF までです: %1").arg(address.textValue()));
  }
}

bool DiskListDialog::PutHostFile(int disk, const QString& path) {
  const QString shown = QFileInfo(path).fileName();
  const std::string host = path.toStdString();
  if (SameFile(host, HeldFileName(file_))) {
    boxes_.Error(this, tr("%1 はこのディスクイメージのファイルそのものです.").arg(shown));
    return false;
  }
  N88PutRequest request;
  std::string why;
  if (!N88NameFromUtf8(shown.toStdString(), request.name, why)) {
    boxes_.Error(this, BadNameText(shown, why));
    return false;
  }
  // Never more than a disk holds is read: a large file dropped by mistake would only
  // fill the memory.
  InputBytes in = ReadInputFile(host, kLargestN88PutSource);
  if (in.tooLarge) {
    boxes_.Error(this, tr("%1 は %2 バイトあり, ディスクに入りきりません.\nディスクは変えていません.")
                           .arg(shown)
                           .arg(static_cast<qlonglong>(in.size)));
    return false;
  }
  if (!in.error.ok()) {
    ShowToolboxError(in.error);
    return false;
  }
  std::vector<uint8_t> bytes = std::move(in.bytes);
  // Guessed as the command line's put guesses; asked when the bytes do not tell.
  N88PutPlan plan = PlanN88Put(bytes, shown.toStdString(), N88PutAsk::Guess, std::nullopt);
  if (plan.outcome == N88PutPlan::Outcome::Undecided) {
    N88PutAsk ask = N88PutAsk::Ascii;
    std::optional<uint16_t> load;
    if (!AskPutKind(shown, ask, load)) return false;
    plan = PlanN88Put(bytes, shown.toStdString(), ask, load);
  }
  if (!plan.ok()) {
    boxes_.Error(this, tr("%1 はその種類では書き込めません.\nディスクは変えていません.\n(%2)").arg(shown, Text(plan.why)));
    return false;
  }
  request.kind = plan.kind;
  request.stored = std::move(plan.stored);
  const auto put = [&](std::vector<uint8_t>& d) { return PutN88File(d, request); };
  N88WriteResult result;
  ToolboxError e = EditHeldN88Disk(file_, disk, put, result);
  if (e.fault == ToolboxFault::FileSystemRefused && result.fault == N88WriteFault::NameTaken) {
    if (!boxes_.AskOkCancel(this, tr("%1 は既にディスク %2 にあります.\n置き換えますか?").arg(shown).arg(disk)))
      return false;
    request.replace = true;
    e = EditHeldN88Disk(file_, disk, put, result);
  }
  if (!e.ok()) {
    ShowFileEditError(tr("%1 をディスク %2 に書き込めません").arg(shown).arg(disk), e, result);
    return false;
  }
  return true;
}

void DiskListDialog::KillSelectedFile() {
  const N88Entry* entry = SelectedEntry();
  const int n = loadedDisk_;
  if (entry == nullptr || n == 0) return;
  const QString shown = Text(N88FileName(*entry));
  const N88Name name{entry->name, entry->extension};
  if (!boxes_.AskOkCancel(this, tr("%1 をディスク %2 から削除します.\nよろしいですか?").arg(shown).arg(n))) return;
  N88WriteResult result;
  const ToolboxError e =
      EditHeldN88Disk(file_, n, [&](std::vector<uint8_t>& d) { return KillN88File(d, name); }, result);
  if (!e.ok()) ShowFileEditError(tr("%1 を削除できません").arg(shown), e, result);
  Refresh(n);
}

void DiskListDialog::RenameSelectedFile() {
  const N88Entry* entry = SelectedEntry();
  const int n = loadedDisk_;
  if (entry == nullptr || n == 0) return;
  const QString shown = Text(N88FileName(*entry));
  const N88Name from{entry->name, entry->extension};
  QInputDialog input(this);
  input.setWindowTitle(tr("ファイル名の変更"));
  input.setLabelText(tr("%1 の新しい名前 (名前 6 文字, 拡張子 3 文字まで):").arg(shown));
  input.setTextValue(shown);
  if (boxes_.Show(input) != QDialog::Accepted) return;
  const QString typed = input.textValue().trimmed();
  N88Name to;
  std::string why;
  if (!N88NameFromUtf8(typed.toStdString(), to, why)) {
    boxes_.Error(this, BadNameText(typed, why));
    return;
  }
  N88WriteResult result;
  const ToolboxError e =
      EditHeldN88Disk(file_, n, [&](std::vector<uint8_t>& d) { return RenameN88File(d, from, to); }, result);
  if (!e.ok()) ShowFileEditError(tr("%1 の名前を変更できません").arg(shown), e, result);
  Refresh(n);
}

void DiskListDialog::FillFileMenu(QMenu& menu) {
  const bool file = SelectedEntry() != nullptr;
  QAction* kill = menu.addAction(tr("削除"), this, &DiskListDialog::KillSelectedFile);
  QAction* rename = menu.addAction(tr("名前変更..."), this, &DiskListDialog::RenameSelectedFile);
  kill->setEnabled(file);
  rename->setEnabled(file);
}

void DiskListDialog::NewDisk() {
  NewDiskDialog ask(this);
  if (boxes_.Show(ask) != QDialog::Accepted) return;
  const std::string name = ask.diskName().toStdString();
  // A name Shift-JIS cannot hold is refused by the blank disk's making, before the
  // file is touched.
  int number = 0;
  const ToolboxError e = AppendHeldBlankDisk(file_, ask.mediaCode(), name, ask.fileSystem(), number);
  if (!e.ok()) {
    ShowToolboxError(e);
    Refresh(SelectedNumber());
    return;
  }
  Refresh(number);
}

}  // namespace rz
