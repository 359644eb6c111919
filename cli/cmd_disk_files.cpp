// SPDX-License-Identifier: MIT
// `extract`, `split`, `merge`: whole disks into files of their own or together into
// one; the files read are never changed, and an output is only there when complete.
#include <cstdio>

#include "cli/commands.h"
#include "cli/toolbox_cli.h"
#include "image/d88_toolbox_files.h"
#include "log/log_bridge.h"
#include "log/text_language.h"

namespace rz::cli {

namespace {

const std::vector<OptionSpec> kOutSpecs = {{"out", true}, {"force", false}};

bool ReadOut(const std::string& command, const ParsedArgs& parsed, std::string& out, int& status) {
  out = parsed.Value("out");
  if (!parsed.Has("out") || out.empty()) {
    status = UsageError(command, "-o OUT.D88 is needed");
    return false;
  }
  return true;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

}  // namespace

int CmdExtract(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  std::vector<OptionSpec> specs = kOutSpecs;
  specs.push_back({"disk", true});
  if (int status = ParseCommandArgs("extract", WithLongOut(args), specs, 1, parsed); status >= 0) return status;
  int disk = 0, status = 0;
  std::string out;
  if (!ReadDiskNumber("extract", parsed, disk, status) || !ReadOut("extract", parsed, out, status)) return status;
  const std::string in = WithDiskExtension(parsed.positional[0]);
  return RunFileCommand("extract", [&](std::string& what) {
    what = in + " -> " + out;
    const ToolboxError e = ExtractD88File(in, disk, out, {parsed.Has("force"), StopFlag()});
    if (!e.ok()) return ReportToolboxError("extract", e);
    std::printf(Translate("%s のディスク %d を %s に取り出しました.\n"), in.c_str(), disk, out.c_str());
    return kExitDone;
  });
}

int CmdSplit(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  if (int status = ParseCommandArgs("split", args, {{"force", false}}, 1, parsed); status >= 0) return status;
  const std::string in = WithDiskExtension(parsed.positional[0]);
  return RunFileCommand("split", [&](std::string& what) {
    what = in;
    SplitOutcome outcome;
    const ToolboxError e = SplitD88File(in, {parsed.Has("force"), StopFlag()}, &outcome);
    // Only the parts that were there before can be left as they were.
    if (!outcome.existing.empty()) what += "; left as they were: " + JoinNames(outcome.existing);
    if (!e.ok()) return ReportToolboxError("split", e);
    for (size_t k = 0; k < outcome.written.size(); ++k)
      std::printf(Translate("%s のディスク %zu を %s にしました.\n"), in.c_str(), k + 1, outcome.written[k].c_str());
    if (outcome.written.empty()) std::printf(Translate("%s にディスクはありません.\n"), in.c_str());
    return kExitDone;
  });
}

int CmdMerge(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  if (int status = ParseCommandArgs("merge", WithLongOut(args), kOutSpecs, 2, SIZE_MAX, parsed); status >= 0)
    return status;
  int status = 0;
  std::string out;
  if (!ReadOut("merge", parsed, out, status)) return status;
  std::vector<std::string> inputs;
  for (const std::string& name : parsed.positional) inputs.push_back(WithDiskExtension(name));
  return RunFileCommand("merge", [&](std::string& what) {
    what = JoinNames(inputs) + " -> " + out;
    const ToolboxError e = MergeD88Files(inputs, out, {parsed.Has("force"), StopFlag()});
    if (!e.ok()) return ReportToolboxError("merge", e);
    std::printf(Translate("%zu 個のファイルのディスクを %s にまとめました.\n"), inputs.size(), out.c_str());
    return kExitDone;
  });
}

}  // namespace rz::cli
