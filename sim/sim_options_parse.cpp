// SPDX-License-Identifier: MIT
#include "sim/sim_options_parse.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include "image/d88.h"

namespace rz::sim {

namespace {

// The whole string must be one decimal number within lo..hi. An overflowing number comes back from
// strtol pinned to the limits of long, so the range check turns it away too. On failure v keeps
// its old value, which lets callers preset a default.
bool ToInt(const std::string& s, int& v, int lo, int hi) {
  if (s.empty()) return false;
  char* end = nullptr;
  const long x = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || x < lo || x > hi) return false;
  v = static_cast<int>(x);
  return true;
}

}  // namespace

// The text is written out by hand and nothing ties it to kSimOptions, so a new option or fault
// kind has to be added here as well.
const char* SimUsage() {
  return "usage: rudazezu2-sim [--link PATH] [--disk FILE.D88[:N]] [--disk2 FILE.D88[:N]] [--no-disk]\n"
         "                     [--insert-after K] [--protect] [--roms DIR] [--rom-mask M]\n"
         "                     [--version MAJ.MIN] [--2d-only] [--fixed-rate] [--pace RATE]\n"
         "                     [--track-ms MS] [--upload-into FILE] [--xoff-after N --xoff-ms MS]\n"
         "                     [--fault KIND@K[:MS][xCOUNT] ...] [--marginal T:R:K ...] [--weak T:R ...]\n"
         "                     [--record FILE.D88] [--disks A.D88[:N],B.D88[:N],...] [--verbose]\n"
         "  fault kinds: corrupt, drop, noise, refuse, noack, stall, hangup, corrupt-write,\n"
         "               mute@K:S (line dead S seconds), restart@K (client starts afresh)\n";
}

// Takes the text apart from the back: the count after 'x', then the value after ':', and what is
// left is K. So "stall@3:500x2" gives count 2, millis 500 and at 3, while "drop@7" keeps count 1
// and millis 0. A false return can leave fault partly filled, so the caller must not use it then.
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
  else if (kind == "mute") fault.kind = FaultKind::Mute;
  else if (kind == "restart") fault.kind = FaultKind::Restart;
  else return false;
  std::string rest = text.substr(at + 1);
  fault.count = 1;
  fault.millis = 0;
  // The count goes first because it stands last; left in place, it would make the number after ':'
  // unreadable to ToInt.
  const size_t x = rest.find('x');
  if (x != std::string::npos) {
    if (!ToInt(rest.substr(x + 1), fault.count, 1, 1 << 30)) return false;
    rest.resize(x);
  }
  const size_t colon = rest.find(':');
  if (colon != std::string::npos) {
    if (!ToInt(rest.substr(colon + 1), fault.millis, 0, 1 << 30)) return false;
    rest.resize(colon);
    // A dead line is given in seconds.
    if (fault.kind == FaultKind::Mute) {
      // The limit is checked before the multiplication, as ToInt lets through values up to 1 << 30
      // and a thousand times that overflows an int. "mute@4:10" ends as 10000 ms.
      if (fault.millis > 3600) return false;
      fault.millis *= 1000;
    }
  }
  return ToInt(rest, fault.at, 1, 1 << 30);
}

// A file may hold several disks back to back. The walk hops from header to header by the size each
// one states until it reaches disk `number`, counted from 1. On failure disk is left untouched and
// error names the file.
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
    const uint32_t size = GetLe32(bytes.data() + offset + kDiskSizeOffset);
    // A size smaller than the header ends the search: a size of 0 would keep offset where it is.
    if (size == kUnfinishedDiskMarker || size < static_cast<uint32_t>(kDiskHeaderSize) || size > kLargestDiskSize) {
      error = path + ": no disk " + std::to_string(number);
      return false;
    }
    if (i == number) {
      // A disk whose stated size runs past the end of the file is still taken, cut at the last
      // byte there is.
      const size_t end = std::min(bytes.size(), offset + size);
      disk.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.begin() + static_cast<std::ptrdiff_t>(end));
      return true;
    }
    offset += size;
  }
}

namespace {

struct SimOption {
  const char* names;  // as CLI11 takes them
  bool takesValue;
};

// ApplyOption tells options apart by their first long name, so each entry needs a branch there; a
// name without one is accepted and does nothing.
const SimOption kSimOptions[] = {
    {"-h,--help", false},    {"--link", true},        {"--disk", true},       {"--disk2", true},
    {"--no-disk", false},    {"--insert-after", true}, {"--protect", false},   {"--roms", true},
    {"--rom-mask", true},    {"--version", true},     {"--2d-only", false},   {"--fixed-rate", false},
    {"--pace", true},        {"--track-ms", true},    {"--upload-into", true}, {"--xoff-after", true},
    {"--xoff-ms", true},     {"--fault", true},       {"--record", true},     {"-v,--verbose", false},
    {"--marginal", true},    {"--weak", true},        {"--disks", true},
};

// One option as the command line gave it, in the order given: later ones act on what
// earlier ones set (--no-disk after --disk empties the drive again).
bool ApplyOption(const std::string& a, const std::string& v, SimCommandLine& out, bool& protect, int& insertAfter,
                 std::string& error) {
  SimOptions& o = out.options;
  auto number = [&](int& n, int lo, int hi) {
    if (!ToInt(v, n, lo, hi)) {
      error = a + ": bad number " + v;
      return false;
    }
    return true;
  };
  if (a == "--help") {
    out.help = true;
  } else if (a == "--link") {
    // The link replaces only an earlier link: a typo must not delete a file.
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it and report the type of its
    // target. A path that does not exist yet passes.
    if (::lstat(v.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
      error = "--link: " + v + " exists and is not a symbolic link; it is left as it is";
      return false;
    }
    out.linkPath = v;
  } else if (a == "--disk" || a == "--disk2") {
    int n = 1;
    std::string path = v;
    // Only digits after the last colon count as a disk number: "set.d88:2" is disk 2 of set.d88,
    // while "a:b.d88" stays a path as a whole and means disk 1.
    const size_t colon = v.rfind(':');
    if (colon != std::string::npos && colon + 1 < v.size() &&
        v.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
      if (!ToInt(v.substr(colon + 1), n, 1, 1 << 20)) {
        error = a + ": bad disk number " + v.substr(colon + 1) + " (disks count from 1)";
        return false;
      }
      path.resize(colon);
    }
    if (!LoadDiskFromFile(path, n, o.drives[a == "--disk" ? 0 : 1].disk, error)) return false;
  } else if (a == "--disks") {
    // The floppies of a set, in drive 1 one after the other.
    std::vector<std::vector<uint8_t>> disks;
    size_t pos = 0;
    // The <= lets a trailing comma yield one more, empty item, which is refused below: for "a,"
    // the second round starts at pos 2, the size of the text. An empty value is refused the same
    // way, so disks has at least one entry after the loop.
    while (pos <= v.size()) {
      const size_t comma = std::min(v.find(',', pos), v.size());
      const std::string item = v.substr(pos, comma - pos);
      int n = 1;
      std::string path = item;
      const size_t colon = item.rfind(':');
      if (colon != std::string::npos && colon + 1 < item.size() &&
          item.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
        if (!ToInt(item.substr(colon + 1), n, 1, 1 << 20)) {
          error = a + ": bad disk number " + item.substr(colon + 1) + " (disks count from 1)";
          return false;
        }
        path.resize(colon);
      }
      if (path.empty()) {
        error = a + ": an empty file name in " + v;
        return false;
      }
      disks.emplace_back();
      if (!LoadDiskFromFile(path, n, disks.back(), error)) return false;
      pos = comma + 1;
    }
    o.drives[0].disk = disks.front();
    o.laterDisks.assign(disks.begin() + 1, disks.end());
    o.changeFloppies = true;
  } else if (a == "--no-disk") {
    o.drives[0].disk.clear();
  } else if (a == "--insert-after") {
    return number(insertAfter, 0, 1 << 20);
  } else if (a == "--protect") {
    protect = true;
  } else if (a == "--roms") {
    o.romFolder = v;
  } else if (a == "--rom-mask") {
    char* end = nullptr;
    // Base 0 takes the mask as decimal, as hex with 0x or as octal with a leading 0: "0x0F" is 15
    // and "010" is 8.
    const long x = std::strtol(v.c_str(), &end, 0);
    if (v.empty() || *end != '\0' || x < 0 || x > 255) {
      error = "--rom-mask: bad mask " + v;
      return false;
    }
    o.romMask = static_cast<uint8_t>(x);
  } else if (a == "--version") {
    // The parts are two separate integers, not a decimal fraction: "1.10" is major 1, minor 10. A
    // second dot stays in the minor part and fails there.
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
    return number(o.paceRate, 0, 1 << 24);
  } else if (a == "--track-ms") {
    return number(o.trackReadMillis, 0, 1 << 24);
  } else if (a == "--upload-into") {
    o.uploadFile = v;
  } else if (a == "--xoff-after") {
    return number(o.xoffAfterBytes, 0, 1 << 30);
  } else if (a == "--xoff-ms") {
    return number(o.xoffMillis, 0, 1 << 30);
  } else if (a == "--fault") {
    Fault f{FaultKind::CorruptChar};
    if (!ParseFault(v, f)) {
      error = "--fault: expected KIND@K[:MS][xCOUNT], got " + v;
      return false;
    }
    o.faults.push_back(f);
  } else if (a == "--marginal" || a == "--weak") {
    // T:R:K (track, sector number, bad reads) or T:R.
    const bool weak = a == "--weak";
    MarginalSector m;
    m.weak = weak;
    const size_t c1 = v.find(':');
    const size_t c2 = c1 == std::string::npos ? std::string::npos : v.find(':', c1 + 1);
    // A weak sector must have one colon and a marginal one at least two. The later substr calls
    // rely on this test coming first, since c2 may be npos. For "10:3:2", c1 is 2 and c2 is 4, so
    // the middle text is the single character "3".
    const bool shapeOk = c1 != std::string::npos && (weak ? c2 == std::string::npos : c2 != std::string::npos);
    const std::string rText = shapeOk ? v.substr(c1 + 1, weak ? std::string::npos : c2 - c1 - 1) : "";
    if (!shapeOk || !ToInt(v.substr(0, c1), m.track, 0, SimDisk::kTrackCount - 1) || !ToInt(rText, m.r, 0, 255) ||
        (!weak && !ToInt(v.substr(c2 + 1), m.badReads, 0, 1 << 20))) {
      error = a + (weak ? ": expected T:R, got " : ": expected T:R:K, got ") + v;
      return false;
    }
    o.marginal.push_back(m);
  } else if (a == "--record") {
    // The disk is recorded only at the end: a folder that is not there must be said now.
    const size_t slash = v.rfind('/');
    // "out/a.d88" gives "out", a bare name gives ".", and "/a.d88" keeps its slash so that the
    // root is tested, not an empty path.
    const std::string folder = slash == std::string::npos ? "." : v.substr(0, slash == 0 ? 1 : slash);
    struct stat st {};
    if (v.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      error = "--record: the folder " + folder + " does not exist";
      return false;
    }
    o.recordFile = v;
  } else if (a == "--verbose") {
    o.verbose = true;
  }
  return true;
}

}  // namespace

// Drive 1 starts with the sample disk, which --disk or --disks replaces and --no-disk removes.
// CLI11 only splits and checks the words; ApplyOption then acts on them in command-line order. On
// false, out may already hold the effects of earlier options.
bool ParseSimCommandLine(const std::vector<std::string>& args, SimCommandLine& out, std::string& error) {
  out.options.drives[0].disk = VirtualClient::SampleDisk();
  CLI::App parser;
  // Called without a name, this removes CLI11's own help flag, so --help can be an ordinary entry
  // of the table.
  parser.set_help_flag();
  // Unknown words are collected instead of raising an exception, and are reported from remaining()
  // below.
  parser.allow_extras();
  for (const SimOption& option : kSimOptions) {
    if (option.takesValue) {
      // TakeAll keeps each value of a repeated option such as --fault; the default policy would
      // reject the repetition.
      parser.add_option(option.names)->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    } else {
      // Refuses forms like "--protect=false", as ApplyOption looks only at the presence of a flag.
      parser.add_flag(option.names)->disable_flag_override();
    }
  }
  std::vector<std::string> words(args.rbegin(), args.rend());  // CLI11 takes the words from the back
  try {
    // ArgumentMismatch derives from ParseError, so its handler has to stay the first of the two.
    parser.parse(words);
  } catch (const CLI::ArgumentMismatch& e) {
    // "--pace: 1 required TEXT missing" or "protect was given a disallowed flag override"
    const std::string what = e.what();
    if (what.find("flag override") != std::string::npos)
      error = "--" + what.substr(0, what.find(' ')) + " takes no value";
    else
      error = what.substr(0, what.find(':')) + " needs a value";
    return false;
  } catch (const CLI::ParseError& e) {
    error = e.what();
    return false;
  }
  if (!parser.remaining().empty()) {
    error = "unknown option " + parser.remaining().front();
    return false;
  }
  bool protect = false;
  int insertAfter = 0;
  std::map<const CLI::Option*, size_t> used;  // the results of each option taken so far
  for (const CLI::Option* option : parser.parse_order()) {
    const std::string name = "--" + option->get_lnames().front();
    // parse_order lists an option once per appearance, while its results sit together in one list.
    // The counter pairs them up: in "--fault stall@1 --pace 5 --fault drop@2" the second --fault
    // takes results()[1].
    const size_t index = used[option]++;
    const std::string value = index < option->results().size() ? option->results()[index] : std::string{};
    if (!ApplyOption(name, value, out, protect, insertAfter, error)) return false;
  }
  // These two settings hold for both drives wherever they stand on the command line, so they are
  // applied once all options have been read.
  for (DriveState& d : out.options.drives) {
    d.writeProtected = protect;
    d.insertAfterPrompts = insertAfter;
  }
  return true;
}

}  // namespace rz::sim
