// SPDX-License-Identifier: MIT
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "log/text_language.h"
#include "rz_version.h"

namespace rz::cli {

namespace {

// The help of the options: the words that stand for an option in the help (empty:
// the option is told together with another one) and the text, lines after the first
// one indented under it.
struct OptionHelp {
  const char* name;
  const char* label;
  const char* text;
};

const std::vector<OptionHelp> kLineOptionHelp = {
    {"port", "--port N",
     "COM port number N (1-256); its device is /dev/ttyS(N-1)\n"
     "unless --device is given (default 1)"},
    {"device", "--device PATH",
     "the serial device to open (the port number stays 1 unless\n"
     "--port is given; it shows in the connection line)"},
    {"rate", "--rate 9600|19200", "the line's bit rate (default 19200)"},
    {"fast", "--fast, --no-fast",
     "let track and ROM replies come at twice the rate when the\n"
     "client can (default --fast; needs 19200)"},
    {"no-fast", "", ""},
    {"verbose", "--verbose", "write the diagnostic lines too"},
    {"yes", "--yes", "answer OK to every prompt (insert a disk, start an upload)"},
};

constexpr const char* kLineOptionGroup = "Line options";

const OptionHelp kDriveHelp = {"drive", "--drive 1|2", "the PC-8801 drive (default 1)"};
const OptionHelp kMapHelp = {"map", "--map, --no-map",
                             "print a map of the tracks after the log (default: only\n"
                             "when the output is a terminal)"};
const OptionHelp kNoMapHelp = {"no-map", "", ""};
const OptionHelp kDiskNumberHelp = {"disk", "--disk N", "the disk's number in the file (see `list`)"};
const OptionHelp kReportHelp = {"report", "--report FILE.json",
                                 "write the disk transferred as JSON: header, every track\n"
                                 "and sector, the reads each track took and its outcome"};
const OptionHelp kFileHelp = {"file", "--file PATH", "the file to send instead"};
const OptionHelp kOutHelp = {"out", "-o, --out PATH", "the file to write"};
const OptionHelp kForceHelp = {"force", "--force", "replace the output file when it exists"};

struct CommandText {
  CommandInfo info;
  std::vector<OptionHelp> options;
};

const std::vector<CommandText> kCommands = {
    {{"hello", "[line options]",
      "connect to the client program and show what it reported",
      "Connects to the client program on the PC-8801, shows its version, drives,\n"
      "optional ROMs and whether fast reception will be used, then ends the session.\n",
      CmdHello},
     {}},
    {{"read", "FILE.D88 [--name NAME] [--protect] [--drive 1|2] [--media auto|2d|2dd|2hd] [--retries N] [--report FILE.json] [--repair N [--tracks LIST]] [--line-retries R] [--resume] [--map] [--batch [--split]] [line options]",
      "read the floppy in a drive and append it to a D88 file",
      "Reads the floppy in the PC-8801's drive and appends it as a new disk to\n"
      "FILE.D88 (created when missing; \".D88\" is added to a name that names no\n"
      "existing file and ends neither in \".D88\" nor in the FM-7's \".D77\").\n",
      CmdRead},
     {{"name", "--name NAME",
       "the disk name stored in the image (at most 16 bytes in\n"
       "Shift-JIS; longer names are cut)"},
      {"protect", "--protect", "mark the new disk write-protected"},
      kDriveHelp,
      {"media", "--media M", "auto (let the client find out), 2d, 2dd or 2hd (default auto)"},
      {"retries", "--retries N",
       "read a track with error sectors up to N more times (0-9,\n"
       "default 0: every track once), keeping each sector's best read"},
      kReportHelp,
      {"repair", "--repair N",
       "instead of adding a disk, read again the tracks of disk N\n"
       "with error sectors from the floppy and rewrite disk N with\n"
       "the merged reads (name and write protection kept)"},
      {"tracks", "--tracks LIST", "with --repair: the tracks to read again, as 0-3,37"},
      {"line-retries", "--line-retries R",
       "when a track fails on the line, ask for it again up to R\n"
       "times, connecting anew when the client does not answer\n"
       "(0-9, default 0: the read ends at the first line failure)"},
      {"resume", "--resume",
       "continue the unfinished last disk of FILE.D88 from its\n"
       "first missing track (the floppy must be that disk's)"},
      kMapHelp,
      kNoMapHelp,
      {"batch", "--batch",
       "read floppy after floppy: after each disk, ask for the next\n"
       "one (Cancel ends the batch, with exit status 0); {n} in\n"
       "--name becomes the disk's number (GAME{n}: GAME01, GAME02, ...);\n"
       "a table of the disks ends the job"},
      {"split", "--split",
       "with --batch: every disk in a file of its own, FILE-01.D88,\n"
       "FILE-02.D88, ... (an existing one is never overwritten)"}}},
    {{"write", "FILE.D88 --disk N|--disks A-B [--drive 1|2] [--verify] [--report FILE.json] [--line-retries R] [--from-track T] [--map] [line options]",
      "write disk N of a D88 file back to the floppy in a drive",
      "Writes disk N (1 = the first) of FILE.D88 to the floppy in the PC-8801's drive,\n"
      "formatting every track anew.\n",
      CmdWrite},
     {kDiskNumberHelp,
      kDriveHelp,
      {"verify", "--verify",
       "read the floppy back afterwards and compare it with the\n"
       "image, sector by sector (fails when a sector differs)"},
      kReportHelp,
      {"line-retries", "--line-retries R",
       "when a track fails on the line, send it again up to R\n"
       "times, connecting anew when the client does not answer\n"
       "(0-9, default 0: the write ends at the first line failure)"},
      {"from-track", "--from-track T",
       "write tracks T and after only (to go on with a write-back\n"
       "that stopped; its last lines name the track)"},
      kMapHelp,
      kNoMapHelp,
      {"disks", "--disks A-B",
       "write disks A to B, each to a floppy of its own, asking for\n"
       "every floppy in turn; every disk is checked before the first\n"
       "is sent; a table of the disks ends the job"}}},
    {{"roms", "[--out DIR] [line options]",
      "save the PC-8801's ROMs as ROM image files",
      "Receives the PC-8801's ROMs into n88.rom, n80.rom, n88_0.rom ... n88_3.rom,\n"
      "disk.rom and, when present, kanji1.rom, kanji2.rom, jisyo.rom, cdbios.rom.\n",
      CmdRoms},
     {{"out", "--out DIR",
       "the folder for the files (created when missing; default:\n"
       "the current folder)"}}},
    {{"list", "FILE.D88",
      "list the disks of a D88 file",
      "Lists the disks of FILE.D88: number, name, write protection, media.\n"
      "The list ends at an unfinished disk or a damaged chain; a last line says so.\n",
      CmdList},
     {}},
    {{"info", "FILE.D88 [--disk N] [--json]",
      "show the track map of a disk in a D88 file",
      "Shows disk N (default 1) of FILE.D88 as a map of its tracks, one character per\n"
      "track (cylinder by head), with the counts of good, error and unformatted\n"
      "tracks and the sectors of the tracks with errors.\n",
      CmdInfo},
     {kDiskNumberHelp,
      {"json", "--json",
       "print the disks (every disk, or disk N) as JSON: header facts,\n"
       "every track and sector"}}},
    {{"files", "FILE.D88 [--disk N]",
      "list the files of the N88-DISK BASIC file system on a disk",
      "Lists the files on disk N (default 1) of FILE.D88: name, kind (ASCII, BASIC,\n"
      "machine code), flags, clusters and size, then the free space. A file whose\n"
      "chain is damaged is named with what is wrong, and the exit status is 1.\n",
      CmdFiles},
     {kDiskNumberHelp}},
    {{"get", "FILE.D88 [--disk N] NAME [-o OUT] [--text] [--force] | FILE.D88 [--disk N] --all DIR",
      "copy files of the N88-DISK BASIC file system out of a disk",
      "Writes a file of disk N (default 1) of FILE.D88 to this machine: an ASCII file\n"
      "up to its end mark, a machine-code file whole (its load and end addresses are\n"
      "shown), a BASIC program as stored. A damaged file is written with what could\n"
      "be read, a line says what is missing, and the exit status is 1.\n",
      CmdGet},
     {kDiskNumberHelp,
      {"out", "-o, --out OUT", "the output file (default: the file's name; - for standard output)"},
      {"all", "--all DIR",
       "write every file into the folder DIR (made when missing);\n"
       "names that do not suit a file name are written as %XX"},
      {"text", "--text",
       "a BASIC program as its listing, ASCII files as UTF-8 text\n"
       "(\".txt\" is added to the name); a protected program is refused"},
      {"force", "--force", "replace an output file that exists"}}},
    {{"new", "FILE.D88 [--media 2d|2dd|2hd] [--name NAME] [--n88]",
      "add a blank, freshly formatted disk to a D88 file",
      "Appends a blank disk to FILE.D88 (created when missing): every track\n"
      "formatted with the media's usual layout (2D and 2DD 16, 2HD 26 sectors of\n"
      "256 bytes), every byte FFh as N88-DISK BASIC formats. With --n88 the disk\n"
      "holds an empty N88-DISK BASIC file system (2D and 2HD).\n",
      CmdNew},
     {{"media", "--media M", "2d (default), 2dd or 2hd"},
      {"name", "--name NAME", "the disk name (at most 16 bytes in Shift-JIS)"},
      {"n88", "--n88", "make an empty N88-DISK BASIC file system on it"}}},
    {{"put", "FILE.D88 [--disk N] HOSTFILE [--as NAME.EXT] [--ascii | --basic | --binary [--load ADDR]] [--protect] [--force]",
      "put a file into the N88-DISK BASIC file system of a disk",
      "Stores HOSTFILE as a file of disk N (default 1) of FILE.D88. The kind comes\n"
      "from the option, else from the file (a stored BASIC program, machine code\n"
      "with its addresses, text: BASIC for .BAS, else ASCII). A name the disk holds,\n"
      "a full disk or directory, a damaged file system and a protected disk or file\n"
      "are refused, and FILE.D88 stays as it was. (`kill` and `name` act on files\n"
      "inside a disk; `delete` and `rename` on whole disks.)\n",
      CmdPut},
     {kDiskNumberHelp,
      {"as", "--as NAME.EXT", "the file's name on the disk (default: HOSTFILE's name)"},
      {"ascii", "--ascii", "UTF-8 text stored as an ASCII file (CR LF, ending 1Ah)"},
      {"basic", "--basic", "an N88-BASIC program: its listing (UTF-8, tokenised) or as stored"},
      {"binary", "--binary", "machine code (BLOAD)"},
      {"load", "--load ADDR",
       "the load address of machine code (&HXXXX, 0xXXXX or decimal);\n"
       "without it the file starts with its load and end addresses"},
      {"protect", "--protect", "set the file's write-protect attribute"},
      {"force", "--force", "replace a file of the name (not a write-protected one)"}}},
    {{"kill", "FILE.D88 [--disk N] NAME",
      "remove a file from the N88-DISK BASIC file system of a disk",
      "Frees the clusters of the file NAME on disk N (default 1) in every copy of\n"
      "the allocation table and marks its entry deleted, as KILL does. (`delete`\n"
      "removes a whole disk from the D88 file.)\n",
      CmdKill},
     {kDiskNumberHelp}},
    {{"name", "FILE.D88 [--disk N] OLD NEW",
      "rename a file in the N88-DISK BASIC file system of a disk",
      "Gives the file OLD on disk N (default 1) the name NEW, as NAME ... AS does.\n"
      "(`rename` changes the name of a whole disk.)\n",
      CmdName},
     {kDiskNumberHelp}},
    {{"tokenize", "IN.TXT -o OUT.BAS [--force]",
      "make a BASIC listing into the program N88-BASIC stores",
      "Reads IN.TXT, an N88-BASIC listing in UTF-8 as get --text writes it, and\n"
      "writes the tokenised program to OUT.BAS, as N88-BASIC stores it after loading\n"
      "the listing: keywords as tokens, numbers as constants, lines in order (a later\n"
      "line with the same number replaces the earlier, a number alone deletes its\n"
      "line). Bytes without a character are written \\xNN. A line that cannot be read\n"
      "is named and nothing is written; the exit status is 1 then.\n",
      CmdTokenize},
     {{"out", "-o, --out OUT.BAS", "the program file to write"}, kForceHelp}},
    {{"extract", "FILE.D88 --disk N -o OUT.D88 [--force]",
      "copy one disk of a D88 file into a file of its own",
      "Writes disk N of FILE.D88 alone to OUT.D88. FILE.D88 is not changed.\n",
      CmdExtract},
     {kDiskNumberHelp, kOutHelp, kForceHelp}},
    {{"split", "FILE.D88 [--force]",
      "put every disk of a D88 file into a file of its own",
      "Writes each disk of FILE.D88 to FILE-01.D88, FILE-02.D88, ... beside it;\n"
      "nothing is written when one of the names is taken (unless --force).\n",
      CmdSplit},
     {kForceHelp}},
    {{"merge", "A.D88 B.D88 ... -o OUT.D88 [--force]",
      "put the disks of several D88 files together into one",
      "Writes the complete disks of the files, in the order given, to OUT.D88.\n",
      CmdMerge},
     {kOutHelp, kForceHelp}},
    {{"rename", "FILE.D88 --disk N NAME",
      "change the name of a disk in a D88 file",
      "Stores NAME as disk N's name: in Shift-JIS, cut at 16 bytes on a character\n"
      "boundary. A name with a character Shift-JIS cannot hold is refused. (`name`\n"
      "renames a file inside a disk.)\n",
      CmdRename},
     {kDiskNumberHelp}},
    {{"protect", "FILE.D88 --disk N",
      "mark a disk in a D88 file write-protected",
      "Sets the write-protect flag of disk N.\n",
      CmdProtect},
     {kDiskNumberHelp}},
    {{"unprotect", "FILE.D88 --disk N",
      "clear the write-protect flag of a disk in a D88 file",
      "Clears the write-protect flag of disk N.\n",
      CmdUnprotect},
     {kDiskNumberHelp}},
    {{"delete", "FILE.D88 --disk N",
      "remove a disk from a D88 file",
      "Removes disk N from FILE.D88; the disks after it move up by one. (`kill`\n"
      "removes a file inside a disk.)\n",
      CmdDelete},
     {kDiskNumberHelp}},
    {{"export", "FILE.D88 --disk N -o OUT.2D|.2DD|.2HD|.IMG [--fill BYTE] [--force]",
      "write a disk of a D88 file as a raw sector image",
      "Writes the sectors of disk N, tracks in order and sectors by number, to OUT.\n"
      "The image holds every track of the media's layout (2D 80, 2DD 160, 2HD 154).\n"
      "A disk whose tracks do not all have the same sectors, or that has formatted\n"
      "tracks beyond the layout, is refused, naming them; so is a disk with\n"
      "unformatted tracks (a boot disk with only track 0 formatted), unless --fill\n"
      "is given. (MAME's floptool writes such a disk without a word: unformatted\n"
      "tracks and missing sectors as zero bytes, tracks beyond the layout left out.)\n",
      CmdExport},
     {kDiskNumberHelp, kOutHelp,
      {"fill", "--fill BYTE",
       "write the sectors of unformatted tracks with BYTE (0-255,\n"
       "0xE5 or E5h), so that the image has the layout's full size"},
      kForceHelp}},
    {{"import", "RAW -o OUT.D88 --media 2d|2dd|2hd [--name NAME] [--force]",
      "make a D88 file from a raw sector image",
      "Makes the D88 disk of a raw sector image; its layout comes from the media\n"
      "and the file's size (a size that fits no layout is refused).\n",
      CmdImport},
     {kOutHelp,
      {"media", "--media M", "2d, 2dd or 2hd"},
      {"name", "--name NAME", "the disk name (at most 16 bytes in Shift-JIS)"},
      kForceHelp}},
    {{"check", "FILE.D88 [--fix -o OUT.D88 [--force]]",
      "check every disk of a D88 file; mend a copy of it",
      "Checks every disk of FILE.D88 and prints each oddity found (exit status 1\n"
      "when there is one). With --fix, writes a mended copy to OUT.D88 for wrong\n"
      "sector counts, track offsets of FFFFFFFFh or past the end, a size field that\n"
      "disagrees with the tracks and a 2D disk laid out with 164 tracks, and says\n"
      "what it changed. FILE.D88 is not changed.\n",
      CmdCheck},
     {{"fix", "--fix", "write a mended copy to the file -o names"}, kOutHelp, kForceHelp}},
    {{"upload-client", "[--file PATH] [line options]",
      "send the client program pelko2.bas to a waiting PC-8801",
      "Sends the BASIC client program to a PC-8801 that waits for it with\n"
      "load \"COM:N81X\". Without --file, pelko2.bas is looked up (in any letter\n"
      "case) in the current folder, then beside this program.\n",
      CmdUploadClient},
     {kFileHelp}},
    {{"upload-loader", "[--file PATH] [line options]",
      "send the initial loader mivota.bas to a PC-8001mkII/SR in terminal mode",
      "Sends the initial loader to a PC-8001mkII/SR in terminal mode, one byte at a\n"
      "time. Without --file, mivota.bas is looked up (in any letter case) in the\n"
      "current folder.\n",
      CmdUploadLoader},
     {kFileHelp}},
    {{"ports", "[--lines PATH | --test PATH]",
      "list this machine's serial ports and their COM numbers",
      "Lists the serial ports of this machine with a description and, where one\n"
      "applies, the COM port number (--port) that means the port by default; other\n"
      "ports are used with --device PATH. For each port it shows the chip and driver\n"
      "where the system tells them, the line that lets you open a port you may not\n"
      "open, and an FTDI adapter's latency timer when it is above 1 ms.\n",
      CmdPorts},
     {{"lines", "--lines PATH", "show the modem status lines (CTS, DSR, DCD) of one port"},
      {"test", "--test PATH",
       "check a port with a loopback plug (TX to RX, RTS to CTS) at 9600, 19200 and 38400 bit/s"}}},
};

const std::vector<CommandInfo> kCommandInfos = [] {
  std::vector<CommandInfo> infos;
  for (const auto& c : kCommands) infos.push_back(c.info);
  return infos;
}();

// One option's lines in the help: the label in a column of its own, the text beside it.
std::string OptionLines(const std::string& label, const std::string& text) {
  constexpr size_t kLabelWidth = 17;
  std::string lines = "  " + label;
  lines.append(label.size() < kLabelWidth ? kLabelWidth - label.size() : 0, ' ');
  lines += ' ';
  for (char c : text) {
    lines += c;
    if (c == '\n') lines.append(2 + kLabelWidth + 1, ' ');
  }
  return lines + "\n";
}

// The options of a group as the help shows them, in the order they were declared.
std::string GroupLines(const CLI::App& parser, const std::string& group) {
  std::string lines;
  for (const CLI::Option* option : parser.get_options()) {
    if (option->get_group() != group || option->get_option_text().empty()) continue;
    lines += OptionLines(option->get_option_text(), option->get_description());
  }
  return lines;
}

std::string LineOptionsHelp(const CLI::App& parser) {
  return std::string(kLineOptionGroup) + ":\n" + GroupLines(parser, kLineOptionGroup);
}

// The help of a command from its parser: the synopsis, what it does, its own options,
// then the line options when it takes them.
class CommandHelpFormatter : public CLI::FormatterBase {
 public:
  explicit CommandHelpFormatter(const CommandInfo& info) : info_(info) {}
  std::string make_help(const CLI::App* parser, std::string, CLI::AppFormatMode) const override {
    std::string help = std::string("usage: ") + kProgramName + " " + info_.name + " " + info_.synopsis + "\n\n" +
                       info_.details + GroupLines(*parser, kCommandOptionGroup);
    if (!GroupLines(*parser, kLineOptionGroup).empty()) help += "\n" + LineOptionsHelp(*parser);
    return help;
  }
  static constexpr const char* kCommandOptionGroup = "Options";

 private:
  const CommandInfo& info_;
};

const CommandText* FindCommandText(const std::string& name) {
  for (const auto& c : kCommands)
    if (name == c.info.name) return &c;
  return nullptr;
}

// Gives the declared options of `command` their help texts and groups.
void DescribeOptions(CLI::App& parser, const CommandText& command) {
  auto describe = [&](const OptionHelp& help, const char* group) {
    if (CLI::Option* option = parser.get_option_no_throw(std::string("--") + help.name))
      option->group(group)->option_text(help.label)->description(help.text);
  };
  for (const auto& help : command.options) describe(help, CommandHelpFormatter::kCommandOptionGroup);
  for (const auto& help : kLineOptionHelp) describe(help, kLineOptionGroup);
  parser.formatter(std::make_shared<CommandHelpFormatter>(command.info));
}

}  // namespace

const std::vector<CommandInfo>& Commands() { return kCommandInfos; }

const CommandInfo* FindCommand(const std::string& name) {
  const CommandText* text = FindCommandText(name);
  return text ? &text->info : nullptr;
}

void PrintProgramHelp(FILE* to) {
  std::fprintf(to,
               "usage: %s COMMAND [ARGS]\n"
               "       %s COMMAND --help | --help | --version\n\n"
               "Joins this machine over an RS-232C cable to a NEC PC-8801 running the client\n"
               "program: reads floppies into D88 images, writes them back, saves ROMs,\n"
               "uploads the BASIC programs.\n\nCommands:\n",
               kProgramName, kProgramName);
  for (const auto& c : kCommands) std::fprintf(to, "  %-14s %s\n", c.info.name, c.info.summary);
  CLI::App parser;
  std::vector<std::string> positional;
  DeclareOptions(parser, LinkOptionSpecs(), positional);
  DescribeOptions(parser, kCommands.front());
  std::fprintf(to, "\n%s\n", LineOptionsHelp(parser).c_str());
  std::fprintf(to,
               "Language:\n"
               "  --lang en|ja|auto  the language of the messages, before or after the\n"
               "                     command (default ja; auto follows LANGUAGE,\n"
               "                     LC_MESSAGES and LANG)\n\n");
  std::fprintf(to,
               "Exit status: 0 done, 1 failed, refused or cancelled, 2 bad usage,\n"
               "130 stopped by Ctrl-C (a second Ctrl-C quits at once).\n");
}

void ReportStandardOutputFailure(const std::string& command, int error) {
  const std::string who = command.empty() ? kProgramName : std::string(kProgramName) + " " + command;
  if (error != 0)
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", who.c_str(), std::strerror(error));
  else
    std::fprintf(stderr, "%s: cannot write to standard output\n", who.c_str());
}

bool FlushStandardOutput(const std::string& command, int earlierError) {
  errno = 0;
  const bool flushFailed = std::fflush(stdout) != 0;
  const int flushError = errno;
  if (!flushFailed && !std::ferror(stdout)) return true;
  ReportStandardOutputFailure(command, flushFailed && flushError != 0 ? flushError : earlierError);
  std::clearerr(stdout);  // told once
  return false;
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
  return ParseCommandArgs(command, args, std::move(specs), positionals, positionals, out);
}

int ParseCommandArgs(const std::string& command, const std::vector<std::string>& args,
                     std::vector<OptionSpec> specs, size_t positionals, size_t mostPositionals, ParsedArgs& out) {
  specs.push_back({"help", false});
  CLI::App parser;
  std::vector<std::string> positional;
  DeclareOptions(parser, specs, positional);
  DescribeOptions(parser, *FindCommandText(command));
  std::string error;
  if (!RunParser(parser, specs, args, positional, out, error)) return UsageError(command, error);
  if (out.Has("help")) {
    std::fputs(parser.help().c_str(), stdout);
    return kExitDone;
  }
  if (out.positional.size() < positionals)
    return UsageError(command, positionals == 1 ? "a file name is needed" : "arguments are missing");
  if (out.positional.size() > mostPositionals)
    return UsageError(command, "unexpected argument: " + out.positional[mostPositionals]);
  return -1;
}

// Takes --lang WORD / --lang=WORD out of the words (anywhere before "--") and
// chooses the language of every later text; Japanese when it is not given.
// False with `error` set on a bad or missing word.
bool TakeLanguageOption(std::vector<std::string>& words, std::string& error) {
  std::optional<LanguageChoice> choice = LanguageChoice::Japanese;
  for (size_t i = 0; i < words.size();) {
    if (words[i] == "--") break;
    std::string word;
    if (words[i] == "--lang") {
      if (i + 1 >= words.size()) {
        error = "--lang needs a value: en, ja or auto";
        return false;
      }
      word = words[i + 1];
      words.erase(words.begin() + static_cast<std::ptrdiff_t>(i), words.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    } else if (words[i].rfind("--lang=", 0) == 0) {
      word = words[i].substr(7);
      words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
      continue;
    }
    choice = ParseLanguageChoice(word);
    if (!choice) {
      error = "--lang: '" + word + "' is not en, ja or auto";
      return false;
    }
  }
  UseLanguage(Resolve(*choice));
  return true;
}

namespace {

// The command's words after --lang was taken out; returns the exit status.
int RunWords(const std::vector<std::string>& words) {
  if (words.empty()) {
    PrintProgramHelp(stderr);
    return kExitUsage;
  }
  const std::string& first = words.front();
  if (first == "--help" || first == "-h" || first == "help") {
    if (first == "help" && words.size() > 1) {
      if (const CommandInfo* info = FindCommand(words[1])) return info->run({"--help"});
      return UsageError("", "unknown command: " + words[1]);
    }
    PrintProgramHelp(stdout);
    return kExitDone;
  }
  if (first == "--version") {
    if (words.size() > 1) return UsageError("", "unexpected argument: " + words[1]);
    std::printf("%s %s\n", kProgramName, RZ_VERSION);
    return kExitDone;
  }
  const CommandInfo* info = FindCommand(first);
  if (!info) return UsageError("", "unknown command: " + first);
  return info->run(std::vector<std::string>(words.begin() + 1, words.end()));
}

// The end of every run: what was printed must have reached its destination, and
// closing tells what a file system keeps back until then (standard output closed
// before the run is no failure when nothing was written). A failure turns 0 into 1.
int FinishStandardOutput(const std::string& command, int status) {
  bool written = FlushStandardOutput(command);
  errno = 0;
  if (std::fclose(stdout) != 0 && errno != EBADF && written) {
    ReportStandardOutputFailure(command, errno);
    written = false;
  }
  return !written && status == kExitDone ? kExitFailed : status;
}

}  // namespace

int Main(int argc, char** argv) {
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  if (std::string error; !TakeLanguageOption(words, error)) return UsageError("", error);
  const std::string command = !words.empty() && FindCommand(words.front()) ? words.front() : std::string();
  return FinishStandardOutput(command, RunWords(words));
}

}  // namespace rz::cli
