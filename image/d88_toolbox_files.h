// SPDX-License-Identifier: MIT
// The toolbox on files: each operation reads its inputs whole, checks them, and
// only then writes, through a temporary file beside the output. Inputs that are
// only read are opened read-only and never changed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/d88_toolbox.h"

namespace rz {

class FileIO;

struct OutputOptions {
  bool force = false;                      // an output that exists is replaced
  const std::atomic<bool>* stop = nullptr;  // raised: give up, leave every file as it was
};

// Refuses an input that is no regular file before it is opened (a pipe would keep
// the command waiting for a writer); a missing name is left for the open to report.
ToolboxError CheckInputFile(const std::string& path);

// Opens an input or the file to change (FileIO flags), saying why it cannot be.
ToolboxError OpenToolboxFile(const std::string& path, int flags, FileIO& file);

// A host file read whole, for putting into a disk: CheckInputFile's and
// OpenToolboxFile's refusals, then its bytes. A file longer than `largest` is not
// read (`tooLarge`, with its length in `size`); one that fails part way is CannotRead.
struct InputBytes {
  ToolboxError error;
  bool tooLarge = false;
  int64_t size = 0;
  std::vector<uint8_t> bytes;
  bool ok() const { return error.ok() && !tooLarge; }
};
InputBytes ReadInputFile(const std::string& path, int64_t largest = INT64_MAX);

// Reads a D88 file (shared with other readers).
ToolboxError ReadD88File(const std::string& path, D88Contents& out);

// Changes a D88 file in place: the file is held exclusively from the read to the
// replacement, so that no reception appends to it meanwhile.
ToolboxError EditD88File(const std::string& path, const std::function<ToolboxError(D88Contents&)>& edit,
                         const std::atomic<bool>* stop = nullptr);

// Writes a new output file; refused when it is one of `inputs` or exists (unless forced).
ToolboxError WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes,
                             const std::vector<std::string>& inputs, const OutputOptions& options);

ToolboxError ExtractD88File(const std::string& in, int disk, const std::string& out, const OutputOptions& options);
// Every disk into SplitPartName(in, k). Refused before anything is written when a
// part's name is taken (unless forced). Every part is written beside its name
// first; only when all are complete do they take their names, so a failure or a
// stop leaves every file that was there as it was.
struct SplitOutcome {
  std::vector<std::string> written;   // the parts, in order, once all are in place
  std::vector<std::string> existing;  // parts' names that were taken before
};
ToolboxError SplitD88File(const std::string& in, const OutputOptions& options, SplitOutcome* outcome);
ToolboxError MergeD88Files(const std::vector<std::string>& inputs, const std::string& out,
                           const OutputOptions& options);

// Disk `disk` as a raw image (see ExportRaw); `fill` writes unformatted tracks of its layout.
ToolboxError ExportRawFile(const std::string& in, int disk, const std::string& out, const OutputOptions& options,
                           std::optional<uint8_t> fill = std::nullopt);
ToolboxError ImportRawFile(const std::string& in, int mediaCode, const std::string& utf8Name, const std::string& out,
                           const OutputOptions& options);

}  // namespace rz
