#include <cstdio>
#include <cstring>

#include "cli/commands.h"

#ifndef RZ_VERSION
#define RZ_VERSION "1.1.2"
#endif

namespace rz::cli {

namespace {

constexpr const char* kLinkHelp =
    "Line options:\n"
    "  --port N          COM port number N (1-256); its device is /dev/ttyS(N-1)\n"
    "                    unless --device is given (default 1)\n"
    "  --device PATH     the serial device to open (the port number stays 1 unless\n"
    "                    --port is given; it shows in the connection line)\n"
    "  --rate 9600|19200 the line's bit rate (default 19200)\n"
    "  --fast, --no-fast let track and ROM replies come at twice the rate when the\n"
    "                    client can (default --fast; needs 19200)\n"
    "  --verbose         write the diagnostic lines too\n"
    "  --yes             answer OK to every prompt (insert a disk, start an upload)\n";

const std::vector<CommandInfo> kCommands = {
    {"hello", "[line options]",
     "connect to the client program and show what it reported",
     "Connects to the client program on the PC-8801, shows its version, drives,\n"
     "optional ROMs and whether fast reception will be used, then ends the session.\n",
     CmdHello},
    {"read", "FILE.D88 [--name NAME] [--protect] [--drive 1|2] [--media auto|2d|2dd|2hd] [--map] [line options]",
     "read the floppy in a drive and append it to a D88 file",
     "Reads the floppy in the PC-8801's drive and appends it as a new disk to\n"
     "FILE.D88 (created when missing; \".D88\" is added to a name that names no\n"
     "existing file and lacks it).\n"
     "  --name NAME       the disk name stored in the image (at most 16 bytes in\n"
     "                    Shift-JIS; longer names are cut)\n"
     "  --protect         mark the new disk write-protected\n"
     "  --drive 1|2       the PC-8801 drive (default 1)\n"
     "  --media M         auto (let the client find out), 2d, 2dd or 2hd (default auto)\n"
     "  --map, --no-map   print a map of the tracks after the log (default: only\n"
     "                    when the output is a terminal)\n",
     CmdRead},
    {"write", "FILE.D88 --disk N [--drive 1|2] [--verify] [--map] [line options]",
     "write disk N of a D88 file back to the floppy in a drive",
     "Writes disk N (1 = the first) of FILE.D88 to the floppy in the PC-8801's drive,\n"
     "formatting every track anew.\n"
     "  --disk N          the disk's number in the file (see `list`)\n"
     "  --drive 1|2       the PC-8801 drive (default 1)\n"
     "  --verify          read the floppy back afterwards and compare it with the\n"
     "                    image, sector by sector (fails when a sector differs)\n"
     "  --map, --no-map   print a map of the tracks after the log (default: only\n"
     "                    when the output is a terminal)\n",
     CmdWrite},
    {"roms", "[--out DIR] [line options]",
     "save the PC-8801's ROMs as ROM image files",
     "Receives the PC-8801's ROMs into n88.rom, n80.rom, n88_0.rom ... n88_3.rom,\n"
     "disk.rom and, when present, kanji1.rom, kanji2.rom, jisyo.rom, cdbios.rom.\n"
     "  --out DIR         the folder for the files (created when missing; default:\n"
     "                    the current folder)\n",
     CmdRoms},
    {"list", "FILE.D88",
     "list the disks of a D88 file",
     "Lists the disks of FILE.D88: number, name, write protection, media.\n"
     "The list ends at an unfinished disk or a damaged chain; a last line says so.\n",
     CmdList},
    {"info", "FILE.D88 [--disk N]",
     "show the track map of a disk in a D88 file",
     "Shows disk N (default 1) of FILE.D88 as a map of its tracks, one character per\n"
     "track (cylinder by head), with the counts of good, error and unformatted\n"
     "tracks and the sectors of the tracks with errors.\n"
     "  --disk N          the disk's number in the file (see `list`)\n",
     CmdInfo},
    {"upload-client", "[--file PATH] [line options]",
     "send the client program pelko2.bas to a waiting PC-8801",
     "Sends the BASIC client program to a PC-8801 that waits for it with\n"
     "load \"COM:N81X\". Without --file, pelko2.bas is looked up (in any letter\n"
     "case) in the current folder, then beside this program.\n"
     "  --file PATH       the file to send instead\n",
     CmdUploadClient},
    {"upload-loader", "[--file PATH] [line options]",
     "send the initial loader mivota.bas to a PC-8001mkII/SR in terminal mode",
     "Sends the initial loader to a PC-8001mkII/SR in terminal mode, one byte at a\n"
     "time. Without --file, mivota.bas is looked up (in any letter case) in the\n"
     "current folder.\n"
     "  --file PATH       the file to send instead\n",
     CmdUploadLoader},
    {"ports", "[--lines PATH]",
     "list this machine's serial ports and their COM numbers",
     "Lists the serial ports of this machine with a description and, where one\n"
     "applies, the COM port number (--port) that means the port by default; other\n"
     "ports are used with --device PATH.\n"
     "  --lines PATH      show the modem status lines (CTS, DSR, DCD) of one port\n",
     CmdPorts},
};

bool TakesLinkOptions(const CommandInfo& info) { return std::strstr(info.synopsis, "line options") != nullptr; }

}  // namespace

const std::vector<CommandInfo>& Commands() { return kCommands; }

const CommandInfo* FindCommand(const std::string& name) {
  for (const auto& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

void PrintProgramHelp(FILE* to) {
  std::fprintf(to,
               "usage: %s COMMAND [ARGS]\n"
               "       %s COMMAND --help | --help | --version\n\n"
               "Joins this machine over an RS-232C cable to a NEC PC-8801 running the client\n"
               "program: reads floppies into D88 images, writes them back, saves ROMs,\n"
               "uploads the BASIC programs.\n\nCommands:\n",
               kProgramName, kProgramName);
  for (const auto& c : kCommands) std::fprintf(to, "  %-14s %s\n", c.name, c.summary);
  std::fprintf(to, "\n%s\n", kLinkHelp);
  std::fprintf(to,
               "Exit status: 0 done, 1 failed, refused or cancelled, 2 bad usage,\n"
               "130 stopped by Ctrl-C (a second Ctrl-C quits at once).\n");
}

void PrintCommandHelp(const CommandInfo& info, FILE* to) {
  std::fprintf(to, "usage: %s %s %s\n\n%s", kProgramName, info.name, info.synopsis, info.details);
  if (TakesLinkOptions(info)) std::fprintf(to, "\n%s", kLinkHelp);
}

int UsageError(const std::string& command, const std::string& error) {
  std::fflush(stdout);
  if (const CommandInfo* info = FindCommand(command)) {
    std::fprintf(stderr, "%s %s: %s\nusage: %s %s %s\nTry '%s %s --help'.\n", kProgramName,
                 info->name, error.c_str(), kProgramName, info->name, info->synopsis, kProgramName,
                 info->name);
  } else {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgramName, error.c_str(), kProgramName);
  }
  return kExitUsage;
}

int ParseCommandArgs(const std::string& command, const std::vector<std::string>& args,
                     std::vector<OptionSpec> specs, size_t positionals, ParsedArgs& out) {
  specs.push_back({"help", false});
  std::string error;
  if (!ParseArgs(args, specs, out, error)) return UsageError(command, error);
  if (out.Has("help")) {
    PrintCommandHelp(*FindCommand(command), stdout);
    return kExitDone;
  }
  if (out.positional.size() < positionals)
    return UsageError(command, positionals == 1 ? "a file name is needed" : "arguments are missing");
  if (out.positional.size() > positionals)
    return UsageError(command, "unexpected argument: " + out.positional[positionals]);
  return -1;
}

int Main(int argc, char** argv) {
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  if (words.empty()) {
    PrintProgramHelp(stderr);
    return kExitUsage;
  }
  const std::string& first = words.front();
  if (first == "--help" || first == "-h" || first == "help") {
    if (first == "help" && words.size() > 1) {
      if (const CommandInfo* info = FindCommand(words[1])) {
        PrintCommandHelp(*info, stdout);
        return kExitDone;
      }
      return UsageError("", "unknown command: " + words[1]);
    }
    PrintProgramHelp(stdout);
    return kExitDone;
  }
  if (first == "--version") {
    std::printf("%s %s\n", kProgramName, RZ_VERSION);
    return kExitDone;
  }
  const CommandInfo* info = FindCommand(first);
  if (!info) return UsageError("", "unknown command: " + first);
  return info->run(std::vector<std::string>(words.begin() + 1, words.end()));
}

}  // namespace rz::cli
