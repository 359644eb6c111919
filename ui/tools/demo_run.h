// SPDX-License-Identifier: MIT
// A scripted run of the window for the documentation's screenshots: a read with the
// settings of the INI file, pictures of the window during the job and of the track
// map, a write-back of that disk with verification, pictures of the settings dialog
// and of the disk list, then the end of the program.
#pragma once

#include <QString>

namespace rz {

class MainWindow;

void StartDemoRun(MainWindow& window, const QString& pictureFolder);

}  // namespace rz
