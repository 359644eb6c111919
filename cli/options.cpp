// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <unistd.h>

#include "image/d88_file_name.h"
#include "link/sio.h"

namespace rz::cli {

// Turns the words of a command line into ParsedArgs, and those into checked settings. ParseArgs
// declares the options on a CLI11 parser and runs it; RunParser first rewrites the words that
// CLI11 would read differently, then copies the results out. The parser writes positional words
// straight into the vector given to DeclareOptions, so RunParser must get that same vector, still
// alive. The readers of link options and drive set defaults first and stop at the first bad value.
std::string ParsedArgs::Value(const std::string& name, const std::string& fallback) const {
  auto it = values.find(name);
  return it == values.end() ? fallback : it->second;
}

namespace {

// The pointer leads into `specs` and lasts only as long as that vector is unchanged.
const OptionSpec* FindSpec(const std::vector<OptionSpec>& specs, const std::string& name) {
  for (const auto& s : specs)
    if (s.name == name) return &s;
  return nullptr;
}

// CLI11 reads "--name=" as "--name" and then takes the next word as the value, and it
// lets a flag accept "=true". An empty inline value stays an empty value here, and a
// flag takes no value at all.
bool PrepareWords(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                  std::vector<std::string>& words, std::string& error) {
  words.clear();
  bool optionsEnded = false;
  for (const std::string& word : args) {
    // The "--" is passed on as well, so that CLI11 also stops reading options there.
    if (word == "--") optionsEnded = true;
    const size_t eq = word.find('=');
    if (optionsEnded || word.compare(0, 2, "--") != 0 || eq == std::string::npos) {
      words.push_back(word);
      continue;
    }
    // "--rate=9600" has its '=' at 6, so the 4 characters from 2 on give "rate".
    const std::string name = word.substr(2, eq - 2);
    const OptionSpec* option = FindSpec(specs, name);
    if (!option) {
      error = "unknown option: --" + name;
      return false;
    }
    if (!option->takesValue) {
      error = "option --" + name + " takes no value";
      return false;
    }
    // "--out=" becomes the two words "--out" and "", and CLI11 takes the empty one as the value.
    if (eq + 1 == word.size()) {
      words.push_back("--" + name);
      words.emplace_back();
    } else {
      words.push_back(word);
    }
  }
  return true;
}

}  // namespace

void DeclareOptions(CLI::App& parser, const std::vector<OptionSpec>& specs, std::vector<std::string>& positional) {
  parser.set_help_flag();  // --help is one of the specs where a command takes it
  parser.allow_extras();   // unknown options are reported in our words below
  parser.add_option("arguments", positional);
  for (const auto& s : specs) {
    if (s.takesValue) {
      parser.add_option("--" + s.name)->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    } else {
      parser.add_flag("--" + s.name);
    }
  }
}

bool RunParser(CLI::App& parser, const std::vector<OptionSpec>& specs, const std::vector<std::string>& args,
               std::vector<std::string>& positional, ParsedArgs& out, std::string& error) {
  out = ParsedArgs{};
  std::vector<std::string> words;
  if (!PrepareWords(args, specs, words, error)) return false;
  std::reverse(words.begin(), words.end());  // CLI11 takes the words from the back
  try {
    parser.parse(words);
  } catch (const CLI::ArgumentMismatch& e) {
    // "--name: 1 required TEXT missing": a value option at the end of the words.
    const std::string what = e.what();
    // "--port: 1 required ..." gives "option --port needs a value". ArgumentMismatch is itself a
    // ParseError, so its handler has to come first.
    error = "option " + what.substr(0, what.find(':')) + " needs a value";
    return false;
  } catch (const CLI::ParseError& e) {
    error = e.what();
    return false;
  }
  for (const std::string& word : parser.remaining()) {
    // CLI11 keeps the "--" that ended the options among the words it did not take.
    if (word != "--" && word.size() > 1 && word[0] == '-') {
      error = "unknown option: " + word.substr(0, word.find('='));
      return false;
    }
  }
  out.positional = positional;
  for (const auto& s : specs) {
    const CLI::Option* option = parser.get_option("--" + s.name);
    // An option that was not given gets no entry, which lets Has tell it from one given an empty
    // value.
    if (option->count() == 0) continue;
    out.values[s.name] = s.takesValue ? option->results().back() : std::string{};
  }
  return true;
}

bool ParseArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
               ParsedArgs& out, std::string& error) {
  CLI::App parser;
  std::vector<std::string> positional;
  DeclareOptions(parser, specs, positional);
  return RunParser(parser, specs, args, positional, out, error);
}

std::vector<OptionSpec> LinkOptionSpecs() {
  return {{"port", true},     {"device", true},   {"rate", true}, {"fast", false},
          {"no-fast", false}, {"verbose", false}, {"yes", false}};
}

bool ReadLinkOptions(const ParsedArgs& args, LinkOptions& out, std::string& error) {
  out = LinkOptions{};
  if (args.Has("device")) {
    // An empty device means the port's default to the rest of the program, so an empty value is
    // refused here.
    if (args.Value("device").empty()) {
      error = "--device needs a path";
      return false;
    }
    // Commands may change folder before they open the line (roms --out, uploads).
    out.device = AbsolutePath(args.Value("device"));
  }
  if (args.Has("port")) {
    // The number is parsed straight into `out`: after "--port 300" it holds 300, so `out` is
    // usable only when the result is true.
    if (!ParseInt(args.Value("port"), out.port) || out.port < 1 || out.port > 256) {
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
  // Fast is the default, so --fast alone changes nothing and only --no-fast has an effect.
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

std::string AbsolutePath(const std::string& path) {
  // An empty path has to stay empty, or it would turn into the current folder with a slash.
  if (path.empty() || path[0] == '/') return path;
  char here[PATH_MAX];
  // Without a known current folder the path stays relative.
  if (!::getcwd(here, sizeof here)) return path;
  return std::string(here) + "/" + path;
}

std::string DeviceLabel(const LinkOptions& link) {
  if (!link.device.empty()) return link.device;
  if (link.port >= 1) return DefaultDevicePath(link.port);
  return "COM" + std::to_string(link.port) + " (no such port)";
}

std::string WithDiskExtension(const std::string& name) {
  if (name.empty()) return name;
  struct stat st {};
  // Any existing entry keeps its name, a folder too. If stat fails for whatever reason, the name
  // counts as new and the extension rule applies.
  if (::stat(name.c_str(), &st) == 0) return name;
  return WithD88Extension(name);
}

bool MediaIndexOf(const std::string& name, int& index) {
  static const char* const kNames[] = {"auto", "2d", "2dd", "2hd"};
  // The position in kNames is the result, so "2DD" gives 2; the order and the bound 4 must follow
  // the list. `index` is untouched when nothing matches.
  for (int i = 0; i < 4; ++i) {
    std::string lower;
    // Only A to Z are folded, so the locale has no influence.
    for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == kNames[i]) {
      index = i;
      return true;
    }
  }
  return false;
}

}  // namespace rz::cli
