// SPDX-License-Identifier: MIT
// The serial devices this machine offers, for tying a COM port number to a device.
#pragma once

#include <QList>
#include <QString>

namespace rz {

struct SerialDevice {
  QString path;         // e.g. /dev/ttyUSB0
  QString description;  // what the system says about it, or empty
};

// The ports the command line's `ports` lists, each followed by its stable names under
// serial/by-id; `root` stands for "/" (a fixture tree in tests).
QList<SerialDevice> ListSerialDevices(const QString& root = "/");

}  // namespace rz
