// Raw uploads of a BASIC file to a machine that waits for it on its serial port.
#include "jobs/uploads.h"

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "image/file_io.h"
#include "jobs/log_bridge.h"
#include "link/sio.h"
#include "jobs/text_language.h"

namespace rz {

namespace {

struct UploadKind {
  const char* defaultName;
  const char* prompt;
  const char* missingText;
  int bytesPerWrite;
  int pauseMillis;
  const char* extraEndLine;  // nullptr: none
};

const UploadKind kClientUpload = {
    "pelko2.bas",
    N_("88 にプログラムを転送します。\n88 で load \"COM:N81X\" というコマンドを実行してください。\n\nよろしいですか ?"),
    N_("PELKO2.BASが見つかりません.\n"),
    512,
    0,
    nullptr,
};

const UploadKind kLoaderUpload = {
    "mivota.bas",
    N_("80mkII/SR に初期ローダ\"MIVOTA.BAS\"を転送します。\n80mkII/SR で width 80:term a,0,1,0 というコマンドを実行してください。\n\nよろしいですか ?"),
    N_("MIVOTA.BASが見つかりません.\n"),
    1,
    17,
    N_("GRPH+B，カーソル上 9回，RETURN 8回をキー入力してください.\n"),
};

constexpr int kChunkSize = 512;

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

bool Upload(const UploadKind& kind, int port, int rate, const std::string& device, const std::string& fileName) {
  // The file first: no point in asking the user to prepare the machine for a file
  // that is not there.
  const std::string path = fileName.empty() ? FindFileNoCase("", kind.defaultName) : fileName;
  FileIO file;
  if (!path.empty()) file.Open(path, FileIO::ReadOnly);
  file.Seek(0, 2);
  const int64_t size = file.Tell();
  if (size <= 0) {
    if (fileName.empty())
      LogPrint("%s", Translate(kind.missingText));
    else
      LogPrint("%sが見つかりません.\n", fileName.c_str());
    return false;
  }
  file.Seek(0, 0);

  sio line;
  if (line.Open(port, rate, device) != 0) {
    LogPrint("通信デバイスの初期化に失敗しました.\n");
    if (!line.openFailure().empty()) LogPrint("%s\n", line.openFailure().c_str());
    return false;
  }
  if (AskUserText(kind.prompt) != Answer::Ok) return false;

  const auto total = static_cast<uint64_t>(size);
  uint64_t remaining = total;
  std::vector<uint8_t> buffer(kChunkSize);
  while (remaining > 0) {
    LogPrint("転送中 (%d%%).\r", static_cast<int>((total - remaining) * 100 / total));
    const int n = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(kind.bytesPerWrite), remaining));
    // A file that shrank meanwhile must not put stale buffer bytes on the line.
    if (file.Read(buffer.data(), n) != n || line.Write(buffer.data(), n) != 0) {
      line.LogLineDiagnosis();
      LogPrint("転送できませんでした.\n");
      return false;
    }
    remaining -= static_cast<uint64_t>(n);
    if (kind.pauseMillis > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kind.pauseMillis));
  }
  LogPrint("完了しました.\n");
  if (kind.extraEndLine) LogPrint("%s", Translate(kind.extraEndLine));
  return true;
}

}  // namespace

std::string FindFileNoCase(const std::string& folder, const std::string& name) {
  const std::string dirPath = folder.empty() ? "." : folder;
  const std::string prefix = folder.empty() ? "" : (folder.back() == '/' ? folder : folder + "/");
  std::unique_ptr<DIR, DirCloser> dir(opendir(dirPath.c_str()));
  if (!dir) return {};
  std::string found;
  while (const dirent* entry = readdir(dir.get())) {
    if (entry->d_type == DT_DIR) continue;
    const std::string entryName = entry->d_name;
    if (entryName == name) return prefix + entryName;  // an exact match wins
    if (found.empty() && strcasecmp(entryName.c_str(), name.c_str()) == 0) found = entryName;
  }
  return found.empty() ? std::string() : prefix + found;
}

bool UploadClient(int port, int rate, const std::string& device, const std::string& fileName) {
  return Upload(kClientUpload, port, rate, device, fileName);
}

bool UploadLoader(int port, int rate, const std::string& device, const std::string& fileName) {
  return Upload(kLoaderUpload, port, rate, device, fileName);
}

}  // namespace rz
