// SPDX-License-Identifier: MIT
// Reading, checking and writing the toolbox's files.
#include "image/d88_toolbox_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

#include "image/d88_check_file.h"
#include "image/file_io.h"
#include "image/raw_image.h"
#include "image/same_file.h"

namespace rz {

namespace {

ToolboxError About(ToolboxError e, const std::string& file) {
  if (e.file.empty()) e.file = file;
  return e;
}

ToolboxError Fault(ToolboxFault fault, const std::string& file) {
  ToolboxError e;
  e.fault = fault;
  e.file = file;
  return e;
}

ToolboxError WriteFault(const SafeWriteResult& write, const std::string& file) {
  ToolboxError e = Fault(ToolboxFault::WriteFailed, file);
  e.write = write;
  return e;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

SafeFileWriter::Mode ModeFor(const OutputOptions& options) {
  return options.force ? SafeFileWriter::Mode::Overwrite : SafeFileWriter::Mode::CreateNew;
}

}  // namespace

ToolboxError CheckInputFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  ToolboxError e = Fault(ToolboxFault::NotAFile, path);
  e.error = S_ISDIR(st.st_mode) ? EISDIR : 0;
  return e;
}

ToolboxError OpenToolboxFile(const std::string& path, int flags, FileIO& file) {
  if (ToolboxError e = CheckInputFile(path); !e.ok()) return e;
  errno = 0;
  if (file.Open(path, flags)) return {};
  const int error = errno;
  if (file.lastError == FileIO::kIsFolder) {
    ToolboxError e = Fault(ToolboxFault::NotAFile, path);
    e.error = EISDIR;
    return e;
  }
  ToolboxError e = Fault(ToolboxFault::CannotOpen, path);
  // The lock that keeps two jobs off one file fails with EWOULDBLOCK, whose words
  // say nothing about the cause.
  e.inUse = file.lastError == FileIO::kInUse;
  e.error = e.inUse ? 0 : error;
  return e;
}

InputBytes ReadInputFile(const std::string& path, int64_t largest) {
  InputBytes in;
  FileIO file;
  if (in.error = OpenToolboxFile(path, FileIO::ReadOnly, file); !in.error.ok()) return in;
  in.size = file.Seek(0, 2) ? file.Tell() : -1;
  in.tooLarge = in.size > largest;
  if (!in.tooLarge && !ReadWholeFile(file, in.bytes)) in.error = Fault(ToolboxFault::CannotRead, path);
  return in;
}

namespace {

// Reads the whole of a raw image, which is only read. A file larger than any raw
// image is refused by its size before anything is read.
bool ReadRawImage(const std::string& path, std::vector<uint8_t>& bytes, ToolboxError& error) {
  FileIO file;
  struct stat st {};
  if (error = OpenToolboxFile(path, FileIO::ReadOnly, file); !error.ok()) return false;
  if (::stat(path.c_str(), &st) != 0) {
    error = Fault(ToolboxFault::CannotOpen, path);
    return false;
  }
  if (st.st_size > static_cast<off_t>(kLargestDiskSize)) {
    error = Fault(ToolboxFault::RawSizeUnknown, path);
    error.count = static_cast<int>(std::min<off_t>(st.st_size, INT32_MAX));
    return false;
  }
  bytes.assign(static_cast<size_t>(st.st_size), 0);
  if (!file.Seek(0, 0)) {
    error = Fault(ToolboxFault::CannotRead, path);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const int got = file.Read(bytes.data() + done, static_cast<int>(bytes.size() - done));
    if (got <= 0) {
      error = Fault(ToolboxFault::CannotRead, path);
      return false;
    }
    done += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

ToolboxError ReadD88File(const std::string& path, D88Contents& out) {
  FileIO file;
  if (ToolboxError e = OpenToolboxFile(path, FileIO::ReadOnly, file); !e.ok()) return e;
  return About(LoadD88(file, out), path);
}

ToolboxError EditD88File(const std::string& path, const std::function<ToolboxError(D88Contents&)>& edit,
                         const std::atomic<bool>* stop) {
  FileIO file;
  // Read and write, exclusive: a file that cannot be written, or that a job holds, is left alone.
  if (ToolboxError e = OpenToolboxFile(path, 0, file); !e.ok()) return e;
  D88Contents contents;
  if (ToolboxError e = LoadD88(file, contents); !e.ok()) return About(e, path);
  if (ToolboxError e = edit(contents); !e.ok()) return About(e, path);
  const SafeWriteResult w = WriteFileSafely(path, FileBytesOf(contents), SafeFileWriter::Mode::Replace, stop);
  if (!w.ok()) return WriteFault(w, path);
  return {};
}

ToolboxError WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes,
                             const std::vector<std::string>& inputs, const OutputOptions& options) {
  for (const std::string& in : inputs) {
    if (SameFile(in, path)) return Fault(ToolboxFault::SameFile, path);
  }
  const SafeWriteResult w = WriteFileSafely(path, bytes, ModeFor(options), options.stop);
  if (!w.ok()) return WriteFault(w, path);
  return {};
}

ToolboxError ExtractD88File(const std::string& in, int disk, const std::string& out, const OutputOptions& options) {
  D88Contents contents, part;
  if (ToolboxError e = ReadD88File(in, contents); !e.ok()) return e;
  if (ToolboxError e = ExtractDisk(contents, disk, part); !e.ok()) return About(e, in);
  return WriteOutputFile(out, FileBytesOf(part), {in}, options);
}

ToolboxError SplitD88File(const std::string& in, const OutputOptions& options, SplitOutcome* outcome) {
  SplitOutcome local;
  SplitOutcome& result = outcome ? *outcome : local;
  result = SplitOutcome{};
  D88Contents contents;
  if (ToolboxError e = ReadD88File(in, contents); !e.ok()) return e;
  if (ToolboxError e = DamageOf(contents, 0); !e.ok()) return About(e, in);
  const std::vector<D88Contents> parts = SplitDisks(contents);
  std::vector<std::string> names;
  for (size_t k = 0; k < parts.size(); ++k) {
    names.push_back(SplitPartName(in, static_cast<int>(k) + 1));
    if (!Exists(names.back())) continue;
    result.existing.push_back(names.back());
    if (!options.force) {
      ToolboxError e = Fault(ToolboxFault::WriteFailed, names.back());
      e.write = SafeWriteResult{SafeWriteFault::OutputExists, 0};
      return e;
    }
  }
  for (const std::string& name : names) {
    if (SameFile(in, name)) return Fault(ToolboxFault::SameFile, name);
  }
  // Every part complete and synced beside its name before the first one takes its
  // name: a full disk or a stop part way removes the temporaries (the writers do
  // so when they go) and leaves every old file.
  std::vector<std::unique_ptr<SafeFileWriter>> writers;
  for (size_t k = 0; k < parts.size(); ++k) {
    writers.push_back(std::make_unique<SafeFileWriter>(names[k], ModeFor(options), options.stop));
    SafeFileWriter& w = *writers.back();
    const std::vector<uint8_t> bytes = FileBytesOf(parts[k]);
    SafeWriteResult r = w.Open();
    if (r.ok()) r = w.Write(bytes.data(), bytes.size());
    if (r.ok()) r = w.Sync();
    if (!r.ok()) return WriteFault(r, names[k]);
  }
  for (size_t k = 0; k < parts.size(); ++k) {
    const SafeWriteResult r = writers[k]->Commit();
    if (!r.ok()) return WriteFault(r, names[k]);
    result.written.push_back(names[k]);
  }
  return {};
}

ToolboxError MergeD88Files(const std::vector<std::string>& inputs, const std::string& out,
                           const OutputOptions& options) {
  std::vector<D88Contents> all(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (ToolboxError e = ReadD88File(inputs[i], all[i]); !e.ok()) return e;
    if (ToolboxError e = DamageOf(all[i], 0); !e.ok()) return About(e, inputs[i]);
  }
  return WriteOutputFile(out, FileBytesOf(MergeDisks(all)), inputs, options);
}

ToolboxError ExportRawFile(const std::string& in, int disk, const std::string& out, const OutputOptions& options,
                           std::optional<uint8_t> fill) {
  FileIO file;
  if (ToolboxError e = OpenToolboxFile(in, FileIO::ReadOnly, file); !e.ok()) return e;
  D88Contents contents;
  if (ToolboxError e = LoadD88(file, contents); !e.ok()) return About(e, in);
  if (disk < 1 || disk > static_cast<int>(contents.disks.size())) {
    ToolboxError e = Fault(ToolboxFault::DiskOutOfRange, in);
    e.disk = disk;
    e.count = static_cast<int>(contents.disks.size());
    return e;
  }
  if (ToolboxError e = DamageOf(contents, disk); !e.ok()) return About(e, in);
  DiskTracks tracks;
  std::string why;
  if (!LocateDisk(file, disk) || !ReadDiskTracks(file, tracks, why)) {
    ToolboxError e = Fault(ToolboxFault::DamagedDisk, in);
    e.disk = disk;
    e.detail = {Verbatim(why)};
    return e;
  }
  std::vector<uint8_t> raw;
  if (ToolboxError e = ExportRaw(tracks, raw, fill); !e.ok()) {
    e.disk = disk;
    return About(e, in);
  }
  return WriteOutputFile(out, raw, {in}, options);
}

ToolboxError ImportRawFile(const std::string& in, int mediaCode, const std::string& utf8Name, const std::string& out,
                           const OutputOptions& options) {
  std::vector<uint8_t> raw, disk;
  ToolboxError e;
  if (!ReadRawImage(in, raw, e)) return e;
  if (e = ImportRaw(raw, mediaCode, utf8Name, disk); !e.ok()) return About(e, in);
  return WriteOutputFile(out, disk, {in}, options);
}

}  // namespace rz
