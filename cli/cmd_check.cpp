// SPDX-License-Identifier: MIT
// `check`: every disk of a D88 file looked at closely, each oddity on a line of its
// own; with --fix, a mended copy that is only kept when it passes the same check.
#include <cstdio>

#include "cli/commands.h"
#include "cli/toolbox_cli.h"
#include "image/d88_check_file.h"
#include "image/d88_toolbox_files.h"
#include "image/file_io.h"
#include "image/safe_write.h"
#include "jobs/file_texts.h"
#include "log/log_bridge.h"
#include "log/text_language.h"
#include "jobs/user_text_render.h"

namespace rz::cli {

namespace {

std::string Where(const std::string& file, const FileFinding& f) {
  const std::string text = Render(f.text);
  return f.disk > 0 ? TrFormat("%s: ディスク %d: %s", file.c_str(), f.disk, text.c_str()) : file + ": " + text;
}

int Fail(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s check: %s\n", kProgramName, text.c_str());
  return kExitFailed;
}

// A stop is said by the stop line; anything else here.
int WriteFailure(const SafeWriteResult& w, const std::string& out) {
  if (w.fault == SafeWriteFault::Stopped) return kExitStopped;
  return Fail(SafeWriteFaultText(w, out));
}

// Writes the mended copy; it takes its name only when it checks clean.
int WriteMended(const std::string& in, const std::string& out, bool force, const MendResult& mend) {
  const MendedFileWrite w = WriteMendedFile(in, out, force, mend, StopFlag());
  switch (w.outcome) {
    case MendedFileWrite::Outcome::SameFile:
      return Fail(TrFormat("%s は読み込むファイルそのものです.", out.c_str()));
    case MendedFileWrite::Outcome::WriteFailed:
      return WriteFailure(w.write, out);
    case MendedFileWrite::Outcome::StillFaulty:
      for (const FileFinding& f : w.again.findings) std::fprintf(stderr, "%s\n", Where(in, f).c_str());
      return Fail(TrFormat("直せないところが残るため %s は作りませんでした.", out.c_str()));
    case MendedFileWrite::Outcome::Written:
      break;
  }
  for (const FileFinding& f : mend.changes) std::printf("%s\n", Where(out, f).c_str());
  std::printf(Translate("%s を直して %s に書きました.\n"), in.c_str(), out.c_str());
  return kExitDone;
}

// The check, and with `out` the mended copy. A stop before the copy is written
// leaves nothing behind.
int CheckFile(const std::string& in, const std::string* out, bool force) {
  FileIO file;
  if (ToolboxError e = OpenToolboxFile(in, FileIO::ReadOnly, file); !e.ok()) return Fail(ToolboxErrorText(e));
  const FileCheckReport report = CheckD88File(file);
  for (const FileFinding& f : report.findings) std::printf("%s\n", Where(in, f).c_str());
  if (report.Clean()) std::printf(Translate("%s: ディスク %d 枚, おかしなところはありません.\n"), in.c_str(), report.disks);
  if (StopRequested()) return kExitStopped;
  if (out == nullptr) {
    // The verdict on the chain of disks that `list` and `info` give, on stderr too.
    if (ReportChainDamage("check", file, in) != kExitDone) return kExitFailed;
    return report.Clean() ? kExitDone : kExitFailed;
  }
  if (report.Clean()) {
    std::printf(Translate("直すところがないため %s は作りませんでした.\n"), out->c_str());
    return kExitDone;
  }
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(file, bytes)) return Fail(TrFormat("%s を読み込めません.", in.c_str()));
  file.Close();
  const MendResult mend = MendD88Bytes(bytes);
  if (!mend.ok) return Fail(TrFormat("%s は直せません: %s", in.c_str(), Render(mend.why).c_str()));
  return WriteMended(in, *out, force, mend);
}

}  // namespace

int CmdCheck(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  if (int status = ParseCommandArgs("check", WithLongOut(args), {{"fix", false}, {"out", true}, {"force", false}}, 1,
                                    parsed);
      status >= 0)
    return status;
  const bool fix = parsed.Has("fix");
  const std::string out = parsed.Value("out");
  if (fix && out.empty()) return UsageError("check", "--fix needs -o OUT.D88");
  if (!fix && parsed.Has("out")) return UsageError("check", "-o is only for --fix");
  const std::string in = WithDiskExtension(parsed.positional[0]);
  return RunFileCommand("check", [&](std::string& what) {
    what = fix ? in + " -> " + out : in;
    return CheckFile(in, fix ? &out : nullptr, parsed.Has("force"));
  });
}

}  // namespace rz::cli
