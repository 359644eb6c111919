// The serial devices this machine offers, for tying a COM port number to a device.
#pragma once

#include <QList>
#include <QString>

namespace rz {

struct SerialDevice {
  QString path;         // e.g. /dev/ttyUSB0
  QString description;  // what the system says about it, or empty
};

// /dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM* and /dev/serial/by-id/*, in that order.
QList<SerialDevice> ListSerialDevices(const QString& devRoot = "/dev");

}  // namespace rz
