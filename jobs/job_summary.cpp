// SPDX-License-Identifier: MIT
#include "jobs/job_summary.h"

#include <iterator>

#include "log/log_bridge.h"
#include "log/text_language.h"

namespace rz {

namespace {

struct LinkErrorEntry {
  int code;
  const char* english;   // the command line's summary, always English
  const char* japanese;  // the log's text, translated where it shows
};

// One table for both front ends.
constexpr LinkErrorEntry kLinkErrors[] = {
    {-1, "the port did not open or refused the line settings", N_("ポートを開けません")},
    {-2, "no answer from the client (line failure)", N_("クライアントの応答がありません(回線の障害)")},
    {-3, "the client's version is not accepted", N_("クライアントのバージョンが合いません")},
    {-4, "protocol error (the client's reply was not what was expected)",
     N_("プロトコルエラー(クライアントの応答が想定と違います)")},
    {-5, "CRC mismatch (a packet arrived damaged)", N_("CRC が一致しません(パケットが壊れて届きました)")},
    {-6, "compressed block rejected (a block from the client could not be decoded)",
     N_("圧縮ブロックを受け付けられません(クライアントからのブロックを展開できません)")},
};

const LinkErrorEntry* FindLinkError(int code) {
  for (const LinkErrorEntry& e : kLinkErrors)
    if (e.code == code) return &e;
  return nullptr;
}

// What each mode's job is called in the closing line.
const char* const kJobNames[] = {
    N_("システムの転送"), N_("ROM ファイルの受信"), N_("ディスクイメージの受信"),
    N_("ディスクイメージの書き戻し"), N_("初期ローダの転送"),
};

}  // namespace

const char* LinkErrorWords(int code) {
  const LinkErrorEntry* e = FindLinkError(code);
  return e ? e->english : "link error";
}

std::string LinkErrorText(int code) {
  const LinkErrorEntry* e = FindLinkError(code);
  return Translate(e ? e->japanese : N_("回線エラー"));
}

std::string JobEndSummary(int mode, JobOutcome outcome) {
  if (outcome == JobOutcome::Done) return {};
  const char* name = mode >= 0 && mode < static_cast<int>(std::size(kJobNames)) ? Translate(kJobNames[mode])
                                                                                  : Translate(N_("転送"));
  if (outcome == JobOutcome::Stopped) return TrFormat("%sは中断されました.", name);
  const int code = LastLinkFailure();
  if (code == 0) return TrFormat("%sは完了しませんでした.", name);
  return TrFormat("%sは完了しませんでした(回線エラー %d: %s).", name, code, LinkErrorText(code).c_str());
}

}  // namespace rz
