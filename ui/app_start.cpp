#include "ui/app_start.h"

#include <QApplication>
#include <QFont>
#include <QStandardPaths>
#include <QTranslator>

#include "jobs/text_language.h"
#include "rz_version.h"

// The window's English translation is compiled into the program (a resource of the
// static window library, so it must be pulled in by name).
static void InitTranslationResource() { Q_INIT_RESOURCE(rudazezu2_translations); }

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

void UseAppLanguage(int language) {
  if (language != kLanguageEnglish) return;
  InitTranslationResource();
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QStringLiteral(":/translations/rudazezu2_en.qm")))
    QCoreApplication::installTranslator(translator);
  UseLanguage(Language::English);
}

}  // namespace rz
