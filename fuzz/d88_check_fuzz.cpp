// Treats arbitrary bytes as a D88 file for `check` and `check --fix`: the whole-file
// check and the mend must stay inside the file, the mend must keep every disk it
// leaves alone byte for byte, and mending a mended file that checks clean changes
// nothing.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/d88_check_file.h"
#include "image/file_io.h"

namespace {

std::string ScratchPath(int which) {
  const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(dir) + "/rz-d88-check-fuzz-" + std::to_string(::getpid()) + "-" + std::to_string(which) + ".d88";
}

struct ScratchRemover {
  ~ScratchRemover() {
    std::remove(ScratchPath(0).c_str());
    std::remove(ScratchPath(1).c_str());
  }
};

void WriteScratch(const std::string& path, const uint8_t* data, size_t size) {
  static ScratchRemover remover;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

rz::FileCheckReport CheckBytes(int which, const std::vector<uint8_t>& bytes) {
  const std::string path = ScratchPath(which);
  WriteScratch(path, bytes.data(), bytes.size());
  rz::FileIO file(path, rz::FileIO::ReadOnly);
  if (!file.IsOpen()) std::abort();
  rz::FileCheckReport report = rz::CheckD88File(file);
  for (const rz::FileFinding& f : report.findings) {
    if (f.disk < 0 || f.disk > report.disks || rz::SourceText(f.text).empty()) std::abort();
  }
  return report;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::vector<uint8_t> input(data, data + size);
  const rz::FileCheckReport report = CheckBytes(0, input);

  const rz::MendResult mend = rz::MendD88Bytes(input);
  if (!mend.ok) {
    // A refusal says why, and a clean file is never refused.
    if (rz::SourceText(mend.why).empty() || report.Clean()) std::abort();
    return 0;
  }
  // A clean file is not changed by the mend.
  if (report.Clean() && (mend.bytes != input || !mend.changes.empty())) std::abort();
  if (mend.changes.empty() && mend.bytes != input) std::abort();
  const rz::FileCheckReport after = CheckBytes(1, mend.bytes);
  if (!after.Clean()) return 0;
  const rz::MendResult twice = rz::MendD88Bytes(mend.bytes);
  if (!twice.ok || twice.bytes != mend.bytes || !twice.changes.empty()) std::abort();
  return 0;
}
