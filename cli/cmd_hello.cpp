// SPDX-License-Identifier: MIT
// `hello`: connects to the client program, shows what its answer to the hello
// command says, and ends the session as a completed operation would.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/job_launch.h"
#include "jobs/connection_test.h"
#include "log/log_bridge.h"
#include "log/text_language.h"

namespace rz::cli {

namespace {

using HelloResult = ConnectionTestResult;

std::string RomList(uint8_t mask) {
  static const char* const kRoms[] = {Translate("漢字1 (kanji1.rom)"), Translate("漢字2 (kanji2.rom)"),
                                      Translate("辞書 (jisyo.rom)"), "CD (cdbios.rom)"};
  std::string list;
  for (int bit = 0; bit < 4; ++bit) {
    if (!(mask & (1 << bit))) continue;
    if (!list.empty()) list += ", ";
    list += kRoms[bit];
  }
  return list.empty() ? "none of the optional ROMs" : list;
}

std::string FastReason(const LinkOptions& link, const HelloResult& r) {
  if (r.fastReceive) return "yes (replies to track and ROM reads at " + std::to_string(link.rate * 2) + " bit/s)";
  if (!link.fast) return "no (--no-fast)";
  if (link.rate != 19200) return "no (needs --rate 19200)";
  if (!r.info.variableRate) return "no (the client's serial port has a fixed rate)";
  return "no";
}

}  // namespace

int CmdHello(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  if (int status = ParseCommandArgs("hello", args, LinkOptionSpecs(), 0, parsed); status >= 0)
    return status;
  LinkOptions link;
  std::string error;
  if (!ReadLinkOptions(parsed, link, error)) return UsageError("hello", error);

  HelloResult hello;
  TerminalReceiver receiver(DetectTerminal(link.yes));
  JobResult result = RunOnWorker(receiver, [&] {
    verboseOn = link.verbose;
    ClearLineDiagnosis();
    hello = TestConnection(link.port, link.rate, link.fast, link.device);
    PostJobEnd();
    if (hello.code == 0) return JobOutcome::Done;
    return StopRequested() ? JobOutcome::Stopped : JobOutcome::Failed;
  });

  if (result.outcome == JobOutcome::Done) {
    const ClientInfo& i = hello.info;
    std::printf("device:         %s\n", DeviceLabel(link).c_str());
    std::printf("client version: %d.%.2d\n", i.versionMajor, i.versionMinor);
    std::printf("drives:         %s\n", i.hdDrives ? "2HD (2D, 2DD and 2HD media)" : "2D (2D media only)");
    std::printf("ROMs:           mask %.2x: %s\n", i.romMask, RomList(i.romMask).c_str());
    std::printf("serial port:    %s\n", i.variableRate ? "variable rate" : "fixed rate");
    std::printf("fast reception: %s\n", FastReason(link, hello).c_str());
    std::fflush(stdout);
    return kExitDone;
  }
  if (ExitStatusOf(result) == kExitFailed) {
    std::fprintf(stderr, "rudazezu2-cli: hello: cannot connect through %s (code %d: %s)\n",
                 DeviceLabel(link).c_str(), hello.code, LinkErrorWords(hello.code));
    const std::string line = LastLineDiagnosis();
    if (!line.empty()) std::fprintf(stderr, "rudazezu2-cli: %s\n", line.c_str());
    return kExitFailed;
  }
  ReportJobFailure("hello", result, "device " + DeviceLabel(link));
  return ExitStatusOf(result);
}

}  // namespace rz::cli
