// SPDX-License-Identifier: MIT
// The window of RUDAZEZU2.
#include <QApplication>
#include <QCommandLineParser>

#include "ui/app_settings.h"
#include "ui/app_start.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  rz::SetUpApplication();

  QCommandLineParser parser;
  // --version and --help print and quit before any window shows, so that an
  // installation can be checked without a display (QT_QPA_PLATFORM=offscreen).
  parser.addHelpOption();
  parser.addVersionOption();
  parser.process(app);

  const rz::AppPaths paths = rz::DefaultAppPaths();
  rz::UseAppLanguage(rz::LoadSettings(paths.iniPath, paths.exeFolder).language);
  rz::MainWindow window(paths);
  window.show();
  return app.exec();
}
