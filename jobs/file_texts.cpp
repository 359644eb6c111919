// SPDX-License-Identifier: MIT
#include "jobs/file_texts.h"

#include <cerrno>
#include <cstring>

#include "image/track_set.h"
#include "jobs/job_files.h"
#include "log/text_language.h"
#include "jobs/user_text_render.h"

namespace rz {

std::string ToolboxErrorText(const ToolboxError& error, const std::string& fileName) {
  const char* f = (fileName.empty() ? error.file : fileName).c_str();
  switch (error.fault) {
    case ToolboxFault::None: return TrFormat("%s: 正常です.", f);
    case ToolboxFault::CannotOpen:
      if (error.inUse) return TrFormat("%s を開けません (%s).", f, Translate("ほかのプログラムが使用中です"));
      if (error.error != 0) return TrFormat("%s を開けません (%s).", f, SystemReason(error.error).c_str());
      return TrFormat("%s を開けません.", f);
    case ToolboxFault::NotAFile:
      return error.error == EISDIR ? TrFormat("%s はフォルダです.", f) : TrFormat("%s は通常のファイルではありません.", f);
    case ToolboxFault::CannotRead: return TrFormat("%s を読み込めません.", f);
    case ToolboxFault::NotD88: return TrFormat("%s は D88 ファイルではありません.", f);
    case ToolboxFault::DamagedChain: return TrFormat("%s はディスク %d の後ろが壊れています.", f, error.disk);
    case ToolboxFault::TruncatedDisk: return TrFormat("%s のディスク %d は途中で切れています.", f, error.disk);
    case ToolboxFault::DiskOutOfRange:
      return TrFormat("%s にディスク %d はありません (ディスクは %d 枚です).", f, error.disk, error.count);
    case ToolboxFault::NameNotEncodable: return Translate("ディスク名にシフトJISで表せない文字があります.");
    case ToolboxFault::DamagedDisk:
      return TrFormat("%s のディスク %d が壊れています (%s).", f, error.disk, RenderLines(error.detail).c_str());
    case ToolboxFault::NotUniform:
      return TrFormat("%s のディスク %d はトラックの形式がそろっていないためベタイメージにできません (トラック %s).", f,
                      error.disk, TrackSet(error.tracks).RangesText().c_str()) +
             (error.detail.empty() ? "" : "\n" + RenderLines(error.detail));
    case ToolboxFault::Unformatted:
      return TrFormat(
          "%s のディスク %d はフォーマットされていないトラックがあるためベタイメージにできません (トラック %s).", f,
          error.disk, TrackSet(error.tracks).RangesText().c_str());
    case ToolboxFault::RawSizeUnknown:
      return TrFormat("%s の大きさ (%d バイト) はこのメディアのベタイメージにありません.", f, error.count);
    case ToolboxFault::SameFile: return TrFormat("%s は読み込むファイルそのものです.", f);
    case ToolboxFault::WriteFailed: return SafeWriteFaultText(error.write, f);
    case ToolboxFault::FileSystemRefused:
      return TrFormat("%s のディスク %d のファイルは変えませんでした (%s).", f, error.disk, RenderLines(error.detail).c_str());
  }
  return TrFormat("%s: 不明なエラーです.", f);
}

std::string SafeWriteFaultText(const SafeWriteResult& result, const std::string& target) {
  const std::string cause = result.error != 0 ? std::string(" (") + std::strerror(result.error) + ")" : "";
  const char* t = target.c_str();
  const char* c = cause.c_str();
  switch (result.fault) {
    case SafeWriteFault::None: return TrFormat("%s に書き込みました.", t);
    case SafeWriteFault::TargetMissing: return TrFormat("%s がありません%s.", t, c);
    case SafeWriteFault::OutputExists: return TrFormat("%s はすでにあります.", t);
    case SafeWriteFault::NotAFile:
      return result.error == EISDIR ? TrFormat("%s はフォルダです.", t) : TrFormat("%s は通常のファイルではありません.", t);
    case SafeWriteFault::CannotCreate: return TrFormat("%s のフォルダに書き込めません%s.", t, c);
    case SafeWriteFault::WriteFailed: return TrFormat("%s を書き込めませんでした%s. 元のファイルはそのままです.", t, c);
    case SafeWriteFault::RenameFailed:
      return TrFormat("%s を置き換えられませんでした%s. 元のファイルはそのままです.", t, c);
    case SafeWriteFault::Stopped: return TrFormat("中止しました. %s はそのままです.", t);
    case SafeWriteFault::NotOpen: return TrFormat("%s を書き込めませんでした.", t);
  }
  return TrFormat("%s を書き込めませんでした.", t);
}

}  // namespace rz
