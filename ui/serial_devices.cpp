// SPDX-License-Identifier: MIT
#include <QCoreApplication>

#include "ui/serial_devices.h"

#include "link/serial_ports.h"

namespace rz {

// Turns the port scan into list entries: one for each port, its notes joined by commas, directly
// followed by one for each alias, described by the port's name instead of the notes.
QList<SerialDevice> ListSerialDevices(const QString& root) {
  QList<SerialDevice> found;
  for (const SerialPortInfo& port : ListSerialPorts(root.toStdString())) {
    QStringList notes;
    if (!port.chip.empty() && port.chip != "built-in") notes << QString::fromStdString(port.chip);
    notes << QString::fromStdString(port.description);
    if (port.access == PortAccess::kDenied)
      notes << QCoreApplication::translate("rz::SetupDialog", "開く権限がありません(グループ %1)")
                   .arg(QString::fromStdString(port.group));
    // Only a wait above kGoodLatencyMs is mentioned; one equal to it is not.
    if (port.latencyMs > kGoodLatencyMs)
      notes << QCoreApplication::translate("rz::SetupDialog", "応答待ち %1 ms").arg(port.latencyMs);
    found.append({QString::fromStdString(port.device), notes.join(", ")});
    for (const std::string& alias : port.aliases)
      found.append({QString::fromStdString(alias), QString::fromStdString(port.name)});
  }
  return found;
}

}  // namespace rz
