// Raw uploads of the BASIC client program and the PC-8001 loader.
#pragma once

#include <string>

namespace rz {

// Each opens the port itself, asks the user, pushes the file's bytes and closes.
// True when the whole file went out. `fileName` empty: the default name, looked up in
// the current folder without regard to case.
bool UploadClient(int port, int rate, const std::string& device = {}, const std::string& fileName = {});
bool UploadLoader(int port, int rate, const std::string& device = {}, const std::string& fileName = {});

// Finds `name` in `folder` (empty: the current folder) without regard to case, an exact
// match first. Gives the path to open (`folder`/entry, or the bare entry for the current
// folder), or empty when absent.
std::string FindFileNoCase(const std::string& folder, const std::string& name);

}  // namespace rz
