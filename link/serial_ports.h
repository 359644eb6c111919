// SPDX-License-Identifier: MIT
// The machine's serial ports as the system describes them: driver and chip, whether
// this user may open each, the FTDI latency timer. One listing for the command line
// and the window. Everything is read below a root folder ("/" on a running system) so
// that a fixture tree can stand in for /dev and /sys.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace rz {

// Who is asking: the effective ids and supplementary groups of this process, and the
// user's name for finding memberships that a new login would bring.
struct ProcessIds {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  std::string userName;
};
ProcessIds CurrentProcessIds();

// A device file's owner and mode as stat shows them.
struct DeviceOwnership {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
};

// Whether the ids may both read and write a file: root always; the owner by the owner
// bits; a member of the file's group by the group bits; everyone else by the rest.
bool MayReadWrite(const DeviceOwnership& file, const ProcessIds& ids);

enum class PortAccess { kUnknown, kAllowed, kDenied };

struct SerialPortInfo {
  std::string device;       // <root>/dev/ttyUSB0
  std::string name;         // ttyUSB0
  int comNumber = 0;        // the COM port number that means this device; 0: none
  std::string description;  // "USB: maker product", "built-in serial port", "serial port"
  std::string driver;       // the kernel driver (ftdi_sio, ch341-uart, serial8250, ...); empty: not told
  std::string chip;         // FTDI, CH340, PL2303, CP210x, built-in, ...; empty: not known
  PortAccess access = PortAccess::kUnknown;
  std::string accessFix;    // when denied: the one line that lets this user open it
  std::string group;        // the group that owns the device (a name, or the number); empty: not told
  int latencyMs = -1;       // the FTDI latency timer; -1: not told
  std::vector<std::string> aliases;  // <root>/dev/serial/by-id/... links to this device
};

// COMn means /dev/ttySn-1; every other device has no number (0).
int ComNumberOf(const std::string& device);

// The chip family a kernel driver stands for ("" when the driver says nothing of it).
std::string ChipOfDriver(const std::string& driver);

// What lets `ids` open a device they may not open: the group to join (or a new login
// when the user is in it but this session is not), else who may.
std::string AccessFixFor(const DeviceOwnership& file, const ProcessIds& ids, const std::string& groupName,
                         const std::vector<std::string>& groupMembers, const std::string& ownerName);

// Where a port's details are read: the device folder and the ttys' sysfs folder.
struct SerialPortFolders {
  std::string dev;          // /dev
  std::string sysClassTty;  // /sys/class/tty
};
SerialPortFolders FoldersBelow(const std::string& root);

// The ttyS*, ttyUSB* and ttyACM* devices of `folders.dev` and the device names in
// `moreNames`, COM ports first, then by name. Built-in ports that the kernel reports
// without a UART are left out. A detail that cannot be read is left empty or unknown;
// the port is still listed.
std::vector<SerialPortInfo> ListSerialPorts(const SerialPortFolders& folders, const ProcessIds& ids,
                                            const std::vector<std::string>& moreNames = {});
// Below "/" the ports libserialport knows under other names (ttyAMA0, rfcomm0, ...)
// are listed too.
std::vector<SerialPortInfo> ListSerialPorts(const std::string& root = "/");

// The latency timer above which an FTDI adapter makes every turnaround of the link slow.
constexpr int kGoodLatencyMs = 1;

}  // namespace rz
