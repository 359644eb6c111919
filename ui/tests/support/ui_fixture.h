// SPDX-License-Identifier: MIT
// Shared pieces of the window tests: a scratch folder with an INI file, a recorder
// that stands in for the user at every modal dialog, and D88 bytes built by hand.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/virtual_client.h"
#include "ui/main_window.h"

class QTreeWidget;

namespace rz::test {

// One modal dialog as the user saw it.
struct ShownBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  bool isMessageBox = false;
};

// Answers message boxes from a script (OK / Yes by default) and hands every other
// dialog to a handler (rejecting it by default).
class BoxRecorder {
 public:
  void Install(DialogShower& shower);
  void ScriptAnswers(std::vector<QMessageBox::StandardButton> answers);
  void OnDialog(std::function<int(QDialog&)> handler) { dialogHandler_ = std::move(handler); }
  // The texts of the message boxes shown so far, in turn.
  QStringList MessageTexts() const;

  std::vector<ShownBox> boxes;

 private:
  int Present(QDialog& d);
  std::deque<QMessageBox::StandardButton> answers_;
  std::function<int(QDialog&)> dialogHandler_;
};

// A scratch folder with an "exe" folder (where the INI file lives) and a "work"
// folder for images.
class Scratch {
 public:
  Scratch();
  QString exeFolder() const;  // with trailing separator
  QString iniPath() const;
  QString workFolder() const;  // with trailing separator
  AppPaths paths() const { return {exeFolder(), iniPath()}; }
  // Writes the INI file from "SECTION/KEY=value" lines.
  void WriteIni(const QStringList& lines) const;
  // Writes the INI file's text as it is.
  void WriteIniText(const QString& text) const;
  QString ReadIni() const;

 private:
  QTemporaryDir dir_;
};

// A window on the scratch folder with the recorder standing in for the user.
std::unique_ptr<MainWindow> MakeWindow(const Scratch& scratch, BoxRecorder& recorder);

// The window on a scratch folder, joined to an in-process virtual client through
// the settings file (mode, 19200 bit/s, output folder, COM1 = the client's device).
struct WindowSession {
  Scratch scratch;
  BoxRecorder recorder;
  std::unique_ptr<sim::VirtualClient> client;
  std::unique_ptr<MainWindow> window;

  bool Start(sim::SimOptions options, int mode);
  // A read of the sample disk slow enough to be interrupted (9600 bit/s, 40 ms a
  // track) into the image file `imageName`, ready for 実行.
  bool StartSlowRead(const QString& imageName);
  MainForm* form() const { return window->form(); }
};

// The form's line edit with the control id `id`.
QLineEdit* Edit(MainForm* form, int id);

// One disk of a D88 file: header (name, protect, media, size) and `extra` bytes of
// body, so that the size field is 688 + extra.
std::vector<uint8_t> DiskBytes(const std::string& nameBytes, uint8_t protect, uint8_t media,
                               uint32_t extra = 0);
bool WriteFile(const QString& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const QString& path);

// A list's rows, each its columns' texts trimmed and joined by '|'.
QStringList Rows(QTreeWidget* list);

}  // namespace rz::test
