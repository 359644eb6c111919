// The window of RUDAZEZU2.
#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QStandardPaths>

#include "rz_version.h"
#include "ui/app_settings.h"
#include "ui/demo_run.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("RUDAZEZU2");
  QApplication::setApplicationVersion(RZ_VERSION);
  QFont font("Noto Sans CJK JP", 9);
  font.setStyleHint(QFont::SansSerif);
  QApplication::setFont(font);

  QCommandLineParser parser;
  // --version and --help print and quit before any window shows, so that an
  // installation can be checked without a display (QT_QPA_PLATFORM=offscreen).
  parser.addHelpOption();
  parser.addVersionOption();
  // For the screenshots of the documentation only: drives the window through a read
  // and saves pictures into the given folder.
  QCommandLineOption demo("autorun-demo", "", "folder");
  demo.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(demo);
  parser.process(app);

  rz::AppPaths paths;
  paths.exeFolder = QApplication::applicationDirPath() + "/";
  paths.iniPath = rz::FindIniPath(
      paths.exeFolder, QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
  rz::MainWindow window(paths);
  window.show();
  if (parser.isSet(demo)) rz::StartDemoRun(window, parser.value(demo));
  return app.exec();
}
