// SPDX-License-Identifier: MIT
// `ports`: the machine's serial ports as a table, and the loopback check of one port.
#pragma once

#include <string>
#include <vector>

#include "link/loopback_check.h"
#include "link/serial_ports.h"

namespace rz::cli {

using SerialPortEntry = rz::SerialPortInfo;
using rz::ComNumberOf;

// The ports of a /dev-like folder with their details from a /sys/class/tty-like one.
std::vector<SerialPortEntry> ScanDevFolder(const std::string& devFolder, const std::string& sysFolder);

// The table `ports` prints: one line a port, and under it a line for each thing the
// user should know (the FTDI latency timer above 1 ms, no permission to open it).
std::string FormatPortTable(const std::vector<SerialPortEntry>& ports);

// The lines `ports --test` prints: one a rate, or why the check could not run.
std::string FormatLoopbackReport(const std::string& device, const LoopbackReport& report);

}  // namespace rz::cli
