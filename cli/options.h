// SPDX-License-Identifier: MIT
// The command line's options, shared by every subcommand: long options ("--name VALUE",
// "--name=VALUE", flags) read with CLI11, positional arguments, and the link options
// that every command talking to the PC-8801 takes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "image/decimal_number.h"

namespace CLI {
class App;
}

namespace rz::cli {

// Exit statuses of the program.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 130;

struct OptionSpec {
  std::string name;  // without the leading "--"
  bool takesValue = false;
};

struct ParsedArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // flags map to ""

  bool Has(const std::string& name) const { return values.count(name) != 0; }
  std::string Value(const std::string& name, const std::string& fallback = {}) const;
};

// Parses `args` (the words after the subcommand). Unknown options, a missing value
// and a value given to a flag are errors; "--" ends the options. A repeated option
// keeps its last value. False with `error` set on failure.
bool ParseArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
               ParsedArgs& out, std::string& error);

// The steps of ParseArgs for a caller that decorates the parser in between (the help
// texts): declares `specs` on `parser`, positional words going to `positional`; then
// parses `args` with it.
void DeclareOptions(CLI::App& parser, const std::vector<OptionSpec>& specs, std::vector<std::string>& positional);
bool RunParser(CLI::App& parser, const std::vector<OptionSpec>& specs, const std::vector<std::string>& args,
               std::vector<std::string>& positional, ParsedArgs& out, std::string& error);

// The options of every command that opens the serial line.
struct LinkOptions {
  int port = 1;            // COM port number
  std::string device;      // explicit device path; empty: the port number's default
  int rate = 19200;        // 9600 or 19200
  bool fast = true;
  bool verbose = false;
  bool yes = false;        // answer OK to every prompt
};

// --device, --port, --rate, --fast, --no-fast, --verbose, --yes.
std::vector<OptionSpec> LinkOptionSpecs();
// Reads the link options from parsed arguments; false with `error` on a bad value.
bool ReadLinkOptions(const ParsedArgs& args, LinkOptions& out, std::string& error);

// --drive 1|2 (default 1); false with `error` on another value.
bool ReadDrive(const ParsedArgs& args, int& drive, std::string& error);

// `path` made absolute against the current folder (not resolved further, so a link
// stays a link); empty and absolute paths as they are.
std::string AbsolutePath(const std::string& path);

// The device the options name, for messages: the explicit path, the default device of
// the port number, or a note that the port number names no device.
std::string DeviceLabel(const LinkOptions& link);

// The form's extension rule: a name that names no existing file and does not end in
// ".D88" (in any letter case) gets ".D88" appended.
std::string WithDiskExtension(const std::string& name);

// A media name of the command line ("auto", "2d", "2dd", "2hd", in any letter case)
// as the index of the form's media list (自動, 2D, 2DD, 2HD); false for any other.
bool MediaIndexOf(const std::string& name, int& index);

}  // namespace rz::cli
