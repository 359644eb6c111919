// SPDX-License-Identifier: MIT
// The frame: the menu with its commands and mode check marks, the accelerators,
// the about box, the title from the mode, the window placement, and the guarded close.
#pragma once

#include <QMainWindow>
#include <QMap>

#include "ui/main_form.h"

class QAction;

namespace rz {

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(AppPaths paths, QWidget* parent = nullptr);

  MainForm* form() const { return form_; }
  // The action of a menu or accelerator command, by its number.
  QAction* command(int id) const { return commands_.value(id); }
  // Saves the settings as the end of the program does (used by close).
  void SaveSettingsNow();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QAction* AddCommand(QMenu* menu, int id, const QString& text);
  void ShowAbout();
  void ShowHelp();
  void StartOver();
  // The open-document command: the platform's open dialog, then StartOver for a file.
  void OpenDocument();
  void ApplyPlacement(int left, int top, int width, int height);

  MainForm* form_;
  QMap<int, QAction*> commands_;
  bool closing_ = false;
};

}  // namespace rz
