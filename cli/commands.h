// SPDX-License-Identifier: MIT
// The subcommands of rudazezu2-cli and what they share: the table with their help
// texts, the parsing step every command starts with, and the program's entry.
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"

namespace rz::cli {

constexpr const char* kProgramName = "rudazezu2-cli";

using CommandFunction = int (*)(const std::vector<std::string>& args);

struct CommandInfo {
  const char* name;
  const char* synopsis;  // the arguments after the command's name
  const char* summary;   // one line for the program's help
  const char* details;   // the command's own help, after the synopsis
  CommandFunction run;
};

int CmdHello(const std::vector<std::string>& args);
int CmdRead(const std::vector<std::string>& args);
int CmdWrite(const std::vector<std::string>& args);
int CmdRoms(const std::vector<std::string>& args);
int CmdList(const std::vector<std::string>& args);
int CmdUploadClient(const std::vector<std::string>& args);
int CmdUploadLoader(const std::vector<std::string>& args);
int CmdPorts(const std::vector<std::string>& args);
int CmdInfo(const std::vector<std::string>& args);
int CmdFiles(const std::vector<std::string>& args);
int CmdGet(const std::vector<std::string>& args);
int CmdTokenize(const std::vector<std::string>& args);
int CmdExtract(const std::vector<std::string>& args);
int CmdSplit(const std::vector<std::string>& args);
int CmdMerge(const std::vector<std::string>& args);
int CmdRename(const std::vector<std::string>& args);
int CmdProtect(const std::vector<std::string>& args);
int CmdUnprotect(const std::vector<std::string>& args);
int CmdDelete(const std::vector<std::string>& args);
int CmdExport(const std::vector<std::string>& args);
int CmdImport(const std::vector<std::string>& args);
int CmdCheck(const std::vector<std::string>& args);
int CmdNew(const std::vector<std::string>& args);
int CmdPut(const std::vector<std::string>& args);
int CmdKill(const std::vector<std::string>& args);
int CmdName(const std::vector<std::string>& args);

const std::vector<CommandInfo>& Commands();
const CommandInfo* FindCommand(const std::string& name);

// Parses a command's arguments with its options plus --help. Returns -1 when the
// command should go on; otherwise the exit status to return at once (0 after its
// help was printed, 2 after a usage error was reported). `positionals` is the
// number of positional arguments the command takes.
int ParseCommandArgs(const std::string& command, const std::vector<std::string>& args,
                     std::vector<OptionSpec> specs, size_t positionals, ParsedArgs& out);
// The same for a command that takes `positionals` to `mostPositionals` arguments.
int ParseCommandArgs(const std::string& command, const std::vector<std::string>& args,
                     std::vector<OptionSpec> specs, size_t positionals, size_t mostPositionals, ParsedArgs& out);

// Flushes standard output and checks that everything printed so far reached it
// (every run ends with this check). A failure is named once on stderr with the
// system's reason (the flush's, else `earlierError`, the errno of a failed write
// just before); false then.
bool FlushStandardOutput(const std::string& command, int earlierError = 0);
void ReportStandardOutputFailure(const std::string& command, int error);

// Reports a usage error of `command` on stderr; returns 2.
int UsageError(const std::string& command, const std::string& error);

// Prints the program's help.
void PrintProgramHelp(FILE* to);

// The whole program: dispatches to the subcommand and returns the exit status.
int Main(int argc, char** argv);

}  // namespace rz::cli
