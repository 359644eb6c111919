// What every program that opens the window sets up first: the application's name,
// version and font, and where the settings file is kept.
#pragma once

#include "ui/main_form.h"

namespace rz {

// Names the application and sets its font; call right after QApplication exists.
void SetUpApplication();

// The executable's folder and the settings file that goes with it.
AppPaths DefaultAppPaths();

}  // namespace rz
