// SPDX-License-Identifier: MIT
// The serial port listing against a fixture tree that stands for / (its dev and sys
// folders laid out as the kernel lays them out), and the rule that decides whether a
// user may open a device.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "cli/ports.h"
#include "link/serial_ports.h"
#include "support/cli_process.h"

namespace rz {
namespace {

using test::TempFolder;

// Works like mkdir -p: each slash after the first marks a prefix to create, so "/a/b" makes "/a"
// and then "/a/b". Results of mkdir are ignored on purpose, since most prefixes exist already; a
// real failure shows up later, when something is put into the folder. The search starts at index 1
// so that the leading slash does not yield an empty name.
void MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), 0755);
    // The test has to follow mkdir: with no slash left, substr(0, npos) is the whole path, and
    // this pass makes the last folder. Going on would also wrap npos + 1 to 0 and start the search
    // again from the front.
    if (slash == std::string::npos) break;
  }
}

// Writes exactly the characters given. Callers add the newline themselves where the file stands
// for a sysfs attribute.
void WriteText(const std::string& path, const std::string& text) {
  test::WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The arguments go in the order of symlink(): what the link points to, then where it is. An entry
// already present at `at` fails the test, but ASSERT leaves only this function, so the caller
// carries on.
void Link(const std::string& target, const std::string& at) { ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at; }

// A fixture root: the kernel's device tree for each port, /sys/class/tty links into
// it, and the device files with the modes the test gives them.
class PortTree {
 public:
  // symlink() does not create missing parent folders, so the places that receive links must exist
  // before a port is added.
  explicit PortTree(const std::string& root) : root_(root) {
    MakeFolders(root_ + "/dev/serial/by-id");
    MakeFolders(root_ + "/sys/class/tty");
    MakeFolders(root_ + "/sys/bus/usb-serial/drivers");
    MakeFolders(root_ + "/sys/bus/usb/drivers/cdc_acm");
    MakeFolders(root_ + "/sys/bus/platform/drivers/serial8250");
  }

  // A USB adapter: the USB device with maker and product, the interface, and for
  // usb-serial drivers the port device below it that names the driver.
  std::string UsbAdapter(const std::string& tty, const std::string& driver, const std::string& maker,
                         const std::string& product) {
    // The tty name is part of the path, which keeps adapters apart: ttyUSB0 becomes usb1/1-ttyUSB0
    // with the interface 1-ttyUSB0:1.0 below it.
    const std::string usb = root_ + "/sys/devices/usb1/1-" + tty;
    const std::string interface = usb + "/1-" + tty + ":1.0";
    MakeFolders(interface);
    // An empty maker leaves a file with only a newline, which is how the ttyUSB1 row checks that
    // the description has no gap for it.
    WriteText(usb + "/manufacturer", maker + "\n");
    WriteText(usb + "/product", product + "\n");
    std::string device = interface;
    std::string driverFolder = root_ + "/sys/bus/usb/drivers/" + driver;
    // cdc_acm binds to the interface itself, so its tty sits at interface/tty/ttyACM0. The others
    // get one more level, interface/ttyUSB0/tty/ttyUSB0, and their driver lives on the usb-serial
    // bus instead of the usb bus.
    if (driver != "cdc_acm") {
      device = interface + "/" + tty;
      driverFolder = root_ + "/sys/bus/usb-serial/drivers/" + driver;
    }
    MakeFolders(device + "/tty/" + tty);
    MakeFolders(driverFolder);
    // The driver is known only by the last part of this link's target. The next two links form a
    // loop a reader can walk both ways: from the class folder to the tty, and from the tty back to
    // its device. All targets begin with root_, so following them stays inside the fixture.
    Link(driverFolder, device + "/driver");
    Link(device + "/tty/" + tty, root_ + "/sys/class/tty/" + tty);
    Link(device, device + "/tty/" + tty + "/device");
    // Handed back so that a test can put further attributes, such as latency_timer, beside the
    // driver link.
    return device;
  }

  // A built-in port; `type` 0 is what the kernel shows where no UART answers.
  void BuiltIn(const std::string& tty, const std::string& type) {
    // All ports made here share this one device, as the lines below have to allow for.
    const std::string device = root_ + "/sys/devices/platform/serial8250";
    const std::string ttyFolder = device + "/tty/" + tty;
    MakeFolders(ttyFolder);
    WriteText(ttyFolder + "/type", type + "\n");
    // Only the first port creates the shared driver link; a second symlink() at the same place
    // would fail with EEXIST. access() follows the link, so this check also relies on the
    // serial8250 folder made in the constructor.
    if (::access((device + "/driver").c_str(), F_OK) != 0) Link(root_ + "/sys/bus/platform/drivers/serial8250", device + "/driver");
    Link(device, ttyFolder + "/device");
    Link(ttyFolder, root_ + "/sys/class/tty/" + tty);
  }

  // A built-in port as newer kernels show it: the tty's device is a "port" of the
  // serial-base bus, below a "ctrl", below the device the real driver has.
  void BuiltInBehindSerialBase(const std::string& tty, const std::string& driver) {
    // The device path is fixed, so a tree can hold one such port: a second call would find the
    // driver link already there and fail.
    const std::string device = root_ + "/sys/devices/pnp0/00:01";
    const std::string port = device + "/00:01:0/00:01:0.0";
    const std::string base = root_ + "/sys/bus/serial-base/drivers";
    MakeFolders(port + "/tty/" + tty);
    MakeFolders(base + "/port");
    MakeFolders(base + "/ctrl");
    MakeFolders(root_ + "/sys/bus/pnp/drivers/" + driver);
    // Three levels now carry a driver link: "port" nearest to the tty, "ctrl" above it, and the
    // real driver at the top. The ttyS3 row expects "serial", so a listing that stops at the
    // nearest link fails.
    Link(root_ + "/sys/bus/pnp/drivers/" + driver, device + "/driver");
    Link(base + "/ctrl", device + "/00:01:0/driver");
    Link(base + "/port", port + "/driver");
    // Any value but 0 would do to say that a UART answers; compare ttyS1, which has 0 and must not
    // be listed.
    WriteText(port + "/tty/" + tty + "/type", "4\n");
    Link(port, port + "/tty/" + tty + "/device");
    Link(port + "/tty/" + tty, root_ + "/sys/class/tty/" + tty);
  }

  // Makes an ordinary file, which needs no root rights and belongs to whoever runs the test. The
  // mode is set with chmod because, unlike a mode given at creation, it is not cut down by the
  // umask.
  void DeviceFile(const std::string& tty, mode_t mode) {
    WriteText(root_ + "/dev/" + tty, "");
    ASSERT_EQ(::chmod((root_ + "/dev/" + tty).c_str(), mode), 0);
  }

 private:
  std::string root_;
};

// Someone who owns none of the files and is in none of their groups.
ProcessIds Stranger() {
  ProcessIds ids;
  // The id must be neither 0 nor that of the user running the test, who owns the fixture's files.
  // Otherwise ttyACM0 with mode 0660 would be open to the stranger and its kDenied row would fail.
  ids.uid = 4242;
  ids.gid = 4242;
  ids.userName = "nobody-here";
  return ids;
}

// Eleven device files go in and nine ports must come out. Only ttyACM0 has a mode that shuts the
// stranger out.
TEST(SerialPortListing, ReadsDriverChipLatencyAndAccessFromTheTree) {
  TempFolder folder;
  const std::string root = folder.path();
  PortTree tree(root);
  const std::string ftdi = tree.UsbAdapter("ttyUSB0", "ftdi_sio", "FTDI", "FT232R USB UART");
  // The timer file lies in the port's device folder. Ports without it must report -1, even
  // ttyUSB3, which has the same driver.
  WriteText(ftdi + "/latency_timer", "16\n");
  tree.UsbAdapter("ttyUSB1", "ch341-uart", "", "USB Serial");
  tree.UsbAdapter("ttyUSB2", "pl2303", "Prolific Technology Inc.", "USB-Serial Controller");
  tree.UsbAdapter("ttyUSB10", "cp210x", "Silicon Labs", "CP2102 USB to UART Bridge Controller");
  tree.UsbAdapter("ttyUSB3", "ftdi_sio", "FTDI", "FT231X USB UART");  // no latency_timer to read
  tree.UsbAdapter("ttyACM0", "cdc_acm", "Arduino", "Uno");
  tree.BuiltIn("ttyS0", "4");
  tree.BuiltIn("ttyS1", "0");
  tree.BuiltInBehindSerialBase("ttyS3", "serial");
  tree.DeviceFile("ttyUSB0", 0666);
  tree.DeviceFile("ttyUSB1", 0666);
  tree.DeviceFile("ttyUSB2", 0666);
  tree.DeviceFile("ttyUSB10", 0666);
  tree.DeviceFile("ttyUSB3", 0666);
  tree.DeviceFile("ttyACM0", 0660);
  tree.DeviceFile("ttyS0", 0666);
  tree.DeviceFile("ttyS1", 0666);
  tree.DeviceFile("ttyS2", 0666);  // nothing in sys for it
  tree.DeviceFile("ttyS3", 0666);
  tree.DeviceFile("tty1", 0666);
  // A relative target counts from the folder of the link: two levels up from dev/serial/by-id is
  // dev, so this reaches dev/ttyUSB0.
  Link("../../ttyUSB0", root + "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0");

  // The root is given with a trailing slash, yet the device paths checked below have a single
  // slash before "dev".
  const auto ports = ListSerialPorts(FoldersBelow(root + "/"), Stranger());
  std::vector<std::string> names;
  for (const auto& p : ports) names.push_back(p.name);
  // ttyS1 has no UART and tty1 is no serial port; COM ports first, numbers in order.
  EXPECT_EQ(names, (std::vector<std::string>{"ttyS0", "ttyS2", "ttyS3", "ttyACM0", "ttyUSB0", "ttyUSB1", "ttyUSB2",
                                             "ttyUSB3", "ttyUSB10"}));
  // Keyed by name so that the rows below need not follow the order of the listing, which is
  // checked separately above.
  std::map<std::string, SerialPortInfo> byName;
  for (const auto& p : ports) byName[p.name] = p;

  const struct {
    const char* name;
    const char* driver;
    const char* chip;
    const char* description;
    // The COM number is one more than the ttyS number, so ttyS2 is 3; 0 stands for a port that has
    // none.
    int com;
    int latency;
    PortAccess access;
  } cases[] = {
      {"ttyUSB0", "ftdi_sio", "FTDI", "USB: FTDI FT232R USB UART", 0, 16, PortAccess::kAllowed},
      {"ttyUSB1", "ch341-uart", "CH340", "USB: USB Serial", 0, -1, PortAccess::kAllowed},
      {"ttyUSB2", "pl2303", "PL2303", "USB: Prolific Technology Inc. USB-Serial Controller", 0, -1,
       PortAccess::kAllowed},
      {"ttyUSB10", "cp210x", "CP210x", "USB: Silicon Labs CP2102 USB to UART Bridge Controller", 0, -1,
       PortAccess::kAllowed},
      {"ttyUSB3", "ftdi_sio", "FTDI", "USB: FTDI FT231X USB UART", 0, -1, PortAccess::kAllowed},
      {"ttyACM0", "cdc_acm", "USB CDC-ACM", "USB: Arduino Uno", 0, -1, PortAccess::kDenied},
      {"ttyS0", "serial8250", "built-in", "built-in serial port", 1, -1, PortAccess::kAllowed},
      {"ttyS2", "", "", "built-in serial port", 3, -1, PortAccess::kAllowed},
      {"ttyS3", "serial", "built-in", "built-in serial port", 4, -1, PortAccess::kAllowed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Must stop the test on a missing name, because operator[] would quietly add an empty entry
    // and the checks below would report misleading differences.
    ASSERT_EQ(byName.count(c.name), 1u);
    const SerialPortInfo& p = byName[c.name];
    EXPECT_EQ(p.device, root + "/dev/" + c.name);
    EXPECT_EQ(p.driver, c.driver);
    EXPECT_EQ(p.chip, c.chip);
    EXPECT_EQ(p.description, c.description);
    EXPECT_EQ(p.comNumber, c.com);
    EXPECT_EQ(p.latencyMs, c.latency);
    EXPECT_EQ(p.access, c.access);
    // Holds both ways: a denied port must come with advice, and an allowed one must not.
    EXPECT_EQ(p.accessFix.empty(), c.access != PortAccess::kDenied);
  }
  EXPECT_EQ(byName["ttyUSB0"].aliases,
            std::vector<std::string>{root + "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0"});
  // The one line for the port the stranger may not open names the device's group.
  EXPECT_NE(byName["ttyACM0"].accessFix.find("sudo adduser $USER " + byName["ttyACM0"].group),
            std::string::npos)
      << byName["ttyACM0"].accessFix;
}

// The folder is never created, so this covers a root without dev or sys: the result is an empty
// list and not an error.
TEST(SerialPortListing, AMissingDeviceFolderListsNothing) {
  TempFolder folder;
  EXPECT_TRUE(ListSerialPorts(FoldersBelow(folder.File("none")), Stranger()).empty());
}

// The ids pick one class, owner before group before others, and only that class's bits count; both
// read and write are needed. With mode 0460 the owner has read alone and is refused although the
// group could write. With 0606 a dialout member gets the group's 0 and is refused although
// strangers may.
TEST(SerialPortAccess, ModeBitsAgainstTheEffectiveIds) {
  const uid_t kOwner = 1000, kOther = 1001;
  const gid_t kDialout = 20, kUsers = 100;
  const struct {
    const char* what;
    uid_t uid;
    gid_t gid;
    // Supplementary groups only. The primary group is in gid, and one row leaves this list empty
    // to show that gid counts by itself.
    std::vector<gid_t> groups;
    mode_t mode;
    bool may;
  } cases[] = {
      {"root may always", 0, 0, {}, 0000, true},
      {"owner by the owner bits", kOwner, kUsers, {}, 0600, true},
      {"owner without write", kOwner, kUsers, {}, 0460, false},
      {"owner is not helped by the group bits", kOwner, kDialout, {}, 0060, false},
      {"member through the primary group", kOther, kDialout, {}, 0660, true},
      {"member through a supplementary group", kOther, kUsers, {kUsers, kDialout}, 0660, true},
      {"member with read only", kOther, kDialout, {}, 0640, false},
      {"member is not helped by the others' bits", kOther, kDialout, {}, 0606, false},
      {"stranger by the others' bits", kOther, kUsers, {kUsers}, 0666, true},
      {"stranger on a dialout device", kOther, kUsers, {kUsers}, 0660, false},
  };
  for (const auto& c : cases) {
    ProcessIds ids;
    ids.uid = c.uid;
    ids.gid = c.gid;
    ids.groups = c.groups;
    EXPECT_EQ(MayReadWrite(DeviceOwnership{kOwner, kDialout, c.mode}, ids), c.may) << c.what;
  }
}

// The device belongs to root and group 20, while the session has only group 1000, so access is
// refused in each row. What differs is the advice, chosen from the mode and the member list.
TEST(SerialPortAccess, TheLineThatFixesIt) {
  const struct {
    const char* what;
    mode_t mode;
    // Who the group lists as members, as opposed to me.groups, which is what the session holds.
    // "me" listed here but without group 20 in the session means the membership is newer than the
    // login. With mode 0600 membership does not help at all, so joining is not advised.
    std::vector<std::string> members;
    const char* fix;
  } cases[] = {
      {"join the group", 0660, {"someone"}, "sudo adduser $USER dialout   (then log out and in again)"},
      {"joined after logging in", 0660, {"someone", "me"},
       "log out and in again: you are in the group dialout, but this session started before"},
      {"the group may not either", 0600, {"me"}, "only root may open it; a udev rule or sudo chmod can give access"},
  };
  ProcessIds me;
  me.uid = 1000;
  me.gid = 1000;
  me.groups = {1000};
  me.userName = "me";
  for (const auto& c : cases)
    EXPECT_EQ(AccessFixFor(DeviceOwnership{0, 20, c.mode}, me, "dialout", c.members, "root"), c.fix) << c.what;
}

// Each row lists text that must appear and text that must not, so that advice meant for one kind
// of port does not turn up under another.
TEST(SerialPortTable, SaysWhatTheUserShouldKnowUnderEachPort) {
  SerialPortInfo slow;
  slow.name = "ttyUSB0";
  slow.device = "/dev/ttyUSB0";
  slow.driver = "ftdi_sio";
  slow.chip = "FTDI";
  slow.description = "USB: FTDI FT232R USB UART";
  slow.latencyMs = 16;
  slow.access = PortAccess::kDenied;
  slow.accessFix = "sudo adduser $USER dialout   (then log out and in again)";
  // A copy that differs only in latency and access, so any change in the text comes from those
  // two.
  SerialPortInfo fast = slow;
  fast.latencyMs = 1;
  fast.access = PortAccess::kAllowed;
  fast.accessFix.clear();
  // Chip and driver stay unset, which the table has to show as "-" to keep its columns.
  SerialPortInfo plain;
  plain.name = "ttyS0";
  plain.device = "/dev/ttyS0";
  plain.comNumber = 1;
  plain.description = "built-in serial port";

  const struct {
    const char* what;
    SerialPortInfo port;
    std::vector<std::string> shown;
    std::vector<std::string> notShown;
  } cases[] = {
      {"slow FTDI the user may not open", slow,
       {"/dev/ttyUSB0  -       FTDI  ftdi_sio  USB: FTDI FT232R USB UART\n",
        "  latency timer 16 ms: ", "/sys/bus/usb-serial/devices/ttyUSB0/latency_timer",
        "  you may not open it: sudo adduser $USER dialout   (then log out and in again)\n"},
       {"latency timer 16 ms\n"}},
      {"FTDI at 1 ms", fast, {"  latency timer 1 ms\n"}, {"you may not open it", "1 is best", "sudo tee"}},
      {"built-in port, nothing told", plain,
       {"/dev/ttyS0  COM1    -     -       built-in serial port\n", "COMn is --port n.\n"},
       {"latency", "you may not open it", "Ports without a COM number"}},
  };
  for (const auto& c : cases) {
    // Each port gets a table of its own, so a line printed for one cannot satisfy or spoil the
    // expectations of another.
    const std::string text = cli::FormatPortTable({c.port});
    for (const auto& s : c.shown) EXPECT_NE(text.find(s), std::string::npos) << c.what << ": " << s << "\n" << text;
    for (const auto& s : c.notShown) EXPECT_EQ(text.find(s), std::string::npos) << c.what << ": " << s << "\n" << text;
  }
}

}  // namespace
}  // namespace rz
