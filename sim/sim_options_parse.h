// SPDX-License-Identifier: MIT
// The command line of rudazezu2-sim turned into client options.
#pragma once

#include <string>
#include <vector>

#include "sim/virtual_client.h"

namespace rz::sim {

struct SimCommandLine {
  SimOptions options;
  std::string linkPath;  // symlink to the device, made at start and removed at exit
  bool help = false;
};

// Parses the arguments (without the program name). On failure returns false and
// sets `error` to a one-line explanation.
bool ParseSimCommandLine(const std::vector<std::string>& args, SimCommandLine& out, std::string& error);

// "KIND@K[:MS][xCOUNT]" with KIND one of corrupt, drop, noise, refuse, noack, stall,
// hangup, corrupt-write.
bool ParseFault(const std::string& text, Fault& fault);

// Reads disk N (1-based) of a D88 file.
bool LoadDiskFromFile(const std::string& path, int number, std::vector<uint8_t>& disk, std::string& error);

const char* SimUsage();

}  // namespace rz::sim
