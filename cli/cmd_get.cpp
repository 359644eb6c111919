// SPDX-License-Identifier: MIT
// `get`: the files of an N88-DISK BASIC disk in a D88 file written to this
// machine's folders, as stored or, with --text, a BASIC program as its listing.
// A damaged file is still written with what could be read; a line says what is
// missing and the exit status tells.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/n88_disk.h"
#include "cli/toolbox_cli.h"
#include "image/n88_basic_text.h"
#include "image/pc88_text.h"
#include "image/safe_write.h"
#include "image/sjis.h"
#include "jobs/file_texts.h"
#include "log/log_bridge.h"

namespace rz::cli {

namespace {

constexpr const char* kToStdout = "-";

struct GetSettings {
  bool text = false;
  bool force = false;
};

// An ASCII file's lines as UTF-8 text with this machine's line ends; tabs stay tabs.
std::string AsciiFileText(const std::vector<uint8_t>& bytes) {
  std::string text;
  size_t from = 0;
  for (size_t i = 0; i <= bytes.size(); ++i) {
    const bool end = i == bytes.size();
    const uint8_t b = end ? 0 : bytes[i];
    if (!end && b != '\r' && b != '\n' && b != '\t') continue;
    AppendPc88Text(text, bytes.data() + from, i - from, Pc88Charset::Kanji);
    if (b == '\t') text += '\t';
    if (b == '\n' || b == '\r') text += '\n';
    if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;  // CR LF is one line end
    from = i + 1;
  }
  return text;
}

// "-o" is the short form of --out; the option parser knows long options only.
std::vector<std::string> WithLongOptions(const std::vector<std::string>& args, bool& all) {
  std::vector<std::string> words;
  bool ended = false;
  for (const std::string& w : args) {
    if (w == "--") ended = true;
    if (!ended && (w == "--all" || w.rfind("--all=", 0) == 0)) all = true;
    words.push_back(!ended && w == "-o" ? "--out" : w);
  }
  return words;
}

// Writes one file of the disk to `target` ("-": standard output). Returns the exit
// status of this file.
int GetOne(const N88DiskOpened& opened, const N88Entry& entry, const std::string& target,
           const GetSettings& settings) {
  const std::string name = EscapeControls(DiskFileName(entry));
  const bool toStdout = target == kToStdout;
  FILE* report = toStdout ? stderr : stdout;
  int status = kExitDone;
  auto problem = [&](const std::string& what) {
    std::fflush(stdout);
    std::fprintf(stderr, "rudazezu2-cli: get: %s: %s\n", name.c_str(), what.c_str());
    status = kExitFailed;
  };

  const N88File file = ExtractN88File(opened.disk, opened.directory, entry);
  std::vector<uint8_t> bytes = file.bytes;
  std::vector<std::string> textDamage;  // told after the file is written, with the chain's damage
  std::string what = N88KindText(file.kind);
  if (settings.text && file.kind == N88Kind::Basic) {
    const N88ProgramText listing = N88BasicToText(file.bytes, entry.encrypted);
    if (listing.refused) {
      problem(listing.error + "; nothing written (without --text it is saved as stored)");
      return kExitFailed;
    }
    bytes.assign(listing.text.begin(), listing.text.end());
    what += " as text, " + std::to_string(listing.lines) + " lines";
    textDamage = listing.damage;
  } else if (settings.text && file.kind == N88Kind::Ascii) {
    const std::string text = AsciiFileText(file.bytes);
    bytes.assign(text.begin(), text.end());
    what += " as UTF-8 text";
  } else if (settings.text) {
    what += " (no text: as stored)";
  }
  if (file.hasAddresses) what += ", load " + N88AddressText(file.loadAddress) + ", end " + N88AddressText(file.endAddress);
  if (toStdout) {
    errno = 0;
    const bool wrote = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    if (!FlushStandardOutput("get", wrote ? 0 : errno)) return kExitFailed;
  } else {
    const SafeWriteResult written =
        WriteFileSafely(target, bytes, settings.force ? SafeFileWriter::Mode::Overwrite : SafeFileWriter::Mode::CreateNew,
                        StopFlag());
    // A stop is told once, by the stop line.
    if (written.fault == SafeWriteFault::Stopped) return kExitStopped;
    if (written.fault == SafeWriteFault::OutputExists) {
      problem(EscapeControls(target) + " already exists; nothing written (--force replaces it)");
      return kExitFailed;
    }
    if (!written.ok()) {
      problem(EscapeControls(SafeWriteFaultText(written, target)));
      return kExitFailed;
    }
  }
  std::fprintf(report, "%s: %s, %zu bytes -> %s\n", name.c_str(), what.c_str(), bytes.size(),
               toStdout ? "(standard output)" : EscapeControls(target).c_str());
  for (const std::string& d : file.damage) problem(d + " (the file is written with what could be read)");
  for (const std::string& d : textDamage) problem(d);
  return status;
}

std::string OutputName(const N88Entry& entry, const GetSettings& settings) {
  std::string name = HostFileName(entry);
  if (settings.text && entry.kind != N88Kind::MachineCode) name += ".txt";
  return name;
}

int GetAll(const N88DiskOpened& opened, const std::string& folder, const GetSettings& settings) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    if (::mkdir(folder.c_str(), 0777) != 0) {
      std::fprintf(stderr, "rudazezu2-cli: get: cannot make the folder %s: %s\n", folder.c_str(),
                   std::strerror(errno));
      return kExitFailed;
    }
  } else if (!S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "rudazezu2-cli: get: %s is not a folder\n", folder.c_str());
    return kExitFailed;
  }
  int status = kExitDone;
  std::set<std::string> taken;
  for (const N88Entry& entry : opened.directory.files) {
    // Between files: the files written so far stay, the next is not begun.
    if (StopRequested()) return kExitStopped;
    // A damaged directory can name two files alike: the later one gets a number.
    std::string name = OutputName(entry, settings);
    for (int k = 2; !taken.insert(name).second; ++k) name = OutputName(entry, settings) + "~" + std::to_string(k);
    const int one = GetOne(opened, entry, folder + "/" + name, settings);
    if (one == kExitStopped) return one;
    if (one != kExitDone) status = kExitFailed;
  }
  if (opened.directory.files.empty()) std::printf("(no files on disk %d)\n", opened.number);
  return status;
}

}  // namespace

int CmdGet(const std::vector<std::string>& args) {
  bool all = false;
  const std::vector<std::string> words = WithLongOptions(args, all);
  ParsedArgs parsed;
  const std::vector<OptionSpec> specs = {{"disk", true}, {"out", true}, {"all", true}, {"text", false},
                                         {"force", false}};
  if (int status = ParseCommandArgs("get", words, specs, all ? 1 : 2, parsed); status >= 0) return status;
  if (parsed.Has("all") && parsed.Has("out")) return UsageError("get", "--all and --out cannot be given together");
  if (parsed.Has("all") && parsed.Value("all").empty()) return UsageError("get", "--all needs a folder");
  GetSettings settings;
  settings.text = parsed.Has("text");
  settings.force = parsed.Has("force");
  // Ctrl-C, SIGTERM and SIGHUP end the run between files or before a file takes its
  // name, never leaving a temporary file beside an output.
  return RunFileCommand("get", [&](std::string& stopWhat) {
    stopWhat = WithDiskExtension(parsed.positional[0]);
    N88DiskOpened opened;
    if (int status = OpenN88Disk("get", parsed.positional[0], parsed, opened); status >= 0) return status;
    // With -o - standard output carries the file alone.
    FILE* report = parsed.Has("out") && parsed.Value("out") == kToStdout ? stderr : stdout;
    for (const std::string& w : opened.directory.warnings) std::fprintf(report, "(%s)\n", w.c_str());
    if (parsed.Has("all")) return GetAll(opened, parsed.Value("all"), settings);
    const std::string& wanted = parsed.positional[1];
    const N88Entry* entry = FindDiskFile(opened.directory, wanted);
    if (entry == nullptr) {
      std::fprintf(stderr, "rudazezu2-cli: get: %s is not on disk %d of %s (see `files`)\n",
                   EscapeControls(wanted).c_str(), opened.number, opened.fileName.c_str());
      return kExitFailed;
    }
    const std::string target = parsed.Has("out") ? parsed.Value("out") : OutputName(*entry, settings);
    if (target.empty()) return UsageError("get", "the output name is empty");
    return GetOne(opened, *entry, target, settings);
  });
}

}  // namespace rz::cli
