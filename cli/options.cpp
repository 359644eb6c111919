#include "cli/options.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <strings.h>

#include "link/sio.h"

namespace rz::cli {

std::string ParsedArgs::Value(const std::string& name, const std::string& fallback) const {
  auto it = values.find(name);
  return it == values.end() ? fallback : it->second;
}

namespace {

const OptionSpec* FindSpec(const std::vector<OptionSpec>& specs, const std::string& name) {
  for (const auto& s : specs)
    if (s.name == name) return &s;
  return nullptr;
}

}  // namespace

bool ParseArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
               ParsedArgs& out, std::string& error) {
  out = ParsedArgs{};
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (optionsEnded || word.size() < 2 || word.compare(0, 2, "--") != 0) {
      if (!optionsEnded && word.size() > 1 && word[0] == '-') {
        error = "unknown option: " + word;
        return false;
      }
      out.positional.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = word.substr(2);
    std::string value;
    bool inlineValue = false;
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      inlineValue = true;
    }
    const OptionSpec* option = FindSpec(specs, name);
    if (!option) {
      error = "unknown option: --" + name;
      return false;
    }
    if (option->takesValue) {
      if (!inlineValue) {
        if (i + 1 >= args.size()) {
          error = "option --" + name + " needs a value";
          return false;
        }
        value = args[++i];
      }
    } else if (inlineValue) {
      error = "option --" + name + " takes no value";
      return false;
    }
    out.values[name] = value;
  }
  return true;
}

bool ParseInt(const std::string& text, int& value) {
  if (text.empty()) return false;
  size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (i == text.size()) return false;
  for (size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return false;
  errno = 0;
  long v = std::strtol(text.c_str(), nullptr, 10);
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

std::vector<OptionSpec> LinkOptionSpecs() {
  return {{"device", true}, {"port", true},     {"rate", true}, {"fast", false},
          {"no-fast", false}, {"verbose", false}, {"yes", false}};
}

bool ReadLinkOptions(const ParsedArgs& args, LinkOptions& out, std::string& error) {
  out = LinkOptions{};
  if (args.Has("device")) {
    out.device = args.Value("device");
    if (out.device.empty()) {
      error = "--device needs a path";
      return false;
    }
  }
  if (args.Has("port")) {
    // Port 0 is accepted here and fails when the line is opened, as the window's
    // setting would; negative numbers and numbers beyond COM256 are not port numbers.
    if (!ParseInt(args.Value("port"), out.port) || out.port < 0 || out.port > 256) {
      error = "--port takes a COM port number from 1 to 256: " + args.Value("port");
      return false;
    }
  }
  if (args.Has("rate")) {
    int rate = 0;
    if (!ParseInt(args.Value("rate"), rate) || (rate != 9600 && rate != 19200)) {
      error = "--rate takes 9600 or 19200: " + args.Value("rate");
      return false;
    }
    out.rate = rate;
  }
  if (args.Has("fast") && args.Has("no-fast")) {
    error = "--fast and --no-fast exclude each other";
    return false;
  }
  out.fast = !args.Has("no-fast");
  out.verbose = args.Has("verbose");
  out.yes = args.Has("yes");
  return true;
}

bool ReadDrive(const ParsedArgs& args, int& drive, std::string& error) {
  drive = 1;
  if (!args.Has("drive")) return true;
  if (!ParseInt(args.Value("drive"), drive) || (drive != 1 && drive != 2)) {
    error = "--drive takes 1 or 2: " + args.Value("drive");
    return false;
  }
  return true;
}

std::string DeviceLabel(const LinkOptions& link) {
  if (!link.device.empty()) return link.device;
  if (link.port >= 1) return DefaultDevicePath(link.port);
  return "COM" + std::to_string(link.port) + " (no such port)";
}

std::string WithDiskExtension(const std::string& name) {
  if (name.empty()) return name;
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0) return name;
  auto dot = name.rfind('.');
  if (dot != std::string::npos && ::strcasecmp(name.c_str() + dot, ".D88") == 0) return name;
  return name + ".D88";
}

}  // namespace rz::cli
