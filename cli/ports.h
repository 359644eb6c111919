// Finding the machine's serial ports and the COM port number each one has.
#pragma once

#include <string>
#include <vector>

namespace rz::cli {

struct SerialPortEntry {
  std::string device;       // /dev/ttyS0, /dev/ttyUSB0, ...
  std::string description;
  int comNumber = 0;        // the COM port number that means this device; 0: none
};

// COMn means /dev/ttyS(n-1); every other device has no number (0).
int ComNumberOf(const std::string& device);

// The ports, through libserialport when it is there, else by scanning /dev.
std::vector<SerialPortEntry> ListSerialPorts();

// Scans a /dev-like folder for ttyS*, ttyUSB* and ttyACM*, with descriptions from a
// /sys/class/tty-like folder.
std::vector<SerialPortEntry> ScanDevFolder(const std::string& devFolder, const std::string& sysFolder);

}  // namespace rz::cli
