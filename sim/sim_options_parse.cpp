#include "sim/sim_options_parse.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "image/d88.h"

namespace rz::sim {

namespace {

bool ToInt(const std::string& s, int& v, int lo, int hi) {
  if (s.empty()) return false;
  char* end = nullptr;
  const long x = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || x < lo || x > hi) return false;
  v = static_cast<int>(x);
  return true;
}

}  // namespace

const char* SimUsage() {
  return "usage: rudazezu2-sim [--link PATH] [--disk FILE.D88[:N]] [--disk2 FILE.D88[:N]] [--no-disk]\n"
         "                     [--insert-after K] [--protect] [--roms DIR] [--rom-mask M]\n"
         "                     [--version MAJ.MIN] [--2d-only] [--fixed-rate] [--pace RATE]\n"
         "                     [--track-ms MS] [--upload-into FILE] [--xoff-after N --xoff-ms MS]\n"
         "                     [--fault KIND@K[:MS][xCOUNT] ...] [--record FILE.D88] [--verbose]\n"
         "  fault kinds: corrupt, drop, noise, refuse, noack, stall, hangup, corrupt-write\n";
}

bool ParseFault(const std::string& text, Fault& fault) {
  const size_t at = text.find('@');
  if (at == std::string::npos) return false;
  const std::string kind = text.substr(0, at);
  if (kind == "corrupt") fault.kind = FaultKind::CorruptChar;
  else if (kind == "drop") fault.kind = FaultKind::DropChar;
  else if (kind == "noise") fault.kind = FaultKind::NoiseBeforePacket;
  else if (kind == "refuse") fault.kind = FaultKind::RefuseCommand;
  else if (kind == "noack") fault.kind = FaultKind::NoAck;
  else if (kind == "stall") fault.kind = FaultKind::Stall;
  else if (kind == "hangup") fault.kind = FaultKind::HangUp;
  else if (kind == "corrupt-write") fault.kind = FaultKind::CorruptWrite;
  else return false;
  std::string rest = text.substr(at + 1);
  fault.count = 1;
  fault.millis = 0;
  const size_t x = rest.find('x');
  if (x != std::string::npos) {
    if (!ToInt(rest.substr(x + 1), fault.count, 1, 1 << 30)) return false;
    rest.resize(x);
  }
  const size_t colon = rest.find(':');
  if (colon != std::string::npos) {
    if (!ToInt(rest.substr(colon + 1), fault.millis, 0, 1 << 30)) return false;
    rest.resize(colon);
  }
  return ToInt(rest, fault.at, 1, 1 << 30);
}

bool LoadDiskFromFile(const std::string& path, int number, std::vector<uint8_t>& disk, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t offset = 0;
  for (int i = 1;; ++i) {
    if (offset + kDiskHeaderSize > bytes.size()) {
      error = path + ": no disk " + std::to_string(number);
      return false;
    }
    const uint32_t size = GetLe32(bytes.data() + offset + 28);
    if (size == kUnfinishedDiskMarker || size < static_cast<uint32_t>(kDiskHeaderSize) || size > kLargestDiskSize) {
      error = path + ": no disk " + std::to_string(number);
      return false;
    }
    if (i == number) {
      const size_t end = std::min(bytes.size(), offset + size);
      disk.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.begin() + static_cast<std::ptrdiff_t>(end));
      return true;
    }
    offset += size;
  }
}

bool ParseSimCommandLine(const std::vector<std::string>& args, SimCommandLine& out, std::string& error) {
  SimOptions& o = out.options;
  o.drives[0].disk = VirtualClient::SampleDisk();
  bool protect = false;
  int insertAfter = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    auto number = [&](int& v, int lo, int hi) {
      std::string s;
      if (!value(s)) return false;
      if (!ToInt(s, v, lo, hi)) {
        error = a + ": bad number " + s;
        return false;
      }
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--link") {
      if (!value(out.linkPath)) return false;
    } else if (a == "--disk" || a == "--disk2") {
      if (!value(v)) return false;
      int n = 1;
      const size_t colon = v.rfind(':');
      if (colon != std::string::npos && colon + 1 < v.size() && ToInt(v.substr(colon + 1), n, 1, 1 << 20)) {
        v.resize(colon);
      }
      if (!LoadDiskFromFile(v, n, o.drives[a == "--disk" ? 0 : 1].disk, error)) return false;
    } else if (a == "--no-disk") {
      o.drives[0].disk.clear();
    } else if (a == "--insert-after") {
      if (!number(insertAfter, 0, 1 << 20)) return false;
    } else if (a == "--protect") {
      protect = true;
    } else if (a == "--roms") {
      if (!value(o.romFolder)) return false;
    } else if (a == "--rom-mask") {
      int m = 0;
      if (!value(v)) return false;
      char* end = nullptr;
      const long x = std::strtol(v.c_str(), &end, 0);
      if (*end != '\0' || x < 0 || x > 255) {
        error = "--rom-mask: bad mask " + v;
        return false;
      }
      m = static_cast<int>(x);
      o.romMask = static_cast<uint8_t>(m);
    } else if (a == "--version") {
      if (!value(v)) return false;
      const size_t dot = v.find('.');
      int major = 0, minor = 0;
      if (dot == std::string::npos || !ToInt(v.substr(0, dot), major, 0, 255) ||
          !ToInt(v.substr(dot + 1), minor, 0, 255)) {
        error = "--version: expected MAJ.MIN, got " + v;
        return false;
      }
      o.versionMajor = static_cast<uint8_t>(major);
      o.versionMinor = static_cast<uint8_t>(minor);
    } else if (a == "--2d-only") {
      o.hdDrives = 0;
    } else if (a == "--fixed-rate") {
      o.variableRate = 0;
    } else if (a == "--pace") {
      if (!number(o.paceRate, 0, 1 << 24)) return false;
    } else if (a == "--track-ms") {
      if (!number(o.trackReadMillis, 0, 1 << 24)) return false;
    } else if (a == "--upload-into") {
      if (!value(o.uploadFile)) return false;
    } else if (a == "--xoff-after") {
      if (!number(o.xoffAfterBytes, 0, 1 << 30)) return false;
    } else if (a == "--xoff-ms") {
      if (!number(o.xoffMillis, 0, 1 << 30)) return false;
    } else if (a == "--fault") {
      if (!value(v)) return false;
      Fault f{FaultKind::CorruptChar};
      if (!ParseFault(v, f)) {
        error = "--fault: expected KIND@K[:MS][xCOUNT], got " + v;
        return false;
      }
      o.faults.push_back(f);
    } else if (a == "--record") {
      if (!value(o.recordFile)) return false;
    } else if (a == "--verbose" || a == "-v") {
      o.verbose = true;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  for (DriveState& d : o.drives) {
    d.writeProtected = protect;
    d.insertAfterPrompts = insertAfter;
  }
  return true;
}

}  // namespace rz::sim
