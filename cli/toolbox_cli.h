// What the D88 management commands share: reading --disk and -o, a stop flag that
// Ctrl-C (or SIGTERM, SIGHUP) raises while a file is being changed, and the lines
// that report a refusal.
#pragma once

#include <atomic>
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

// Raises the stop flag on the first Ctrl-C, SIGTERM or SIGHUP while it lives; a
// second one ends the program at once. The old handlers come back afterwards.
class ChangeStopGuard {
 public:
  ChangeStopGuard();
  ~ChangeStopGuard();
  ChangeStopGuard(const ChangeStopGuard&) = delete;
  ChangeStopGuard& operator=(const ChangeStopGuard&) = delete;
  const std::atomic<bool>* flag() const;
  bool stopped() const { return flag()->load(); }
};

// The verdict on an open file's chain of disks (CheckChainOf), the same for every
// command that reads a whole file: a damage is named on stderr and the status is 1;
// 0 when the chain is sound.
int ReportChainDamage(const std::string& command, FileIO& file, const std::string& name);

// Reports a failed operation on stderr and returns its exit status: 130 when it was
// stopped, 1 otherwise.
int ReportToolboxError(const std::string& command, const ToolboxError& error, const std::string& file = {});

}  // namespace rz::cli
