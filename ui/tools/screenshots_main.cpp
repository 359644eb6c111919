// SPDX-License-Identifier: MIT
// The window driven through a read and a verified write-back for the pictures of
// the documentation (scripts/screenshots.sh). Not installed: the shipped window has
// no scripted mode.
//   rudazezu2-screenshots FOLDER
#include <QApplication>
#include <QCommandLineParser>

#include "ui/app_settings.h"
#include "ui/app_start.h"
#include "ui/main_window.h"
#include "ui/tools/demo_run.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  rz::SetUpApplication();

  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addPositionalArgument("folder", "where the pictures go");
  parser.process(app);
  if (parser.positionalArguments().size() != 1) parser.showHelp(2);

  const rz::AppPaths paths = rz::DefaultAppPaths();
  rz::UseAppLanguage(rz::LoadSettings(paths.iniPath, paths.exeFolder).language);
  rz::MainWindow window(paths);
  window.show();
  rz::StartDemoRun(window, parser.positionalArguments().first());
  return app.exec();
}
