// SPDX-License-Identifier: MIT
// The main form: the mode, the output folder, the image file, the disk field, the
// protect flag, the drive and the media, the 実行 and 中断 buttons, the verify box,
// the track map and the job's log. It owns
// the settings while the program runs and starts the jobs.
#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "image/file_io.h"
#include "jobs/job_runner.h"
#include "log/log_bridge.h"
#include "ui/app_settings.h"
#include "ui/log_list.h"
#include "ui/message_boxes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace rz {

class TrackMapWidget;
class UpDownButtons;
class WindowLogReceiver;
class WindowTrackObserver;

// Where the program lives and where its settings are kept.
struct AppPaths {
  QString exeFolder;  // with its trailing separator
  QString iniPath;
};

class MainForm : public QWidget {
  Q_OBJECT
 public:
  // Loads the settings from paths.iniPath.
  explicit MainForm(AppPaths paths, QWidget* parent = nullptr);
  ~MainForm() override;

  // Sets up the controls for the current mode (the start, a new or opened document).
  void InitialUpdate();
  void SelectMode(int mode);
  void OpenSettingsDialog();
  void OpenFileDialog();
  void OpenDiskList();
  void Execute();
  // The 中断 button: asks the running job to end at its next character.
  void RequestJobStop();
  void StepDiskField(int delta);
  void StepDrive(int delta);

  // Reads the controls into the settings, for saving them.
  AppSettings CollectSettings();
  const AppSettings& settings() const { return settings_; }
  const AppPaths& paths() const { return paths_; }
  int mode() const { return settings_.mode; }

  bool JobRunning() const { return worker_.joinable(); }
  // Asks the running job to stop; `then` runs once it has ended.
  void StopJob(std::function<void()> then);
  // The snapshot the last job was started with.
  const JobSettings& lastJob() const { return job_; }

  DialogShower& boxes() { return boxes_; }
  // Stands in for the file dialog: given the dialog's settings, returns the chosen
  // full path or an empty text for Cancel.
  using FilePicker = std::function<QString(bool save, const QString& folder)>;
  void SetFilePicker(FilePicker picker) { filePicker_ = std::move(picker); }

  QWidget* control(int id) const;
  QListWidget* logList() const { return logList_; }
  TrackMapWidget* trackMap() const { return trackMap_; }
  // The 書き込み後に照合 box (write-back only).
  bool verifyChecked() const;
  // The 続きから読み込む box (reception only).
  bool resumeChecked() const;
  QCheckBox* resumeBox() const { return resume_; }
  QCheckBox* batchBox() const { return batch_; }
  // The label of the disk field: what the field holds in the current mode.
  QLabel* diskFieldLabel() const { return diskLabel_; }
  QStringList LogLines() const;

  // The log bridge's messages, on the GUI thread.
  void HandleLogMessage(LogKind kind, const QString& text);
  void HandleLogMessages(const std::vector<std::pair<LogKind, QString>>& messages);
  void HandleJobEnded();
  bool Ask(const QString& text);
  void ShowError(const QString& text);

 signals:
  void modeSelected(int mode);
  void titleChanged(const QString& title);
  void placementRequested(int left, int top, int width, int height);
  void jobEnded();

 private:
  void BuildControls();
  // Data exchange: controls -> fields (false when the drive is not a whole number;
  // the other fields are read all the same) and fields -> controls.
  bool ReadControls();
  void WriteControls();
  bool CheckFolder();
  // The image file name as a job or the disk list takes it: ".D88" added when the
  // name opens no file and lacks that extension.
  static std::string WithImageExtension(const std::string& name);
  std::string DiskFieldBytes() const;
  void SetDiskFieldBytes(const std::string& sjis);
  void SetDiskFieldText(const QString& text);
  // The questions 実行 asks before a job over earlier work: false when the user
  // cancelled (no job starts).
  bool AskAboutUnfinishedRead(JobSettings& job);
  bool AskAboutStoppedWriteback(JobSettings& job);
  // What the ended job leaves in the log beyond its own lines, and for the next 実行.
  void NoteJobResult();

  AppPaths paths_;
  AppSettings settings_;
  QString diskField_;
  QString imageFile_;
  bool namesRestored_ = false;  // the saved disk field shown once, at the start
  // The disk field as Shift-JIS bytes, kept so that stepping through codes that
  // have no Unicode form still works; valid while the edit box shows diskShown_.
  std::string diskBytes_;
  QString diskShown_;

  QLabel* modeLabel_;
  QLabel* diskLabel_;
  QLineEdit* outputFolder_;
  QLineEdit* imageFileEdit_;
  QPushButton* fileButton_;
  QLineEdit* diskFieldEdit_;
  UpDownButtons* diskSpin_;
  QPushButton* diskListButton_;
  QCheckBox* protect_;
  QLineEdit* drive_;
  UpDownButtons* driveSpin_;
  QComboBox* media_;
  QPushButton* execute_;
  QPushButton* stop_;
  QCheckBox* verify_;
  TrackMapWidget* trackMap_;
  QListWidget* logList_;
  LogList log_;

  DialogShower boxes_;
  FilePicker filePicker_;
  FileIO listFile_;
  int selectedDisk_ = 0;

  JobSettings job_;
  std::unique_ptr<WindowLogReceiver> receiver_;
  std::unique_ptr<WindowTrackObserver> trackObserver_;
  std::thread worker_;
  std::atomic<bool> workerDone_{false};
  std::function<void()> afterJob_;
  // Written by the worker, read on the GUI thread once it has been joined.
  JobOutcome jobOutcome_ = JobOutcome::Done;
  JobReport jobReport_;
  // What a successful job saved (a D88 file, a folder of ROM files), as a full path.
  QString savedTarget_;
  // A write-back that ended early: its file (full path), disk and the track it can go
  // on from; the next 実行 of the same disk offers it.
  struct StoppedWriteback {
    QString file;
    int disk = 0;
    int track = -1;
  };
  StoppedWriteback stoppedWriteback_;
  QCheckBox* batch_ = nullptr;  // mode 2: 連続読み込み
  QCheckBox* resume_ = nullptr;
  // A repair asked for in the disk list, run by the next Execute as a read job.
  int repairDisk_ = 0;
  std::vector<int> repairTracks_;
};

}  // namespace rz
