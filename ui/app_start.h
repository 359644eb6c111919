// SPDX-License-Identifier: MIT
// What every program that opens the window sets up first: the application's name,
// version and font, and where the settings file is kept.
#pragma once

#include "ui/main_form.h"

namespace rz {

// Names the application and sets its font; call right after QApplication exists.
void SetUpApplication();

// The executable's folder and the settings file that goes with it.
AppPaths DefaultAppPaths();

// The languages of the settings' 言語 row, as kept in the INI (COMMON/LANGUAGE).
enum AppLanguage { kLanguageJapanese = 0, kLanguageEnglish = 1 };

// Shows the window's texts (the Qt translation) and the core's log lines (the gettext
// catalogue) in `language` from now on; Japanese needs nothing. Call once, before the
// first window is built: texts already shown do not change.
void UseAppLanguage(int language);

// Installs Qt's own translation of its dialogs for `language` (part of the above);
// false when Qt's translations are not installed.
bool LoadQtOwnTexts(int language);

}  // namespace rz
