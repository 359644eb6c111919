// SPDX-License-Identifier: MIT
#include "ui/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>

#include "rz_version.h"
#include "ui/file_dialog_look.h"
#include "ui/ids.h"

namespace rz {

MainWindow::MainWindow(AppPaths paths, QWidget* parent) : QMainWindow(parent) {
  form_ = new MainForm(std::move(paths), this);
  setCentralWidget(form_);
  setAcceptDrops(true);
  setWindowIcon(QIcon(":/rudazezu2.png"));

  QMenu* file = menuBar()->addMenu(tr("ﾌｧｲﾙ(&F)"));
  connect(AddCommand(file, kCmdSettings, tr("設定(&S)...")), &QAction::triggered, form_,
          &MainForm::OpenSettingsDialog);
  file->addSeparator();
  connect(AddCommand(file, kCmdExit, tr("ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)")), &QAction::triggered, this,
          &QWidget::close);

  QMenu* modes = menuBar()->addMenu(tr("動作モード(&M)"));
  const char* const modeItems[kModeCount] = {QT_TRANSLATE_NOOP("rz::MainWindow", "88用システム送信(&B)"),
                                             QT_TRANSLATE_NOOP("rz::MainWindow", "ROMファイル受信(&S)"),
                                             QT_TRANSLATE_NOOP("rz::MainWindow", "ディスクイメージ受信(&R)"),
                                             QT_TRANSLATE_NOOP("rz::MainWindow", "ディスクイメージ送信(&W)"),
                                             QT_TRANSLATE_NOOP("rz::MainWindow", "80用初期ローダ送信(&E)")};
  auto* group = new QActionGroup(this);
  for (int m = 0; m < kModeCount; ++m) {
    QAction* a = AddCommand(modes, kModeCommands[m], tr(modeItems[m]));
    a->setCheckable(true);
    group->addAction(a);
    connect(a, &QAction::triggered, form_, [this, m] { form_->SelectMode(m); });
  }

  QMenu* help = menuBar()->addMenu(tr("ﾍﾙﾌﾟ(&H)"));
  QAction* helpIndex = AddCommand(help, kCmdHelpIndex, tr("使い方(&H)..."));
  helpIndex->setShortcut(QKeySequence::HelpContents);
  connect(helpIndex, &QAction::triggered, this, &MainWindow::ShowHelp);
  connect(AddCommand(help, kCmdAbout, tr("RUDAZEZU2 のﾊﾞｰｼﾞｮﾝ情報(&A)...")), &QAction::triggered,
          this, &MainWindow::ShowAbout);

  // The document commands: the document holds nothing, so a new or opened document
  // only sets the form up again (an open that ends without a file changes nothing),
  // and saving has nothing to write.
  const struct { int id; QKeySequence key; } documentCommands[] = {
      {kCmdNewDocument, QKeySequence(Qt::CTRL | Qt::Key_N)},
      {kCmdOpenDocument, QKeySequence(Qt::CTRL | Qt::Key_O)},
      {kCmdSaveDocument, QKeySequence(Qt::CTRL | Qt::Key_S)}};
  for (const auto& c : documentCommands) {
    auto* a = new QAction(this);
    a->setShortcut(c.key);
    a->setData(c.id);
    addAction(a);
    commands_[c.id] = a;
  }
  connect(commands_[kCmdNewDocument], &QAction::triggered, this, &MainWindow::StartOver);
  connect(commands_[kCmdOpenDocument], &QAction::triggered, this, &MainWindow::OpenDocument);

  connect(form_, &MainForm::modeSelected, this, [this](int m) {
    for (int i = 0; i < kModeCount; ++i) commands_[kModeCommands[i]]->setChecked(i == m);
  });
  connect(form_, &MainForm::titleChanged, this, &QWidget::setWindowTitle);
  connect(form_, &MainForm::placementRequested, this, &MainWindow::ApplyPlacement);

  setWindowTitle(kAppTitle);
  // The frame fits the form, then the form sets itself up for the saved mode and
  // restores the saved placement.
  adjustSize();
  form_->InitialUpdate();
}

QAction* MainWindow::AddCommand(QMenu* menu, int id, const QString& text) {
  QAction* a = menu->addAction(text);
  a->setData(id);
  commands_[id] = a;
  return a;
}

void MainWindow::ShowAbout() {
  QMessageBox box(this);
  box.setWindowTitle(tr("RUDAZEZU2のﾊﾞｰｼﾞｮﾝ情報"));
  box.setIconPixmap(windowIcon().pixmap(32, 32));
  box.setText("RUDAZEZU2 Version " RZ_VERSION);
  box.setStandardButtons(QMessageBox::Ok);
  form_->boxes().Show(box);
}

namespace {

// The user's part of the README, short: what a first reading needs.
const char* const kHelpText = QT_TRANSLATE_NOOP(
    "rz::MainWindow",
    "<h3>使い方</h3>"
    "<p>PC-8801 で転送用のプログラムを動かし, RS-232C ケーブルでつないでから:</p>"
    "<ol>"
    "<li><b>ﾌｧｲﾙ → 設定</b> で通信ポート (と使うデバイス), 通信速度, 高速転送を選びます. "
    "<b>接続テスト</b> でつながっているかを確かめられます.</li>"
    "<li><b>動作モード</b> を選びます: 88用システム送信 (最初に一度), ディスクイメージ受信 (フロッピーを D88 ファイルへ), "
    "ディスクイメージ送信 (D88 ファイルのディスクをフロッピーへ), ROMファイル受信, 80用初期ローダ送信.</li>"
    "<li>出力フォルダ, ファイル名 (.D88 は自動で付きます), ディスク名 (受信) またはディスク番号 (送信), "
    "ドライブとメディアを入れて <b>実行</b> を押します. <b>中断</b> で止められます.</li>"
    "</ol>"
    "<p>ディスク名の横の <b>...</b> はファイルのディスク一覧です: 名前変更, プロテクト, 削除, 抽出, RAW出力, 修復, "
    "検査と修正, 分割, 結合, RAWイメージの取り込み, 新規ディスクの追加ができます. N88-DISK BASIC のディスクでは "
    "ファイルの保存, 書き込み (ﾌｧｲﾙ タブへファイルをドロップ), 削除と名前変更 (右クリック) ができます.</p>"
    "<p>ログの行は選んでコピーできます (Ctrl+C, 右クリックで すべてコピー).</p>"
    "<p>詳しくは README (インストールしたものでは /usr/share/doc/rudazezu2/README.md) の "
    "「The window」の節と, コマンドライン rudazezu2-cli の説明を見てください.</p>");

}  // namespace

void MainWindow::ShowHelp() {
  QDialog dialog(this);
  dialog.setWindowTitle(tr("使い方"));
  auto* text = new QTextBrowser(&dialog);
  text->setObjectName("helpText");
  text->setHtml(tr(kHelpText));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(text);
  layout->addWidget(buttons);
  const int em = fontMetrics().horizontalAdvance(QLatin1Char('M'));
  dialog.resize(em * 40, em * 30);
  form_->boxes().Show(dialog);
}

void MainWindow::StartOver() { form_->InitialUpdate(); }

void MainWindow::OpenDocument() {
  QFileDialog dialog(this, tr("開く"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({tr("RUDAZEZU2 ドキュメント (*.rz2)"), tr("すべてのファイル (*)")});
  FitFileDialogColumns(dialog);
  // Nothing is read from the file; choosing one sets the form up again.
  if (form_->boxes().Show(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    StartOver();
}

void MainWindow::ApplyPlacement(int left, int top, int width, int height) {
  move(left, top);
  resize(width, height);
}

void MainWindow::SaveSettingsNow() {
  AppSettings s = form_->CollectSettings();
  // A minimised window, or one parked far off the screen, keeps the saved placement.
  const bool saveWindow = !isMinimized() && x() >= -31999 && y() >= -31999;
  if (saveWindow) {
    s.left = x();
    s.top = y();
    s.width = width();
    s.height = height();
  }
  SaveSettings(form_->paths().iniPath, s, saveWindow);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (form_->JobRunning()) {
    event->ignore();
    if (closing_) return;  // already waiting for the job to stop
    if (!form_->boxes().AskYesNo(this, tr("転送中です。中断して終了しますか?"))) return;
    closing_ = true;
    // The job stops at its next character, closes its port and file (a reception
    // stays unfinished), and the window closes when its end arrives.
    form_->StopJob([this] { close(); });
    return;
  }
  SaveSettingsNow();
  event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  // A dropped file opens the empty document: nothing is read from it.
  event->acceptProposedAction();
  StartOver();
}

}  // namespace rz
