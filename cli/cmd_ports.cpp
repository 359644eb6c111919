// `ports`: the machine's serial ports, with a description and the COM port number
// that means each by default.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#ifdef RZ_HAVE_LIBSERIALPORT
#include <libserialport.h>
#endif

#include "cli/commands.h"
#include "cli/ports.h"
#include "cli/text_width.h"
#include "link/sio.h"

namespace rz::cli {

int ComNumberOf(const std::string& device) {
  static const char kPrefix[] = "/dev/ttyS";
  if (device.compare(0, sizeof kPrefix - 1, kPrefix) != 0) return 0;
  std::string digits = device.substr(sizeof kPrefix - 1);
  int n = 0;
  if (!ParseInt(digits, n) || digits[0] == '+' || digits[0] == '-' || n < 0 || n > 255) return 0;
  return n + 1;
}

namespace {

std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

#ifdef RZ_HAVE_LIBSERIALPORT
std::vector<SerialPortEntry> ListWithLibrary() {
  std::vector<SerialPortEntry> found;
  struct sp_port** list = nullptr;
  if (sp_list_ports(&list) != SP_OK) return found;
  for (int i = 0; list[i]; ++i) {
    SerialPortEntry e;
    e.device = sp_get_port_name(list[i]);
    const char* desc = sp_get_port_description(list[i]);
    e.description = desc ? desc : "";
    if (sp_get_port_transport(list[i]) == SP_TRANSPORT_USB) {
      const char* maker = sp_get_port_usb_manufacturer(list[i]);
      const char* product = sp_get_port_usb_product(list[i]);
      std::string usb;
      if (maker && *maker) usb = maker;
      if (product && *product) usb += (usb.empty() ? "" : " ") + std::string(product);
      if (!usb.empty() && usb != e.description)
        e.description += (e.description.empty() ? "" : " - ") + ("USB: " + usb);
    }
    e.comNumber = ComNumberOf(e.device);
    // Built-in ports describe themselves by their bare name, which says nothing.
    std::string bare = e.device.substr(e.device.rfind('/') + 1);
    if (e.description.empty() || e.description == bare)
      e.description = e.comNumber ? "built-in serial port" : "serial port";
    found.push_back(e);
  }
  sp_free_port_list(list);
  return found;
}
#endif

}  // namespace

std::vector<SerialPortEntry> ScanDevFolder(const std::string& devFolder, const std::string& sysFolder) {
  std::vector<SerialPortEntry> found;
  DIR* dir = ::opendir(devFolder.c_str());
  if (!dir) return found;
  static const char* const kPrefixes[] = {"ttyS", "ttyUSB", "ttyACM"};
  while (dirent* ent = ::readdir(dir)) {
    std::string name = ent->d_name;
    bool serial = false;
    for (const char* prefix : kPrefixes) {
      size_t len = std::strlen(prefix);
      if (name.size() > len && name.compare(0, len, prefix) == 0 &&
          std::all_of(name.begin() + static_cast<long>(len), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        serial = true;
    }
    if (!serial) continue;
    SerialPortEntry e;
    e.device = devFolder + "/" + name;
    // The USB adapters tell their product through sysfs; built-in ports do not.
    std::string usbDevice = sysFolder + "/" + name + "/device/..";
    std::string product = ReadFirstLine(usbDevice + "/product");
    std::string maker = ReadFirstLine(usbDevice + "/manufacturer");
    if (!product.empty() || !maker.empty())
      e.description = "USB: " + maker + (maker.empty() || product.empty() ? "" : " ") + product;
    else
      e.description = name.compare(0, 4, "ttyS") == 0 && name.size() > 4 && name[4] >= '0' && name[4] <= '9'
                          ? "built-in serial port"
                          : "serial port";
    e.comNumber = ComNumberOf("/dev/" + name);
    found.push_back(e);
  }
  ::closedir(dir);
  return found;
}

std::vector<SerialPortEntry> ListSerialPorts() {
  std::vector<SerialPortEntry> ports;
#ifdef RZ_HAVE_LIBSERIALPORT
  ports = ListWithLibrary();
#else
  ports = ScanDevFolder("/dev", "/sys/class/tty");
#endif
  // COM ports first in their order, then the rest by name.
  std::sort(ports.begin(), ports.end(), [](const SerialPortEntry& a, const SerialPortEntry& b) {
    if ((a.comNumber == 0) != (b.comNumber == 0)) return a.comNumber != 0;
    if (a.comNumber != b.comNumber) return a.comNumber < b.comNumber;
    return a.device < b.device;
  });
  return ports;
}

namespace {

// `ports --lines PATH`: the modem status lines of one port, read without taking it
// over (no lock, no line settings).
int ShowModemLines(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "rudazezu2-cli: ports: cannot open %s: %s\n", device.c_str(), std::strerror(errno));
    return kExitFailed;
  }
  if (!::isatty(fd)) {
    ::close(fd);
    std::fprintf(stderr, "rudazezu2-cli: ports: %s is not a serial port\n", device.c_str());
    return kExitFailed;
  }
  const ModemLines lines = ReadModemLines(fd);
  ::close(fd);
  std::printf("%s: %s\n", device.c_str(), DescribeModemLines(lines).c_str());
  if (lines.available && !lines.cts)
    std::printf("CTS off: the other side does not let this port send (RTS/CTS handshake); check the cable.\n");
  return kExitDone;
}

}  // namespace

int CmdPorts(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  if (int status = ParseCommandArgs("ports", args, {{"lines", true}}, 0, parsed); status >= 0) return status;
  if (parsed.Has("lines")) {
    if (parsed.Value("lines").empty()) return UsageError("ports", "--lines takes a device path");
    return ShowModemLines(parsed.Value("lines"));
  }
  std::vector<SerialPortEntry> ports = ListSerialPorts();
  if (ports.empty()) {
    std::printf("No serial ports found. A port's device can still be named with --device PATH.\n");
    return kExitDone;
  }
  size_t deviceWidth = std::strlen("DEVICE");
  for (const auto& p : ports) deviceWidth = std::max(deviceWidth, p.device.size());
  std::printf("%-*s  %-6s  %s\n", static_cast<int>(deviceWidth), "DEVICE", "PORT", "DESCRIPTION");
  bool someWithoutNumber = false;
  for (const auto& p : ports) {
    std::string com = p.comNumber ? "COM" + std::to_string(p.comNumber) : "-";
    std::printf("%-*s  %-6s  %s\n", static_cast<int>(deviceWidth), p.device.c_str(), com.c_str(),
                EscapeControls(p.description).c_str());
    if (!p.comNumber) someWithoutNumber = true;
  }
  if (someWithoutNumber)
    std::printf("\nPorts without a COM number are used with --device PATH; COMn is --port n.\n");
  else
    std::printf("\nCOMn is --port n.\n");
  return kExitDone;
}

}  // namespace rz::cli
