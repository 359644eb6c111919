// SPDX-License-Identifier: MIT
// The program's settings between runs: the INI file RUDAZEZU2.INI, where it lives,
// and its sections COMMON, PARAMETER, WINDOW, FOLDER (and PORTS for the devices).
#pragma once

#include <QMap>
#include <QString>

namespace rz {

// The most re-reads of a track the settings offer.
constexpr int kMaxReadRetries = 9;
// The most attempts after a line failure the settings offer.
constexpr int kMaxLineRetries = 9;

struct AppSettings {
  int mode = 0;          // 0..4
  int verbose = 0;
  int rateIndex = 0;     // 0: 9600, 1: 19200
  int portIndex = 0;     // COM port number less one
  int drive = 1;
  int protect = 0;
  int mediaIndex = 0;    // 0 auto, 1 2D, 2 2DD, 3 2HD
  int fast = 1;
  int readRetries = 0;   // reads again of a track with error sectors, 0..9
  int left = -1, top = -1, width = -1, height = -1;
  QString outputFolder;
  // COM port number -> device path, for the numbers the user has tied to a device.
  QMap<int, QString> portDevices;
  int language = 0;      // 0 日本語, 1 English (takes effect at the next start)
  int lineRetries = 0;   // attempts a track may take after a line failure, 0..9
  // The form's file name and disk field as the last run left them (FOLDER/FILE,
  // FOLDER/DISK): the next start shows them again.
  QString imageFile;
  QString diskField;

  // Both WIDTH and HEIGHT were saved.
  bool HasPlacement() const { return width != -1 && height != -1; }
  // The device a port number means: the chosen one, or empty for the default.
  QString DeviceFor(int portNumber) const { return portDevices.value(portNumber); }
};

// RUDAZEZU2.INI beside the executable when it exists there or that folder is
// writable; otherwise the same name in the user's configuration folder.
QString FindIniPath(const QString& exeFolder, const QString& configFolder);

// Reads every key with its default; a missing file gives every default. The output
// folder defaults to exeFolder. A mode outside 0..4 becomes 0; an output folder longer
// than the form's field is cut.
AppSettings LoadSettings(const QString& iniPath, const QString& exeFolder);

// Writes every key; the WINDOW keys only when saveWindow is true (they keep the values
// the file has otherwise). False when the file could not be written.
bool SaveSettings(const QString& iniPath, const AppSettings& settings, bool saveWindow);

}  // namespace rz
