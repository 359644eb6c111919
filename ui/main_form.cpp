// SPDX-License-Identifier: MIT
#include "ui/main_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QKeyEvent>
#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "image/d88_file_name.h"
#include "image/sjis.h"
#include "jobs/disk_batch.h"
#include "jobs/disk_resume.h"
#include "jobs/job_summary.h"
#include "jobs/uploads.h"
#include "ui/disk_list_dialog.h"
#include "ui/field_stepping.h"
#include "ui/file_dialog_look.h"
#include "ui/file_filters.h"
#include "ui/ids.h"
#include "ui/setup_dialog.h"
#include "ui/track_map_widget.h"
#include "ui/up_down_buttons.h"
#include "ui/window_log_receiver.h"
#include "ui/window_track_observer.h"

namespace rz {

namespace {

const char* const kNotAWholeNumber = QT_TRANSLATE_NOOP("rz::MainForm", "整数を入力してください。");

bool IsAsciiLetter(QChar c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A field shows a text written by the program whole, even one longer than typing
// allows; the typing limit (the property "typingLimit") is back once the user's
// editing has made the text short enough.
void ShowWhole(QLineEdit* edit, const QString& text) {
  const int limit = edit->property("typingLimit").toInt();
  edit->setMaxLength(std::max<int>(limit, static_cast<int>(text.size())));
  edit->setText(text);
}

void SetTypingLimit(QLineEdit* edit, int limit) {
  edit->setProperty("typingLimit", limit);
  edit->setMaxLength(std::max<int>(limit, static_cast<int>(edit->text().size())));
}

// Typing in the drive box takes digits only; what the program shows there (a value
// of the settings file such as -1) stays editable.
class DigitKeysOnly : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const QString text = key->text();
      const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                         !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
      auto digit = [](QChar c) { return c >= '0' && c <= '9'; };
      if (typed && !std::all_of(text.begin(), text.end(), digit)) return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

MainForm::MainForm(AppPaths paths, QWidget* parent)
    : QWidget(parent),
      paths_(std::move(paths)),
      settings_(LoadSettings(paths_.iniPath, paths_.exeFolder)),
      imageFile_(settings_.imageFile),
      log_(nullptr) {
  BuildControls();
  log_ = LogList(logList_);
  receiver_ = std::make_unique<WindowLogReceiver>(this);
  trackObserver_ = std::make_unique<WindowTrackObserver>(trackMap_);
}

MainForm::~MainForm() {
  if (worker_.joinable()) {
    // The window goes away under a running job: nothing may reach it any more, and
    // the job is asked to stop so that it closes its port and file itself.
    receiver_->Detach();
    trackObserver_->Detach();
    RequestStop();
    while (!workerDone_.load()) {
      receiver_->RunQueued();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    worker_.join();
    ClearStop();
  }
  if (LogTarget() == receiver_.get()) SetLogTarget(nullptr);
  if (GetTrackObserver() == trackObserver_.get()) SetTrackObserver(nullptr);
}

void MainForm::BuildControls() {
  modeLabel_ = new QLabel(this);
  outputFolder_ = new QLineEdit(this);
  imageFileEdit_ = new QLineEdit(this);
  fileButton_ = new QPushButton("...", this);
  diskFieldEdit_ = new QLineEdit(this);
  diskSpin_ = new UpDownButtons(this);
  diskListButton_ = new QPushButton("...", this);
  protect_ = new QCheckBox(tr("プロテクト"), this);
  protect_->setLayoutDirection(Qt::RightToLeft);  // text left of the box
  drive_ = new QLineEdit(this);
  driveSpin_ = new UpDownButtons(this);
  media_ = new QComboBox(this);
  media_->addItems({tr("自動"), "2D", "2DD", "2HD"});
  execute_ = new QPushButton(tr("実行"), this);
  execute_->setDefault(true);
  stop_ = new QPushButton(tr("中断"), this);
  stop_->setEnabled(false);
  stop_->setAutoDefault(false);
  verify_ = new QCheckBox(tr("書き込み後に照合"), this);
  verify_->setVisible(false);
  batch_ = new QCheckBox(tr("連続読み込み"), this);
  batch_->setToolTip(tr("読み終えるたびに次のディスクを求めます. ディスク名の {n} は 01, 02, ... になります"));
  batch_->setVisible(false);
  batch_->setProperty("controlId", kIdcBatch);
  // Unticked, a reception overwrites an unfinished last disk; ticked, it continues it.
  resume_ = new QCheckBox(tr("続きから読み込む"), this);
  resume_->setObjectName("resume");
  resume_->setVisible(settings_.mode == kModeReceiveDisk);
  // A batch adds new disks; continuing an unfinished one is a single reading: one
  // choice at a time.
  connect(batch_, &QCheckBox::toggled, this, [this](bool on) {
    if (on) resume_->setChecked(false);
  });
  connect(resume_, &QCheckBox::toggled, this, [this](bool on) {
    if (on) batch_->setChecked(false);
  });
  trackMap_ = new TrackMapWidget(this);
  logList_ = new QListWidget(this);
  logList_->setUniformItemSizes(true);

  const std::pair<QWidget*, int> ids[] = {
      {outputFolder_, kIdcOutputFolder}, {imageFileEdit_, kIdcImageFile},
      {diskFieldEdit_, kIdcDiskField},   {protect_, kIdcProtect},
      {drive_, kIdcDrive},               {fileButton_, kIdcFileButton},
      {diskSpin_, kIdcDiskFieldSpin},    {diskListButton_, kIdcDiskListButton},
      {driveSpin_, kIdcDriveSpin},       {execute_, kIdcExecute},
      {logList_, kIdcLogList},           {modeLabel_, kIdcModeLabel},
      {media_, kIdcMedia},               {stop_, kIdcStop},
      {verify_, kIdcVerify},             {trackMap_, kIdcTrackMap}};
  for (const auto& [w, id] : ids) w->setProperty("controlId", id);

  outputFolder_->setMaxLength(kPathFieldLimit);
  imageFileEdit_->setMaxLength(kPathFieldLimit);
  SetTypingLimit(diskFieldEdit_, kDiskNameLimit);
  SetTypingLimit(drive_, 1);
  drive_->installEventFilter(new DigitKeysOnly(drive_));
  drive_->setAttribute(Qt::WA_InputMethodEnabled, false);
  for (QLineEdit* e : {diskFieldEdit_, drive_})
    connect(e, &QLineEdit::textEdited, e,
            [e] { SetTypingLimit(e, e->property("typingLimit").toInt()); });
  const int em = fontMetrics().horizontalAdvance(QLatin1Char('M'));
  drive_->setFixedWidth(em * 2 + 8);
  for (QPushButton* b : {fileButton_, diskListButton_}) b->setFixedWidth(em * 2 + 4);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setVerticalSpacing(3);
  grid->addWidget(new QLabel(tr("動作モード"), this), 0, 0);
  grid->addWidget(modeLabel_, 0, 1, 1, 3);
  grid->addWidget(new QLabel(tr("出力フォルダ"), this), 1, 0);
  grid->addWidget(outputFolder_, 1, 1, 1, 2);
  grid->addWidget(new QLabel(tr("ファイル名"), this), 2, 0);
  grid->addWidget(imageFileEdit_, 2, 1, 1, 2);
  grid->addWidget(fileButton_, 2, 3);
  diskLabel_ = new QLabel(tr("ディスク名"), this);
  grid->addWidget(diskLabel_, 3, 0);
  auto* diskRow = new QHBoxLayout;
  diskRow->setSpacing(0);
  diskRow->addWidget(diskFieldEdit_);
  diskRow->addWidget(diskSpin_);
  grid->addLayout(diskRow, 3, 1, 1, 2);
  grid->addWidget(diskListButton_, 3, 3);
  auto* row = new QHBoxLayout;
  row->addWidget(protect_);
  row->addSpacing(em / 2);
  row->addWidget(new QLabel(tr("ドライブ"), this));
  auto* driveBox = new QHBoxLayout;
  driveBox->setSpacing(0);
  driveBox->addWidget(drive_);
  driveBox->addWidget(driveSpin_);
  row->addLayout(driveBox);
  row->addSpacing(em / 2);
  row->addWidget(new QLabel(tr("メディア"), this));
  row->addWidget(media_);
  row->addStretch();
  row->addWidget(verify_);
  row->addWidget(execute_);
  row->addWidget(stop_);
  // The reading choices of mode 2 get a line of their own, so that the form keeps its
  // width; hidden in the other modes, the line takes no room.
  auto* readingChoices = new QHBoxLayout;
  readingChoices->addWidget(batch_);
  readingChoices->addWidget(resume_);
  readingChoices->addStretch();
  auto* rows = new QVBoxLayout;
  rows->setSpacing(0);
  rows->addLayout(row);
  rows->addLayout(readingChoices);
  grid->addLayout(rows, 4, 0, 1, 4);
  grid->addWidget(trackMap_, 5, 0, 1, 4);
  grid->addWidget(logList_, 6, 0, 1, 4);
  grid->setRowStretch(6, 1);
  grid->setColumnStretch(1, 1);
  logList_->setMinimumSize(em * 28, fontMetrics().height() * 7);

  connect(fileButton_, &QPushButton::clicked, this, &MainForm::OpenFileDialog);
  connect(diskListButton_, &QPushButton::clicked, this, &MainForm::OpenDiskList);
  connect(execute_, &QPushButton::clicked, this, &MainForm::Execute);
  connect(stop_, &QPushButton::clicked, this, &MainForm::RequestJobStop);
  connect(diskSpin_, &UpDownButtons::changeRequested, this, &MainForm::StepDiskField);
  connect(driveSpin_, &UpDownButtons::changeRequested, this, &MainForm::StepDrive);
  // Enter in a field presses the default button, as on a form.
  for (QLineEdit* e : {outputFolder_, imageFileEdit_, diskFieldEdit_, drive_})
    connect(e, &QLineEdit::returnPressed, this, [this] {
      if (execute_->isEnabled()) execute_->click();
    });
}

QWidget* MainForm::control(int id) const {
  for (QWidget* w : findChildren<QWidget*>())
    if (w->property("controlId").toInt() == id) return w;
  return nullptr;
}

QStringList MainForm::LogLines() const {
  QStringList lines;
  for (int i = 0; i < logList_->count(); ++i) lines << logList_->item(i)->text();
  return lines;
}

bool MainForm::ReadControls() {
  settings_.outputFolder = outputFolder_->text();
  imageFile_ = imageFileEdit_->text();
  diskField_ = diskFieldEdit_->text();
  settings_.protect = protect_->isChecked() ? 1 : 0;
  int drive = 0;
  if (!ParseWholeNumber(drive_->text().toStdString(), drive)) {
    // The drive and the media keep their previous values; the command goes on.
    boxes_.Notice(this, tr(kNotAWholeNumber));
    return false;
  }
  settings_.drive = drive;
  settings_.mediaIndex = media_->currentIndex();
  return true;
}

void MainForm::WriteControls() {
  modeLabel_->setText(tr(kModeTexts[settings_.mode]));
  diskLabel_->setText(settings_.mode == kModeSendDisk ? tr("ディスク番号") : tr("ディスク名"));
  outputFolder_->setText(settings_.outputFolder);
  imageFileEdit_->setText(imageFile_);
  SetDiskFieldText(diskField_);
  protect_->setChecked(settings_.protect != 0);
  ShowWhole(drive_, QString::number(settings_.drive));
  media_->setCurrentIndex(settings_.mediaIndex);
}

void MainForm::SetDiskFieldText(const QString& text) {
  ShowWhole(diskFieldEdit_, text);
  if (text != diskShown_) {
    diskShown_ = text;
    diskBytes_ = Utf8ToSjis(text.toStdString());
  }
}

std::string MainForm::DiskFieldBytes() const {
  const QString text = diskFieldEdit_->text();
  return text == diskShown_ ? diskBytes_ : Utf8ToSjis(text.toStdString());
}

void MainForm::SetDiskFieldBytes(const std::string& sjis) {
  diskBytes_ = sjis;
  diskShown_ = QString::fromStdString(SjisToUtf8(sjis));
  diskField_ = diskShown_;
}

void MainForm::InitialUpdate() {
  // The form's own initialisation shows the fields as they are.
  WriteControls();
  SelectMode(settings_.mode);
  if (!namesRestored_) {
    // The first setting up shows the disk field the last run left.
    namesRestored_ = true;
    if (!settings_.diskField.isEmpty()) {
      diskField_ = settings_.diskField;
      WriteControls();
    }
  }
  if (settings_.HasPlacement())
    emit placementRequested(settings_.left, settings_.top, settings_.width, settings_.height);
}

void MainForm::SelectMode(int mode) {
  if (mode < 0 || mode >= kModeCount) return;
  settings_.mode = mode;
  emit modeSelected(mode);
  ReadControls();
  diskField_ = mode == kModeSendDisk ? "1" : "";
  WriteControls();
  emit titleChanged(tr(kModeTexts[mode]) + " - " + kAppTitle);
  verify_->setVisible(mode == kModeSendDisk);
  verify_->setEnabled(mode == kModeSendDisk);
  resume_->setVisible(mode == kModeReceiveDisk);
  resume_->setEnabled(mode == kModeReceiveDisk);
  SetTypingLimit(diskFieldEdit_, mode == kModeSendDisk ? kDiskNumberLimit : kDiskNameLimit);
  batch_->setVisible(mode == kModeReceiveDisk);
  batch_->setEnabled(mode == kModeReceiveDisk);
}

bool MainForm::CheckFolder() {
  ReadControls();
  imageFile_ = imageFile_.trimmed();
  diskField_ = diskField_.trimmed();
  settings_.outputFolder = settings_.outputFolder.trimmed();
  const QString& folder = settings_.outputFolder;
  if (settings_.mode == kModeUploadClient || folder.isEmpty()) {
    // The client upload always finds its BASIC file beside the executable.
    QDir::setCurrent(paths_.exeFolder);
    return true;
  }
  // A drive letter means nothing here unless the text names a folder as it stands.
  if (folder.size() >= 2 && IsAsciiLetter(folder.at(0)) && folder.at(1) == ':' &&
      !QFileInfo(folder).isDir()) {
    boxes_.Error(this, tr("ドライブの指定が正しくありません"));
    return false;
  }
  if (!QDir::setCurrent(folder)) {
    boxes_.Error(this, tr("フォルダの指定が正しくありません"));
    return false;
  }
  return true;
}

std::string MainForm::WithImageExtension(const std::string& name) {
  FileIO probe;
  // Read only, so that a file another program reads is not taken for missing; one
  // that a writer holds is there all the same.
  if (probe.Open(name, FileIO::ReadOnly) || probe.lastError == FileIO::kInUse) return name;
  return WithD88Extension(name);
}

void MainForm::Execute() {
  // A repair asked for in the disk list goes with this run only.
  const int repairDisk = std::exchange(repairDisk_, 0);
  std::vector<int> repairTracks = std::exchange(repairTracks_, {});
  if (JobRunning() || !CheckFolder()) return;
  JobSettings job;
  job.mode = settings_.mode;
  job.diskField = diskField_.toStdString();
  // The name's bytes as the field holds them: stepping can reach codes that have no
  // character, and those must reach the image as they are.
  if (job.mode == kModeReceiveDisk) job.diskNameSjis = TrimSjisBlanks(DiskFieldBytes());
  job.imageFile = imageFile_.toStdString();
  job.protect = settings_.protect != 0;
  job.drive = settings_.drive;
  job.mediaIndex = settings_.mediaIndex;
  job.rateIndex = settings_.rateIndex;
  job.portIndex = settings_.portIndex;
  job.fast = settings_.fast != 0;
  job.verbose = settings_.verbose != 0;
  job.device = settings_.DeviceFor(settings_.portIndex + 1).toStdString();
  job.verify = verifyChecked();
  job.readRetries = settings_.readRetries;
  job.batch = job.mode == kModeReceiveDisk && batch_->isChecked();
  job.lineRetries = settings_.lineRetries;
  job.resume = resumeChecked();
  if (!job.imageFile.empty()) job.imageFile = WithImageExtension(job.imageFile);
  if (repairDisk != 0) {
    // A read job on the disk the list showed, whatever the form's mode.
    job.mode = kModeReceiveDisk;
    job.verify = false;
    job.repairDisk = repairDisk;
    job.repairTracks = std::move(repairTracks);
  }
  if (static_cast<int>(job.imageFile.size()) > kImageFileMaxBytes) {
    // Cutting the name could name some other file; refuse it instead.
    boxes_.Error(this, tr("ファイル名が長すぎます"));
    return;
  }
  if (job.mode == kModeUploadClient || job.mode == kModeUploadLoader) {
    // An installed program's folder is not the user's to write: the BASIC file may
    // also lie in the user's data folder or in the output folder.
    const QString output = settings_.outputFolder.isEmpty() ? QString() : QFileInfo(settings_.outputFolder).absoluteFilePath();
    job.uploadFolders =
        UploadSearchFolders({QDir(paths_.exeFolder).absolutePath().toStdString()}, output.toStdString(), true,
                            QDir(paths_.exeFolder).absolutePath().toStdString());
  }
  if (!AskAboutUnfinishedRead(job) || !AskAboutStoppedWriteback(job)) return;
  savedTarget_ = job.mode == kModeReceiveRoms ? QDir::currentPath()
                 : job.mode == kModeReceiveDisk && !job.imageFile.empty()
                     ? QFileInfo(QString::fromStdString(job.imageFile)).absoluteFilePath()
                     : QString();
  job_ = job;

  execute_->setEnabled(false);
  stop_->setEnabled(true);
  log_.Clear();
  // The last job's map stays until now.
  trackMap_->StartDisk(84, false);
  SetLogTarget(receiver_.get());
  SetTrackObserver(trackObserver_.get());
  ClearStop();
  workerDone_.store(false);
  try {
    worker_ = std::thread([this, job] {
      jobOutcome_ = RunJob(job, &jobReport_);
      workerDone_.store(true);
    });
  } catch (const std::system_error&) {
    boxes_.Error(this, tr("転送を開始できません"));
    execute_->setEnabled(true);
    stop_->setEnabled(false);
  }
}

void MainForm::HandleLogMessage(LogKind kind, const QString& text) { log_.Apply(kind, text); }

void MainForm::HandleLogMessages(const std::vector<std::pair<LogKind, QString>>& messages) {
  log_.ApplyAll(messages);
}

bool MainForm::Ask(const QString& text) { return boxes_.AskOkCancel(this, text); }

void MainForm::ShowError(const QString& text) { boxes_.Error(this, text); }

void MainForm::HandleJobEnded() {
  if (worker_.joinable()) worker_.join();
  ClearStop();
  if (GetTrackObserver() == trackObserver_.get()) SetTrackObserver(nullptr);
  trackMap_->FinishJob();
  // The end carries no text of its own; the last text decides whether a progress
  // line at the end stays.
  log_.Apply(LogKind::JobEnd, QString::fromUtf8(LogText()));
  NoteJobResult();
  execute_->setEnabled(true);
  stop_->setEnabled(false);
  emit jobEnded();
  if (afterJob_) {
    auto then = std::move(afterJob_);
    afterJob_ = nullptr;
    then();
  }
}

bool MainForm::AskAboutUnfinishedRead(JobSettings& job) {
  if (job.mode != kModeReceiveDisk || job.repairDisk != 0 || job.batch || job.resume || job.imageFile.empty() ||
      !HasResumableDisk(job.imageFile))
    return true;
  // Reading it again from track 0 would throw away the tracks already read.
  const int answer = boxes_.AskChoice(
      this,
      tr("%1 の最後のディスクは読み込みが途中で終わっています.\n続きから読み込みますか?")
          .arg(QString::fromStdString(job.imageFile)),
      tr("続きから"), tr("最初から読み直す"), tr("ｷｬﾝｾﾙ"));
  if (answer == QMessageBox::Cancel) return false;
  job.resume = answer == QMessageBox::Yes;
  return true;
}

bool MainForm::AskAboutStoppedWriteback(JobSettings& job) {
  if (job.mode != kModeSendDisk || job.repairDisk != 0 || stoppedWriteback_.track <= 0 ||
      IsDiskRange(job.diskField))
    return true;
  const QString file = QFileInfo(QString::fromStdString(job.imageFile)).absoluteFilePath();
  if (file != stoppedWriteback_.file || DiskNumberOf(job) != stoppedWriteback_.disk) return true;
  const int track = stoppedWriteback_.track;
  const int answer = boxes_.AskChoice(
      this,
      tr("このディスクの前回の書き戻しはトラック %1 で止まりました.\nトラック %1 から再開しますか?").arg(track),
      tr("トラック %1 から").arg(track), tr("最初から"), tr("ｷｬﾝｾﾙ"));
  if (answer == QMessageBox::Cancel) return false;
  job.fromTrack = answer == QMessageBox::Yes ? track : 0;
  return true;
}

void MainForm::NoteJobResult() {
  const JobSettings& job = job_;
  const bool done = jobOutcome_ == JobOutcome::Done;
  if (!done) {
    // A failure never ends on the plain end line: the log's last line says so.
    log_.Apply(LogKind::Line, QString::fromStdString(JobEndSummary(job.mode, jobOutcome_)));
  } else if (!savedTarget_.isEmpty()) {
    log_.Apply(LogKind::Line, job.mode == kModeReceiveRoms ? tr("ROM ファイルを %1 に保存しました.").arg(savedTarget_)
                                                           : tr("ディスクイメージを %1 に保存しました.").arg(savedTarget_));
  }
  if (done && job.resume) resume_->setChecked(false);
  if (job.mode == kModeSendDisk && job.repairDisk == 0 && !IsDiskRange(job.diskField)) {
    stoppedWriteback_ = {};
    if (!done && jobReport_.resumableTrack > 0)
      stoppedWriteback_ = {QFileInfo(QString::fromStdString(job.imageFile)).absoluteFilePath(), DiskNumberOf(job),
                           jobReport_.resumableTrack};
  }
}

void MainForm::RequestJobStop() {
  if (!JobRunning()) return;
  // Pressed once is enough: the job ends at its next character.
  stop_->setEnabled(false);
  RequestStop();
}

bool MainForm::verifyChecked() const {
  return settings_.mode == kModeSendDisk && verify_->isChecked();
}

bool MainForm::resumeChecked() const { return settings_.mode == kModeReceiveDisk && resume_->isChecked(); }

void MainForm::StopJob(std::function<void()> then) {
  afterJob_ = std::move(then);
  RequestStop();
}

AppSettings MainForm::CollectSettings() {
  ReadControls();
  settings_.imageFile = imageFile_;
  settings_.diskField = diskField_;
  return settings_;
}

void MainForm::OpenSettingsDialog() {
  SetupDialog dialog(settings_, boxes_, this);
  dialog.SetLineBusy(JobRunning());
  boxes_.Show(dialog);
}

void MainForm::OpenFileDialog() {
  ReadControls();
  const bool save = settings_.mode == kModeReceiveDisk;
  QString chosen;
  if (filePicker_) {
    chosen = filePicker_(save, settings_.outputFolder);
  } else {
    QFileDialog dialog(this, tr("イメージファイル名の入力"), settings_.outputFolder);
    dialog.setNameFilters(D88FileFilters());
    dialog.setDefaultSuffix("D88");
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    FitFileDialogColumns(dialog);
    if (boxes_.Show(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      chosen = dialog.selectedFiles().first();
    // The open dialog takes a name that does not exist only after asking.
    if (!save && !chosen.isEmpty() && !QFileInfo::exists(chosen) &&
        !boxes_.AskYesNo(this, tr("%1 は存在しません。\n作成しますか?")
                                   .arg(QFileInfo(chosen).fileName())))
      chosen.clear();
  }
  if (chosen.isEmpty()) return;
  const QFileInfo info(chosen);
  imageFile_ = info.fileName();
  settings_.outputFolder = QDir::toNativeSeparators(info.absolutePath());
  if (!settings_.outputFolder.endsWith(QDir::separator())) settings_.outputFolder += QDir::separator();
  WriteControls();
}

void MainForm::OpenDiskList() {
  if (!CheckFolder()) return;
  selectedDisk_ = settings_.mode == kModeSendDisk ? ParseLeadingInt(diskField_.toStdString()) : 0;
  std::string copy = imageFile_.toStdString();
  auto tryOpen = [this](const std::string& name) {
    return static_cast<int>(name.size()) <= kImageFileMaxBytes && listFile_.Open(name, FileIO::ReadOnly);
  };
  if (!tryOpen(copy) && !tryOpen(WithD88Extension(copy))) {
    boxes_.Error(this, tr("指定したファイルを開けません"));
    return;
  }
  {
    DiskListDialog dialog(settings_.mode, selectedDisk_, listFile_, boxes_, this);
    if (settings_.mode != kModeSendDisk) dialog.SelectDiskNamed(diskField_);
    const int result = boxes_.Show(dialog);
    if (result == QDialog::Accepted) {
      selectedDisk_ = dialog.chosenNumber();
      if (selectedDisk_ != 0) {
        diskField_ = QString::number(selectedDisk_);
        WriteControls();
      }
    } else if (result == DiskListDialog::kRepairRequested) {
      repairDisk_ = dialog.repairDisk();
      repairTracks_ = dialog.repairTracks();
    }
  }
  // The repair replaces the file: the list lets go of it first.
  listFile_.Close();
  if (repairDisk_ == 0) return;
  if (JobRunning()) {
    repairDisk_ = 0;
    boxes_.Error(this, tr("転送中は修復できません"));
    return;
  }
  Execute();
}

void MainForm::StepDiskField(int delta) {
  ReadControls();
  if (settings_.mode == kModeSendDisk) {
    diskField_ = QString::fromStdString(StepDiskNumber(diskField_.toStdString(), delta));
    WriteControls();
    return;
  }
  const std::string bytes = DiskFieldBytes();
  if (bytes.empty() || delta == 0) return;
  const std::string stepped = StepSjisLastChar(bytes, delta);
  if (stepped == bytes) return;
  SetDiskFieldBytes(stepped);
  WriteControls();
  diskFieldEdit_->selectAll();
}

void MainForm::StepDrive(int delta) {
  ReadControls();
  settings_.drive = rz::StepDrive(settings_.drive, delta);
  WriteControls();
}

}  // namespace rz
