// SPDX-License-Identifier: MIT
#include "ui/app_settings.h"

#include <QDir>
#include <QFileInfo>

#include "ui/ids.h"
#include "ui/ini_file.h"

namespace rz {

// Decides where the INI file lives and carries an AppSettings to and from it. An INI that already
// sits beside the executable wins even when its folder is read-only; next comes that folder if it
// is writable, then the configuration folder. LoadSettings turns the keys into a struct and puts
// several out-of-range numbers back to a default. SaveSettings writes the struct over what the
// file holds at that moment, so the two must agree on section and key names.
QString FindIniPath(const QString& exeFolder, const QString& configFolder) {
  QString besideExe = QDir(exeFolder).filePath(kIniFileName);
  const QFileInfo folder(exeFolder);
  if (QFileInfo::exists(besideExe) || (folder.isDir() && folder.isWritable())) return besideExe;
  return QDir(configFolder).filePath(kIniFileName);
}

namespace {

// The limit counts UTF-16 units. With limit 4 and a surrogate pair in units 3 and 4 (from 0), unit
// 3 is a high surrogate, so 3 units stay and the pair is dropped whole. A limit below 1 must not
// be passed, as at(n - 1) is read.
QString CutToCharacters(const QString& text, int limit) {
  if (text.size() <= limit) return text;
  int n = limit;
  if (text.at(n - 1).isHighSurrogate()) --n;  // keep whole characters
  return text.left(n);
}

}  // namespace

AppSettings LoadSettings(const QString& iniPath, const QString& exeFolder) {
  AppSettings s;
  const IniFile ini = IniFile::Load(iniPath);
  s.mode = ini.IntValue("COMMON", "MODE", 0);
  s.verbose = ini.IntValue("COMMON", "VERBOSE", 0);
  s.rateIndex = ini.IntValue("PARAMETER", "BAUDRATE", 0);
  s.portIndex = ini.IntValue("PARAMETER", "PORT", 0);
  s.drive = ini.IntValue("PARAMETER", "DRIVE", 1);
  s.protect = ini.IntValue("PARAMETER", "PROTECT", 0);
  s.mediaIndex = ini.IntValue("PARAMETER", "MEDIA", 0);
  s.fast = ini.IntValue("PARAMETER", "FAST", 1);
  s.readRetries = ini.IntValue("PARAMETER", "RETRIES", 0);
  // A count the dialog cannot show is not taken on trust: it could cost hours of reading.
  if (s.readRetries < 0 || s.readRetries > kMaxReadRetries) s.readRetries = 0;
  s.lineRetries = ini.IntValue("PARAMETER", "LINERETRIES", 0);
  if (s.lineRetries < 0 || s.lineRetries > kMaxLineRetries) s.lineRetries = 0;
  s.left = ini.IntValue("WINDOW", "LEFT", -1);
  s.top = ini.IntValue("WINDOW", "TOP", -1);
  s.width = ini.IntValue("WINDOW", "WIDTH", -1);
  s.height = ini.IntValue("WINDOW", "HEIGHT", -1);
  s.outputFolder =
      CutToCharacters(ini.Value("FOLDER", "OUTPUT").value_or(exeFolder), kPathFieldLimit);
  s.imageFile = CutToCharacters(ini.Value("FOLDER", "FILE").value_or(QString()), kPathFieldLimit);
  s.diskField = CutToCharacters(ini.Value("FOLDER", "DISK").value_or(QString()), kDiskNameLimit);
  // The mode indexes the five mode texts; anything else starts in mode 0.
  if (s.mode < 0 || s.mode >= kModeCount) s.mode = 0;
  s.language = ini.IntValue("COMMON", "LANGUAGE", 0);
  if (s.language != 1) s.language = 0;  // Japanese unless English is asked for

  // COM3 or com3 gives port 3. COM0, COM257, COMX and a key with an empty device are passed over
  // without an error.
  for (const auto& [key, device] : ini.Entries("PORTS")) {
    if (!key.startsWith("COM", Qt::CaseInsensitive)) continue;
    bool ok = false;
    const int number = key.mid(3).toInt(&ok);
    if (ok && number >= 1 && number <= 256 && !device.isEmpty()) s.portDevices[number] = device;
  }
  return s;
}

bool SaveSettings(const QString& iniPath, const AppSettings& s, bool saveWindow) {
  // Loaded first so that the WINDOW keys are still there to be written back when saveWindow is
  // false.
  IniFile ini = IniFile::Load(iniPath);
  const struct { const char* section; const char* key; int value; } numbers[] = {
      {"COMMON", "MODE", s.mode},           {"COMMON", "VERBOSE", s.verbose},
      {"PARAMETER", "BAUDRATE", s.rateIndex}, {"PARAMETER", "PORT", s.portIndex},
      {"PARAMETER", "DRIVE", s.drive},      {"PARAMETER", "PROTECT", s.protect},
      {"PARAMETER", "MEDIA", s.mediaIndex}, {"PARAMETER", "FAST", s.fast},
      {"PARAMETER", "RETRIES", s.readRetries},
      {"PARAMETER", "LINERETRIES", s.lineRetries}};
  for (const auto& n : numbers) ini.SetValue(n.section, n.key, QString::number(n.value));
  ini.SetValue("FOLDER", "OUTPUT", s.outputFolder);
  ini.SetValue("FOLDER", "FILE", s.imageFile);
  ini.SetValue("FOLDER", "DISK", s.diskField);
  ini.SetValue("COMMON", "LANGUAGE", QString::number(s.language));
  if (saveWindow) {
    ini.SetValue("WINDOW", "LEFT", QString::number(s.left));
    ini.SetValue("WINDOW", "TOP", QString::number(s.top));
    ini.SetValue("WINDOW", "WIDTH", QString::number(s.width));
    ini.SetValue("WINDOW", "HEIGHT", QString::number(s.height));
  }
  // SetValue alone would leave the key of a port that is no longer in portDevices, and the next
  // LoadSettings would take it up again.
  ini.RemoveSection("PORTS");
  for (auto it = s.portDevices.cbegin(); it != s.portDevices.cend(); ++it)
    ini.SetValue("PORTS", QString("COM%1").arg(it.key()), it.value());
  return ini.Save(iniPath);
}

}  // namespace rz
