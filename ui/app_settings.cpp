#include "ui/app_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "ui/field_stepping.h"
#include "ui/ids.h"

namespace rz {

QString FindIniPath(const QString& exeFolder, const QString& configFolder) {
  QString besideExe = QDir(exeFolder).filePath(kIniFileName);
  const QFileInfo folder(exeFolder);
  if (QFileInfo::exists(besideExe) || (folder.isDir() && folder.isWritable())) return besideExe;
  return QDir(configFolder).filePath(kIniFileName);
}

namespace {

// An integer key the way the INI functions read it: a missing key gives the
// default, a present one its leading decimal number (0 when there is none).
int ReadInt(const QSettings& ini, const char* key, int fallback) {
  const QVariant v = ini.value(key);
  if (!v.isValid()) return fallback;
  return ParseLeadingInt(v.toString().toStdString());
}

QString CutToCharacters(const QString& text, int limit) {
  if (text.size() <= limit) return text;
  int n = limit;
  if (text.at(n - 1).isHighSurrogate()) --n;  // keep whole characters
  return text.left(n);
}

}  // namespace

AppSettings LoadSettings(const QString& iniPath, const QString& exeFolder) {
  AppSettings s;
  QSettings ini(iniPath, QSettings::IniFormat);
  s.mode = ReadInt(ini, "COMMON/MODE", 0);
  s.verbose = ReadInt(ini, "COMMON/VERBOSE", 0);
  s.rateIndex = ReadInt(ini, "PARAMETER/BAUDRATE", 0);
  s.portIndex = ReadInt(ini, "PARAMETER/PORT", 0);
  s.drive = ReadInt(ini, "PARAMETER/DRIVE", 1);
  s.protect = ReadInt(ini, "PARAMETER/PROTECT", 0);
  s.mediaIndex = ReadInt(ini, "PARAMETER/MEDIA", 0);
  s.fast = ReadInt(ini, "PARAMETER/FAST", 1);
  s.left = ReadInt(ini, "WINDOW/LEFT", -1);
  s.top = ReadInt(ini, "WINDOW/TOP", -1);
  s.width = ReadInt(ini, "WINDOW/WIDTH", -1);
  s.height = ReadInt(ini, "WINDOW/HEIGHT", -1);
  s.outputFolder = CutToCharacters(ini.value("FOLDER/OUTPUT", exeFolder).toString(),
                                   kPathFieldLimit);
  // The mode indexes the five mode texts; anything else starts in mode 0.
  if (s.mode < 0 || s.mode >= kModeCount) s.mode = 0;

  ini.beginGroup("PORTS");
  for (const QString& key : ini.childKeys()) {
    if (!key.startsWith("COM")) continue;
    bool ok = false;
    const int number = key.mid(3).toInt(&ok);
    const QString device = ini.value(key).toString();
    if (ok && number >= 1 && number <= 256 && !device.isEmpty()) s.portDevices[number] = device;
  }
  ini.endGroup();
  return s;
}

bool SaveSettings(const QString& iniPath, const AppSettings& s, bool saveWindow) {
  QDir().mkpath(QFileInfo(iniPath).absolutePath());
  QSettings ini(iniPath, QSettings::IniFormat);
  ini.setValue("COMMON/MODE", s.mode);
  ini.setValue("COMMON/VERBOSE", s.verbose);
  ini.setValue("PARAMETER/BAUDRATE", s.rateIndex);
  ini.setValue("PARAMETER/PORT", s.portIndex);
  ini.setValue("PARAMETER/DRIVE", s.drive);
  ini.setValue("PARAMETER/PROTECT", s.protect);
  ini.setValue("PARAMETER/MEDIA", s.mediaIndex);
  ini.setValue("PARAMETER/FAST", s.fast);
  ini.setValue("FOLDER/OUTPUT", s.outputFolder);
  if (saveWindow) {
    ini.setValue("WINDOW/LEFT", s.left);
    ini.setValue("WINDOW/TOP", s.top);
    ini.setValue("WINDOW/WIDTH", s.width);
    ini.setValue("WINDOW/HEIGHT", s.height);
  }
  ini.remove("PORTS");
  for (auto it = s.portDevices.cbegin(); it != s.portDevices.cend(); ++it)
    ini.setValue(QString("PORTS/COM%1").arg(it.key()), it.value());
  ini.sync();
  return ini.status() == QSettings::NoError;
}

}  // namespace rz
