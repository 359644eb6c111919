// SPDX-License-Identifier: MIT
// `tokenize`: a BASIC listing (UTF-8 text, as `get --text` writes it) made into the
// program N88-BASIC stores, to be put on a disk as a BASIC file. The whole text is
// read and tokenised before anything is written; a line that cannot be read is
// named and nothing is written.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/toolbox_cli.h"
#include "image/d88_toolbox_files.h"
#include "image/n88_basic_tokenize.h"
#include "image/safe_write.h"
#include "image/same_file.h"
#include "image/sjis.h"
#include "jobs/file_texts.h"
#include "log/log_bridge.h"

namespace rz::cli {

namespace {

// A listing of a whole 64 KB program stays well below this.
constexpr int64_t kLargestListing = 4 * 1024 * 1024;

// What keeps a listing read by ReadInputFile from being tokenised, in this command's
// words; nullptr when it was read, or when the toolbox's words name the cause (a
// folder, a pipe, a device, a file another job holds).
const char* ListingFault(const InputBytes& listing) {
  const ToolboxError& e = listing.error;
  if (listing.tooLarge) return "it is larger than a listing of any N88-BASIC program";
  if (e.fault == ToolboxFault::CannotRead) return "it cannot be read";
  if (e.fault == ToolboxFault::CannotOpen && !e.inUse) return std::strerror(e.error != 0 ? e.error : ENOENT);
  return nullptr;
}

}  // namespace

int CmdTokenize(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  if (int status = ParseCommandArgs("tokenize", WithLongOut(args), {{"out", true}, {"force", false}}, 1, parsed);
      status >= 0) {
    return status;
  }
  const std::string out = parsed.Value("out");
  if (!parsed.Has("out") || out.empty()) return UsageError("tokenize", "-o OUT.BAS is needed");
  const std::string in = parsed.positional[0];
  return RunFileCommand("tokenize", [&](std::string& what) {
    what = in + " -> " + out;
    const std::string inName = EscapeControls(in);
    // --force replaces the output: named for the listing (or a link to it), the
    // listing itself would be lost.
    if (SameFile(in, out)) {
      std::fprintf(stderr, "rudazezu2-cli: tokenize: %s is the listing itself; nothing written\n",
                   EscapeControls(out).c_str());
      return kExitFailed;
    }
    // A folder, a pipe or a device is no listing (a pipe would keep the command
    // waiting for a writer that a stop cannot interrupt); a file larger than any
    // listing is not read.
    InputBytes listing = ReadInputFile(in, kLargestListing);
    if (const char* why = ListingFault(listing)) {
      std::fprintf(stderr, "rudazezu2-cli: tokenize: %s: %s; nothing written\n", inName.c_str(), why);
      return kExitFailed;
    }
    if (!listing.error.ok()) return ReportToolboxError("tokenize", listing.error, in);
    const std::vector<uint8_t>& text = listing.bytes;
    if (LooksLikeTokenizedN88(text)) {
      std::fprintf(stderr, "rudazezu2-cli: tokenize: %s is a tokenised program already, not a listing; nothing written\n",
                   inName.c_str());
      return kExitFailed;
    }
    const TokenizeResult r =
        TokenizeN88Listing(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    if (r.error) {
      std::fprintf(stderr, "rudazezu2-cli: tokenize: %s line %zu: %s; nothing written\n", inName.c_str(),
                   r.error->line, EscapeControls(r.error->message).c_str());
      return kExitFailed;
    }
    const SafeWriteResult written = WriteFileSafely(
        out, r.program, parsed.Has("force") ? SafeFileWriter::Mode::Overwrite : SafeFileWriter::Mode::CreateNew,
        StopFlag());
    if (written.fault == SafeWriteFault::Stopped) return kExitStopped;
    if (written.fault == SafeWriteFault::OutputExists) {
      std::fprintf(stderr, "rudazezu2-cli: tokenize: %s already exists; nothing written (--force replaces it)\n",
                   EscapeControls(out).c_str());
      return kExitFailed;
    }
    if (!written.ok()) {
      std::fprintf(stderr, "rudazezu2-cli: tokenize: %s\n", EscapeControls(SafeWriteFaultText(written, out)).c_str());
      return kExitFailed;
    }
    std::printf("%s: BASIC, %d lines, %zu bytes -> %s\n", inName.c_str(), r.lines, r.program.size(),
                EscapeControls(out).c_str());
    return kExitDone;
  });
}

}  // namespace rz::cli
