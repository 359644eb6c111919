#include "ui/serial_devices.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rz {

namespace {

// The USB product name the kernel shows for a tty, when there is one.
QString UsbProductOf(const QString& ttyName) {
  for (const char* rel : {"/device/../product", "/device/../../product"}) {
    QFile f("/sys/class/tty/" + ttyName + rel);
    if (f.open(QIODevice::ReadOnly)) return QString::fromUtf8(f.readAll()).trimmed();
  }
  return {};
}

}  // namespace

QList<SerialDevice> ListSerialDevices(const QString& devRoot) {
  QList<SerialDevice> found;
  QCollator numeric;
  numeric.setNumericMode(true);
  const QDir dev(devRoot);
  for (const char* pattern : {"ttyS*", "ttyUSB*", "ttyACM*"}) {
    QStringList names = dev.entryList({pattern}, QDir::System | QDir::Files);
    std::sort(names.begin(), names.end(), numeric);
    for (const QString& name : names)
      found.append({dev.filePath(name), pattern[3] == 'S' ? QString() : UsbProductOf(name)});
  }
  const QDir byId(dev.filePath("serial/by-id"));
  for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
    found.append({link.filePath(), QFileInfo(link.symLinkTarget()).fileName()});
  return found;
}

}  // namespace rz
