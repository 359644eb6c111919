#include "ui/app_start.h"

#include <QApplication>
#include <QFont>
#include <QStandardPaths>

#include "rz_version.h"

namespace rz {

void SetUpApplication() {
  QApplication::setApplicationName("RUDAZEZU2");
  QApplication::setApplicationVersion(RZ_VERSION);
  QFont font("Noto Sans CJK JP", 9);
  font.setStyleHint(QFont::SansSerif);
  QApplication::setFont(font);
}

AppPaths DefaultAppPaths() {
  AppPaths paths;
  paths.exeFolder = QApplication::applicationDirPath() + "/";
  paths.iniPath = FindIniPath(
      paths.exeFolder, QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
  return paths;
}

}  // namespace rz
