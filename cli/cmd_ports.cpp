// SPDX-License-Identifier: MIT
// `ports`: the machine's serial ports with their drivers, whether this user may open
// them and what to change when not; `--lines` and `--test` look at one port.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/ports.h"
#include "cli/text_width.h"
#include "link/sio.h"

namespace rz::cli {

// Turns what the machine's device and system folders tell about serial ports into a text table,
// and looks closely at one port on request. CmdPorts settles the options first and then takes one
// of three ways: ShowModemLines probes a port's status lines, TestLoopback sends data through the
// port at three rates, and otherwise the scanned ports go through FormatPortTable. The two Format
// functions build a string from finished data and print nothing themselves. ScanDevFolder takes
// its folders from the caller, and no state is kept between calls.
std::vector<SerialPortEntry> ScanDevFolder(const std::string& devFolder, const std::string& sysFolder) {
  return ListSerialPorts(SerialPortFolders{devFolder, sysFolder}, CurrentProcessIds());
}

namespace {

std::string Padded(const std::string& text, size_t width) {
  // The width counts bytes. The size test comes first because width - text.size() is unsigned and
  // would wrap to a huge count for a text longer than its column.
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string OrDash(const std::string& text) { return text.empty() ? "-" : text; }

}  // namespace

std::string FormatPortTable(const std::vector<SerialPortEntry>& ports) {
  if (ports.empty()) return "No serial ports found. A port's device can still be named with --device PATH.\n";
  // Each width starts at its heading's length, so a column is never narrower than its title even
  // when every cell in it is short or empty.
  size_t deviceWidth = std::strlen("DEVICE"), chipWidth = std::strlen("CHIP"), driverWidth = std::strlen("DRIVER");
  for (const auto& p : ports) {
    deviceWidth = std::max(deviceWidth, p.device.size());
    chipWidth = std::max(chipWidth, p.chip.size());
    driverWidth = std::max(driverWidth, p.driver.size());
  }
  // The PORT column is fixed at 6, which "COM256" fills exactly. The description comes last and
  // needs no padding.
  auto row = [&](const std::string& device, const std::string& com, const std::string& chip,
                 const std::string& driver, const std::string& description) {
    return Padded(device, deviceWidth) + "  " + Padded(com, 6) + "  " + Padded(chip, chipWidth) + "  " +
           Padded(driver, driverWidth) + "  " + description + "\n";
  };
  std::string text = row("DEVICE", "PORT", "CHIP", "DRIVER", "DESCRIPTION");
  bool someWithoutNumber = false;
  for (const auto& p : ports) {
    text += row(p.device, p.comNumber ? "COM" + std::to_string(p.comNumber) : "-", OrDash(p.chip),
                OrDash(p.driver), EscapeControls(p.description));
    // A negative latency falls through both tests and prints nothing. A value from 0 to
    // kGoodLatencyMs gets the plain line, and a higher one gets the advice with the port's own
    // name in the path.
    if (p.latencyMs > kGoodLatencyMs)
      text += "  latency timer " + std::to_string(p.latencyMs) +
              " ms: every reply waits up to that long; 1 ms is best (the package's udev rule sets it"
              " when the adapter is plugged in; now: echo 1 | sudo tee /sys/bus/usb-serial/devices/" +
              p.name + "/latency_timer)\n";
    else if (p.latencyMs >= 0)
      text += "  latency timer " + std::to_string(p.latencyMs) + " ms\n";
    if (p.access == PortAccess::kDenied) text += "  you may not open it: " + EscapeControls(p.accessFix) + "\n";
    for (const auto& alias : p.aliases) text += "  also " + EscapeControls(alias) + "\n";
    if (!p.comNumber) someWithoutNumber = true;
  }
  text += someWithoutNumber ? "\nPorts without a COM number are used with --device PATH; COMn is --port n.\n"
                            : "\nCOMn is --port n.\n";
  return text;
}

namespace {

const char* FlowText(FlowCheck flow) {
  switch (flow) {
    case FlowCheck::kNotAvailable: return "RTS/CTS not available (the device has no modem lines)";
    case FlowCheck::kHolds: return "RTS/CTS flow control holds the output";
    case FlowCheck::kCtsDoesNotFollowRts: return "RTS/CTS: CTS did not follow RTS (no RTS-CTS link in the plug or cable)";
    case FlowCheck::kNotHeld: return "RTS/CTS: output went on while CTS was off (the port ignores CTS)";
    case FlowCheck::kNotReleased: return "RTS/CTS: output stayed held after CTS came back";
  }
  // The switch has no default; this is reached only by a value outside the cases above.
  return "";
}

std::string Hex(uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

}  // namespace

std::string FormatLoopbackReport(const std::string& device, const LoopbackReport& report) {
  std::string text;
  for (const auto& r : report.rates) {
    text += std::to_string(r.rate) + " bit/s: ";
    // With nothing returned there is no byte to compare and no flow result worth telling, so only
    // the plug hint is given. A stopped run skips the hint, since its silence may come from the
    // stop.
    if (r.returned == 0 && !r.stopped) {
      text += "no data came back; is the loopback plug on (TX to RX, RTS to CTS)?\n";
      continue;
    }
    // firstDifference is an index into the bytes that came back, so it means a change only while
    // it is below returned. With 256 sent, 200 returned and a first difference at 10, the line
    // names byte 10 and then says 200 of 256 came back.
    if (r.firstDifference < r.returned)
      text += "byte " + std::to_string(r.firstDifference) + " came back changed (sent " + Hex(r.sentByte) +
              ", got " + Hex(r.gotByte) + "); ";
    if (r.returned < r.sent)
      text += std::to_string(r.returned) + " of " + std::to_string(r.sent) + " bytes came back";
    else
      text += "all " + std::to_string(r.sent) + " bytes came back" + (r.bytesGood() ? " unchanged" : "");
    text += r.stopped ? "; stopped\n" : "; " + std::string(FlowText(r.flow)) + "\n";
  }
  if (!report.openFailure.empty()) text += EscapeControls(report.openFailure) + "\n";
  if (report.good()) text += EscapeControls(device) + ": the line works at every rate.\n";
  return text;
}

namespace {

// `ports --lines PATH`: the modem status lines of one port, read without taking it
// over (no lock, no line settings).
int ShowModemLines(const std::string& device) {
  const ModemLinesProbe probe = ProbeModemLines(device);
  if (probe.result == ModemLinesProbe::kCannotOpen) {
    std::fprintf(stderr, "rudazezu2-cli: ports: cannot open %s: %s\n", device.c_str(), probe.reason.c_str());
    return kExitFailed;
  }
  if (probe.result == ModemLinesProbe::kNotSerial) {
    std::fprintf(stderr, "rudazezu2-cli: ports: %s is not a serial port\n", device.c_str());
    return kExitFailed;
  }
  std::printf("%s: %s\n", device.c_str(), DescribeModemLines(probe.lines).c_str());
  // CTS is judged only when the lines could be read; otherwise an unset cts would pass for a real
  // "off".
  if (probe.lines.available && !probe.lines.cts)
    std::printf("CTS off: the other side does not let this port send (RTS/CTS handshake); check the cable.\n");
  return kExitDone;
}

// `ports --test PATH`: the loopback check at the rates the link uses.
int TestLoopback(const std::string& device) {
  const LoopbackReport report = RunLoopbackCheck(device, {9600, 19200, 38400});
  std::fputs(FormatLoopbackReport(device, report).c_str(), stdout);
  std::fflush(stdout);
  return report.good() ? kExitDone : kExitFailed;
}

}  // namespace

int CmdPorts(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  if (int status = ParseCommandArgs("ports", args, {{"lines", true}, {"test", true}}, 0, parsed); status >= 0)
    return status;
  // Checked before either option is acted on, so that a contradictory call does not touch a port.
  if (parsed.Has("lines") && parsed.Has("test")) return UsageError("ports", "--lines and --test exclude each other");
  if (parsed.Has("lines")) {
    if (parsed.Value("lines").empty()) return UsageError("ports", "--lines takes a device path");
    return ShowModemLines(parsed.Value("lines"));
  }
  if (parsed.Has("test")) {
    if (parsed.Value("test").empty()) return UsageError("ports", "--test takes a device path");
    return TestLoopback(parsed.Value("test"));
  }
  std::fputs(FormatPortTable(ListSerialPorts("/")).c_str(), stdout);
  return kExitDone;
}

}  // namespace rz::cli
