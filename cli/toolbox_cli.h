// SPDX-License-Identifier: MIT
// What the D88 management commands and the file commands share: reading --disk and
// -o, running the command's work the way `read` runs a job (so that Ctrl-C, SIGTERM
// and SIGHUP stop it with the same line and exit status), and the lines that report
// a refusal.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "image/d88_toolbox.h"

namespace rz::cli {

// "-o PATH" is "--out PATH" (before a "--" that ends the options).
std::vector<std::string> WithLongOut(const std::vector<std::string>& args);

// --disk N, which these commands need; false after a usage error was reported
// (`status` holds the exit status then).
bool ReadDiskNumber(const std::string& command, const ParsedArgs& parsed, int& disk, int& status);

// Runs `body` on a worker while the first Ctrl-C, SIGTERM or SIGHUP asks it to stop
// (StopRequested(), and the writers' stop flag StopFlag()); a second one ends the
// program at once. `body` returns its exit status and may fill in `what` (the files
// concerned) for the stop line. A command that did not complete while a stop was
// asked for ends with "stopped by ..." on stderr and 128 + the signal, as `read`
// does; otherwise `body`'s status is returned (0: every change was made).
int RunFileCommand(const std::string& command, const std::function<int(std::string& what)>& body);

// The verdict on an open file's chain of disks (CheckChainOf), the same for every
// command that reads a whole file: a damage is named on stderr and the status is 1;
// 0 when the chain is sound.
int ReportChainDamage(const std::string& command, FileIO& file, const std::string& name);

// Reports a failed operation on stderr and returns its exit status: 1, or, when it
// was stopped, 130 without a line (RunFileCommand says it with the signal's name).
int ReportToolboxError(const std::string& command, const ToolboxError& error, const std::string& file = {});

}  // namespace rz::cli
