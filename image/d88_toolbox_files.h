// The toolbox on files: each operation reads its inputs whole, checks them, and
// only then writes, through a temporary file beside the output. Inputs that are
// only read are opened read-only and never changed.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "image/d88_toolbox.h"

namespace rz {

struct OutputOptions {
  bool force = false;                      // an output that exists is replaced
  const std::atomic<bool>* stop = nullptr;  // raised: give up, leave every file as it was
};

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
// Every disk into SplitPartName(in, k); `written` receives the names. Refused before
// anything is written when a part's name is taken (unless forced).
ToolboxError SplitD88File(const std::string& in, const OutputOptions& options, std::vector<std::string>* written);
ToolboxError MergeD88Files(const std::vector<std::string>& inputs, const std::string& out,
                           const OutputOptions& options);

ToolboxError ExportRawFile(const std::string& in, int disk, const std::string& out, const OutputOptions& options);
ToolboxError ImportRawFile(const std::string& in, int mediaCode, const std::string& utf8Name, const std::string& out,
                           const OutputOptions& options);

}  // namespace rz
