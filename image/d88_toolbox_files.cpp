// Reading, checking and writing the toolbox's files.
#include "image/d88_toolbox_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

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

// Reads the whole of a raw image, which is only read. A file larger than any raw
// image is refused by its size before anything is read.
bool ReadRawImage(const std::string& path, std::vector<uint8_t>& bytes, ToolboxError& error) {
  FileIO file;
  struct stat st {};
  if (!file.Open(path, FileIO::ReadOnly) || ::stat(path.c_str(), &st) != 0) {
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
  if (!file.Open(path, FileIO::ReadOnly)) return Fault(ToolboxFault::CannotOpen, path);
  return About(LoadD88(file, out), path);
}

ToolboxError EditD88File(const std::string& path, const std::function<ToolboxError(D88Contents&)>& edit,
                         const std::atomic<bool>* stop) {
  FileIO file;
  // Read and write, exclusive: a file that cannot be written, or that a job holds, is left alone.
  if (!file.Open(path, 0)) return Fault(ToolboxFault::CannotOpen, path);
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

ToolboxError SplitD88File(const std::string& in, const OutputOptions& options, std::vector<std::string>* written) {
  D88Contents contents;
  if (ToolboxError e = ReadD88File(in, contents); !e.ok()) return e;
  if (ToolboxError e = DamageOf(contents, 0); !e.ok()) return About(e, in);
  const std::vector<D88Contents> parts = SplitDisks(contents);
  std::vector<std::string> names;
  std::vector<bool> isNew;
  for (size_t k = 0; k < parts.size(); ++k) {
    names.push_back(SplitPartName(in, static_cast<int>(k) + 1));
    isNew.push_back(!Exists(names.back()));
    if (!options.force && !isNew.back()) {
      ToolboxError e = Fault(ToolboxFault::WriteFailed, names.back());
      e.write = SafeWriteResult{SafeWriteFault::OutputExists, 0};
      return e;
    }
  }
  for (size_t k = 0; k < parts.size(); ++k) {
    ToolboxError e = WriteOutputFile(names[k], FileBytesOf(parts[k]), {in}, options);
    if (!e.ok()) {
      // All parts or none: the parts this split made are taken back.
      for (size_t j = 0; j < k; ++j) {
        if (isNew[j]) ::unlink(names[j].c_str());
      }
      return e;
    }
    if (written) written->push_back(names[k]);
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

ToolboxError ExportRawFile(const std::string& in, int disk, const std::string& out, const OutputOptions& options) {
  FileIO file;
  if (!file.Open(in, FileIO::ReadOnly)) return Fault(ToolboxFault::CannotOpen, in);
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
  if (ToolboxError e = ExportRaw(tracks, raw); !e.ok()) {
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
