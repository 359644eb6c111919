// SPDX-License-Identifier: MIT
#include "ui/app_start.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

#include "log/text_language.h"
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

bool LoadQtOwnTexts(int language) {
  // Qt's own dialogs (the file dialog, the buttons of the questions) speak the
  // program's language; their Japanese comes with Qt's translations (Debian's
  // qt6-translations-l10n). English is Qt's own.
  if (language == kLanguageEnglish) return true;
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

void UseAppLanguage(int language) {
  LoadQtOwnTexts(language);
  if (language != kLanguageEnglish) return;
  InitTranslationResource();
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QStringLiteral(":/translations/rudazezu2_en.qm")))
    QCoreApplication::installTranslator(translator);
  UseLanguage(Language::English);
}

}  // namespace rz
