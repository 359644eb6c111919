// SPDX-License-Identifier: MIT
// Raw uploads of a BASIC file to a machine that waits for it on its serial port.
#include "jobs/uploads.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "image/file_io.h"
#include "image/same_file.h"
#include "log/log_bridge.h"
#include "link/sio.h"
#include "log/text_language.h"

namespace rz {

namespace {

// Sends a BASIC file as raw bytes, with no packets and no replies, to a machine that has been told
// to load from its serial port. UploadClient and UploadLoader each pass one of the two UploadKind
// presets to Upload, which finds and measures the file, opens the line, asks the user and then
// writes piece by piece. UploadSearchFolders, with the help of UserDataFolder, builds a folder
// list that can be handed to them, and FindFileNoCase looks through one folder of it at a time.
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

// One byte per write with a 17 ms pause after it, so a file of 1000 bytes spends at least 17
// seconds in the pauses alone.
const UploadKind kLoaderUpload = {
    "mivota.bas",
    N_("80mkII/SR に初期ローダ\"MIVOTA.BAS\"を転送します。\n80mkII/SR で width 80:term a,0,1,0 というコマンドを実行してください。\n\nよろしいですか ?"),
    N_("MIVOTA.BASが見つかりません.\n"),
    1,
    17,
    N_("GRPH+B，カーソル上 9回，RETURN 8回をキー入力してください.\n"),
};

// Size of the buffer Upload reads into; no preset's bytesPerWrite may be larger.
constexpr int kChunkSize = 512;

// Lets a unique_ptr close the folder on every return, the early one on an exact match included.
struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// A folder as the user would look for it: the current folder by its full path, and
// every folder with its trailing separator.
std::string ShownFolder(const std::string& folder) {
  std::string shown = folder;
  if (shown.empty() || shown == ".") {
    char cwd[4096];
    // When the current folder cannot be determined it is shown as "./". Other relative names keep
    // their form and are not made absolute.
    shown = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
  }
  if (shown.back() != '/') shown += '/';
  return shown;
}

// Keeps the folder's text as given, without the trailing separators (but "/").
std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

bool Upload(const UploadKind& kind, int port, int rate, const std::string& device, const std::string& fileName,
            const std::vector<std::string>& givenFolders) {
  // The file first: no point in asking the user to prepare the machine for a file
  // that is not there.
  const std::vector<std::string> folders = givenFolders.empty() ? std::vector<std::string>{""} : givenFolders;
  // A file name given by the caller is used as it stands; the folders are searched only without
  // one, and the first folder with a match ends the search.
  std::string path = fileName;
  for (size_t i = 0; path.empty() && fileName.empty() && i < folders.size(); ++i)
    path = FindFileNoCase(folders[i], kind.defaultName);
  FileIO file;
  if (!path.empty()) file.Open(path, FileIO::ReadOnly);
  file.Seek(0, 2);
  const int64_t size = file.Tell();
  // An empty file is treated like a missing one, which also keeps `total` above zero for the
  // division in the progress line.
  if (size <= 0) {
    if (fileName.empty()) {
      LogPrint("%s", Translate(kind.missingText));
      for (const std::string& folder : folders) LogPrint("探した場所: %s\n", ShownFolder(folder).c_str());
    } else {
      LogPrint("%sが見つかりません.\n", fileName.c_str());
    }
    return false;
  }
  file.Seek(0, 0);

  // The line is opened before the question, so a device that fails ends the job before the user
  // has typed anything on the other machine.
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
    // Logged before each piece, and the closing \r lets the next text overwrite it. A file of 2000
    // bytes in pieces of 512 shows 0, 25, 51 and 76 percent; 100 is never shown, as the completion
    // line follows.
    LogPrint("転送中 (%d%%).\r", static_cast<int>((total - remaining) * 100 / total));
    // The last piece is cut to what is left: 2000 bytes go out as three pieces of 512 and one of
    // 464.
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
  // A folder that cannot be opened gives the same empty result as one without the file, so the
  // search moves on to the next.
  if (!dir) return {};
  std::string found;
  while (const dirent* entry = readdir(dir.get())) {
    if (entry->d_type == DT_DIR) continue;
    const std::string entryName = entry->d_name;
    if (entryName == name) return prefix + entryName;  // an exact match wins
    // The first entry that differs only in case is kept while the walk goes on, since an exact
    // match may still follow. Among several such entries the order of the folder listing decides.
    if (found.empty() && strcasecmp(entryName.c_str(), name.c_str()) == 0) found = entryName;
  }
  return found.empty() ? std::string() : prefix + found;
}

bool UploadClient(int port, int rate, const std::string& device, const std::string& fileName,
                  const std::vector<std::string>& folders) {
  return Upload(kClientUpload, port, rate, device, fileName, folders);
}

bool UploadLoader(int port, int rate, const std::string& device, const std::string& fileName,
                  const std::vector<std::string>& folders) {
  return Upload(kLoaderUpload, port, rate, device, fileName, folders);
}

std::string UserDataFolder(bool create) {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data != nullptr && *data != '\0') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    // Without a home folder there is no fallback path, and the empty result makes
    // UploadSearchFolders leave this entry out.
    if (home == nullptr || *home == '\0') return {};
    base = std::string(home) + "/.local/share";
  }
  const std::string folder = WithoutTrailingSlash(base) + "/rudazezu2";
  if (create) {
    // Each level in turn; a level that exists already is fine.
    for (size_t at = 1; at != std::string::npos; at = folder.find('/', at + 1))
      ::mkdir(folder.substr(0, at).c_str(), 0755);
    ::mkdir(folder.c_str(), 0755);
  }
  // The path is returned whether or not the folder exists, even after a failed mkdir.
  return folder;
}

// RZ_DATA_FROM_PROGRAM: the data folder relative to the program's, from the build's
// installation layout.
std::string InstalledDataFolder(const std::string& programFolder) {
  // Each ".." of the relative path takes off one folder of the program's (while it
  // has one), so the place shows as the user would type it: /usr/share/rudazezu2.
  std::string folder = WithoutTrailingSlash(programFolder.empty() ? std::string(".") : programFolder);
  std::string rest = RZ_DATA_FROM_PROGRAM;
  while (rest.rfind("../", 0) == 0) {
    const std::string last = NameOf(folder);
    if (last.empty() || last == "." || last == "..") break;
    folder = FolderOf(folder);
    rest.erase(0, 3);
  }
  return WithoutTrailingSlash(folder) + (folder == "/" ? "" : "/") + rest;
}

std::vector<std::string> UploadSearchFolders(const std::vector<std::string>& own, const std::string& outputFolder,
                                             bool makeDataFolder, const std::string& programFolder) {
  std::vector<std::string> candidates = own;
  const std::string data = UserDataFolder(makeDataFolder);
  if (!data.empty()) candidates.push_back(data);
  if (!programFolder.empty()) candidates.push_back(InstalledDataFolder(programFolder));
  if (!outputFolder.empty()) candidates.push_back(outputFolder);
  std::vector<std::string> folders;
  std::vector<std::string> seen;  // the full paths, to look in a folder once
  for (const std::string& folder : candidates) {
    const std::string full = WithoutTrailingSlash(ShownFolder(folder));
    if (std::find(seen.begin(), seen.end(), full) != seen.end()) continue;
    seen.push_back(full);
    folders.push_back(folder);
  }
  return folders;
}

}  // namespace rz
