// SPDX-License-Identifier: MIT
#include "link/serial_ports.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#ifdef RZ_HAVE_LIBSERIALPORT
#include <libserialport.h>
#endif

namespace rz {

namespace {

// A file that is missing or unreadable yields an empty string, which the callers take as "not
// told". Trailing blanks go because later checks compare the text exactly or want digits only.
std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

// The last part of where a symbolic link points ("" when it is no link).
std::string LinkTargetName(const std::string& path) {
  char target[PATH_MAX];
  // readlink writes no terminating zero, so the returned length alone says where the target ends.
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
  if (n <= 0) return {};
  std::string text(target, static_cast<size_t>(n));
  while (!text.empty() && text.back() == '/') text.pop_back();
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole target is returned;
  // "../../drivers/ftdi_sio" gives "ftdi_sio".
  return text.substr(text.rfind('/') + 1);
}

// At least one digit must follow `from`, so a bare "ttyS" does not pass. The size test comes first
// and also keeps begin() + from inside the string.
bool AllDigits(const std::string& text, size_t from) {
  return text.size() > from &&
         std::all_of(text.begin() + static_cast<long>(from), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ttyS0, ttyUSB12, ttyACM3: the serial devices a PC-8801 cable can hang on.
bool IsSerialName(const std::string& name) {
  // The digits test rejects longer names that share a prefix: "ttySAC0" starts with "ttyS", but
  // "AC0" is not a number.
  for (const std::string prefix : {"ttyS", "ttyUSB", "ttyACM"})
    if (name.compare(0, prefix.size(), prefix) == 0 && AllDigits(name, prefix.size())) return true;
  return false;
}

bool IsBuiltInName(const std::string& name) { return name.compare(0, 4, "ttyS") == 0 && AllDigits(name, 4); }

// Orders ttyUSB2 before ttyUSB10.
bool NameBefore(const std::string& a, const std::string& b) {
  const size_t ad = a.find_first_of("0123456789"), bd = b.find_first_of("0123456789");
  const std::string ap = a.substr(0, ad), bp = b.substr(0, bd);
  if (ap != bp) return ap < bp;
  // Equal prefixes with a number missing on one side, as "ttyS" and "ttyS0", or on both. This must
  // come before the substr calls below, which throw when started at npos.
  if (ad == std::string::npos || bd == std::string::npos) return a < b;
  const std::string an = a.substr(ad), bn = b.substr(bd);
  // Without leading zeros the longer digit string is the larger number, so "2" sorts before "10"
  // with no conversion that could overflow.
  if (an.size() != bn.size()) return an.size() < bn.size();
  return an < bn;
}

// Appends the group's listed members to `members` and returns its name, or the number as text when
// the lookup fails. The entry's strings lie in `buf`, so they are copied out before it is
// released.
std::string GroupName(gid_t gid, std::vector<std::string>& members) {
  std::vector<char> buf(16384);
  group g{};
  group* found = nullptr;
  if (::getgrgid_r(gid, &g, buf.data(), buf.size(), &found) != 0 || !found) return std::to_string(gid);
  for (char** m = found->gr_mem; m && *m; ++m) members.emplace_back(*m);
  return found->gr_name;
}

std::string UserName(uid_t uid) {
  std::vector<char> buf(16384);
  passwd p{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &p, buf.data(), buf.size(), &found) != 0 || !found) return std::to_string(uid);
  return found->pw_name;
}

// When stat fails, the port keeps kUnknown and an empty group. The group is filled in even when
// access is allowed; accessFix only when it is denied.
void ReadAccess(const std::string& path, const ProcessIds& ids, SerialPortInfo& port) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return;
  const DeviceOwnership file{st.st_uid, st.st_gid, st.st_mode};
  std::vector<std::string> members;
  port.group = GroupName(st.st_gid, members);
  if (MayReadWrite(file, ids)) {
    port.access = PortAccess::kAllowed;
    return;
  }
  port.access = PortAccess::kDenied;
  port.accessFix = AccessFixFor(file, ids, port.group, members, UserName(st.st_uid));
}

// The driver of the tty's device. Newer kernels put the serial-base bus ("port", then
// "ctrl") between a built-in port and the device whose driver tells what it is.
std::string DriverOf(const std::string& ttyFolder) {
  std::string device = ttyFolder + "/device";
  // Tries device/driver, device/../driver and device/../../driver. As `device` is a symbolic link,
  // ".." leads to the parent of the real device, not back to the tty's folder. A missing driver
  // link gives an empty name, which also ends the search.
  for (int up = 0; up < 3; ++up, device += "/..") {
    const std::string driver = LinkTargetName(device + "/driver");
    if (driver != "port" && driver != "ctrl") return driver;
  }
  return {};
}

// The USB adapter's maker and product, from the USB device above the tty's device
// (one level up for ttyACM, two for usb-serial ports).
std::string UsbDescription(const std::string& ttyFolder) {
  for (const char* up : {"/device/..", "/device/../.."}) {
    const std::string product = ReadFirstLine(ttyFolder + up + "/product");
    const std::string maker = ReadFirstLine(ttyFolder + up + "/manufacturer");
    if (!product.empty() || !maker.empty())
      return "USB: " + maker + (maker.empty() || product.empty() ? "" : " ") + product;
  }
  return {};
}

// The ports of this machine that libserialport finds, as names in /dev.
std::vector<std::string> LibraryPortNames() {
  std::vector<std::string> names;
#ifdef RZ_HAVE_LIBSERIALPORT
  struct sp_port** list = nullptr;
  if (sp_list_ports(&list) != SP_OK) return names;
  for (int i = 0; list[i]; ++i) {
    const std::string path = sp_get_port_name(list[i]);
    // Only names directly in /dev are kept, since the listing joins each one to its device folder
    // again: "/dev/ttyAMA0" becomes "ttyAMA0", while a path with a further folder is dropped.
    if (path.compare(0, 5, "/dev/") == 0 && path.find('/', 5) == std::string::npos) names.push_back(path.substr(5));
  }
  sp_free_port_list(list);
#endif
  return names;
}

}  // namespace

ProcessIds CurrentProcessIds() {
  ProcessIds ids;
  ids.uid = ::geteuid();
  ids.gid = ::getegid();
  // A size of 0 asks only for the number of groups; the second call fetches them, and the list is
  // then cut to what it delivered, or emptied if it failed.
  const int n = ::getgroups(0, nullptr);
  if (n > 0) {
    ids.groups.resize(static_cast<size_t>(n));
    const int got = ::getgroups(n, ids.groups.data());
    ids.groups.resize(got > 0 ? static_cast<size_t>(got) : 0);
  }
  ids.userName = UserName(ids.uid);
  return ids;
}

// Exactly one class of bits decides, as in the kernel: an owner facing mode 0066 is refused
// although group and others may read and write. Both bits of the class must be set.
bool MayReadWrite(const DeviceOwnership& file, const ProcessIds& ids) {
  if (ids.uid == 0) return true;
  mode_t need = 0;
  if (ids.uid == file.owner) {
    need = S_IRUSR | S_IWUSR;
  } else if (ids.gid == file.group ||
             std::find(ids.groups.begin(), ids.groups.end(), file.group) != ids.groups.end()) {
    need = S_IRGRP | S_IWGRP;
  } else {
    need = S_IROTH | S_IWOTH;
  }
  return (file.mode & need) == need;
}

std::string AccessFixFor(const DeviceOwnership& file, const ProcessIds& ids, const std::string& groupName,
                         const std::vector<std::string>& groupMembers, const std::string& ownerName) {
  const mode_t groupRw = S_IRGRP | S_IWGRP;
  const bool groupMay = (file.mode & groupRw) == groupRw;
  const bool inGroup = ids.gid == file.group ||
                       std::find(ids.groups.begin(), ids.groups.end(), file.group) != ids.groups.end();
  // Joining the group helps only if its bits grant both read and write and the user is not the
  // owner, because an owner is judged by the owner bits alone.
  if (groupMay && !inGroup && ids.uid != file.owner) {
    // `groupMembers` comes from the group database, `ids.groups` from the running process; a name
    // found only in the former means the membership has not reached this session.
    if (!ids.userName.empty() &&
        std::find(groupMembers.begin(), groupMembers.end(), ids.userName) != groupMembers.end())
      return "log out and in again: you are in the group " + groupName + ", but this session started before";
    return "sudo adduser $USER " + groupName + "   (then log out and in again)";
  }
  return "only " + ownerName + (groupMay ? " and the group " + groupName : "") +
         " may open it; a udev rule or sudo chmod can give access";
}

int ComNumberOf(const std::string& device) {
  static const std::string kPrefix = "/dev/ttyS";
  if (device.compare(0, kPrefix.size(), kPrefix) != 0 || !AllDigits(device, kPrefix.size())) return 0;
  const std::string digits = device.substr(kPrefix.size());
  // Three digits at most keep atoi within range. ttyS0 gives 1 and ttyS255 gives 256, while
  // ttyS256 gives 0.
  if (digits.size() > 3) return 0;
  const int n = std::atoi(digits.c_str());
  return n <= 255 ? n + 1 : 0;
}

std::string ChipOfDriver(const std::string& driver) {
  static const struct {
    const char* driver;
    const char* chip;
  } kChips[] = {
      {"ftdi_sio", "FTDI"},     {"ch341", "CH340"},      {"ch341-uart", "CH340"},      {"pl2303", "PL2303"},
      {"cp210x", "CP210x"},     {"cdc_acm", "USB CDC-ACM"}, {"serial8250", "built-in"}, {"serial", "built-in"},
      {"dw-apb-uart", "built-in"},
  };
  for (const auto& c : kChips)
    if (driver == c.driver) return c.chip;
  if (driver.compare(0, 5, "8250_") == 0) return "built-in";
  return {};
}

SerialPortFolders FoldersBelow(const std::string& root) {
  // Stripping the slashes turns "/" into an empty base, so the result is "/dev" and not "//dev".
  std::string base = root;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return {base + "/dev", base + "/sys/class/tty"};
}

std::vector<SerialPortInfo> ListSerialPorts(const SerialPortFolders& folders, const ProcessIds& ids,
                                            const std::vector<std::string>& moreNames) {
  std::vector<SerialPortInfo> found;
  DIR* dir = ::opendir(folders.dev.c_str());
  // Without a device folder the list is empty, whatever `moreNames` holds.
  if (!dir) return found;
  std::vector<std::string> names;
  while (dirent* ent = ::readdir(dir))
    if (IsSerialName(ent->d_name)) names.emplace_back(ent->d_name);
  ::closedir(dir);
  // These names skip the IsSerialName filter, so other kinds of port get in; one already found in
  // the folder is not listed twice.
  for (const std::string& name : moreNames)
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);

  for (const std::string& name : names) {
    const std::string tty = folders.sysClassTty + "/" + name;
    // The kernel keeps a ttyS for every possible built-in port; "type" 0 means no UART
    // answers there.
    if (IsBuiltInName(name) && ReadFirstLine(tty + "/type") == "0") continue;
    SerialPortInfo port;
    port.name = name;
    port.device = folders.dev + "/" + name;
    // Built from "/dev/" and not from port.device, so a port below a fixture root gets its COM
    // number too.
    port.comNumber = ComNumberOf("/dev/" + name);
    port.driver = DriverOf(tty);
    port.chip = ChipOfDriver(port.driver);
    port.description = UsbDescription(tty);
    if (port.description.empty()) port.description = IsBuiltInName(name) ? "built-in serial port" : "serial port";
    if (port.driver == "ftdi_sio") {
      const std::string latency = ReadFirstLine(tty + "/device/latency_timer");
      // Empty or non-numeric text leaves latencyMs at -1, and the length limit keeps atoi in
      // range.
      if (AllDigits(latency, 0) && latency.size() <= 3) port.latencyMs = std::atoi(latency.c_str());
    }
    ReadAccess(port.device, ids, port);
    found.push_back(std::move(port));
  }

  // The stable names under serial/by-id, with the device each points to.
  const std::string byIdFolder = folders.dev + "/serial/by-id";
  if (DIR* byId = ::opendir(byIdFolder.c_str())) {
    while (dirent* ent = ::readdir(byId)) {
      const std::string alias = ent->d_name;
      if (alias == "." || alias == "..") continue;
      const std::string target = LinkTargetName(byIdFolder + "/" + alias);
      // Links are matched by the last part of their target, so one that points to a device not in
      // the list is dropped.
      for (auto& port : found)
        if (port.name == target) port.aliases.push_back(byIdFolder + "/" + alias);
    }
    ::closedir(byId);
  }

  // Ports with a COM number come first in numeric order, the rest by name: ttyS0, ttyS4, ttyACM0,
  // ttyUSB2, ttyUSB10.
  std::sort(found.begin(), found.end(), [](const SerialPortInfo& a, const SerialPortInfo& b) {
    if ((a.comNumber == 0) != (b.comNumber == 0)) return a.comNumber != 0;
    if (a.comNumber != b.comNumber) return a.comNumber < b.comNumber;
    return NameBefore(a.name, b.name);
  });
  // readdir promises no order, so sorting keeps the aliases the same from one listing to the next.
  for (auto& port : found) std::sort(port.aliases.begin(), port.aliases.end());
  return found;
}

std::vector<SerialPortInfo> ListSerialPorts(const std::string& root) {
  // An empty root or one of slashes only means the running system. libserialport reports the real
  // machine's ports, which must not mix into a fixture tree.
  const bool system = root.find_first_not_of('/') == std::string::npos;
  return ListSerialPorts(FoldersBelow(root), CurrentProcessIds(), system ? LibraryPortNames() : std::vector<std::string>{});
}

}  // namespace rz
