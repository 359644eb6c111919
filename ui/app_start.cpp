#include "ui/app_start.h"

#include <QApplication>
#include <QFont>
#include <QStandardPaths>

namespace rz {

void SetUpApplication() {
  QApplication::setApplicationName("RUDAZEZU2");
#ifdef RZ_VERSION
  QApplication::setApplicationVersion(RZ_VERSION);
#else
  QApplication::setApplicationVersion("1.1.2");
#endif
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
