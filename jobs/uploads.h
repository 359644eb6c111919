// SPDX-License-Identifier: MIT
// Raw uploads of the BASIC client program and the PC-8001 loader.
#pragma once

#include <string>
#include <vector>

namespace rz {

// Each opens the port itself, asks the user, pushes the file's bytes and closes.
// True when the whole file went out. `fileName` empty: the default name, looked up
// without regard to case in `folders` in their order (an empty entry, or no folders at
// all, is the current folder); when it is in none of them, the line says every place
// looked in.
bool UploadClient(int port, int rate, const std::string& device = {}, const std::string& fileName = {},
                  const std::vector<std::string>& folders = {});
bool UploadLoader(int port, int rate, const std::string& device = {}, const std::string& fileName = {},
                  const std::vector<std::string>& folders = {});

// The user's own folder for the BASIC files: $XDG_DATA_HOME/rudazezu2, or
// ~/.local/share/rudazezu2 when that variable is unset or empty; empty when neither is
// known. `create`: made (with its parents) when missing.
std::string UserDataFolder(bool create);

// The data folder of an installed program in `programFolder` (its bin/): where the
// installation puts our own pelko2.bas (<prefix>/share/rudazezu2).
std::string InstalledDataFolder(const std::string& programFolder);

// Where an upload looks for its BASIC file: the front end's own folders first (`own`:
// the window has the executable's folder, the command line the current folder and
// then its program's folder), then the user's data folder (made when missing and
// `makeDataFolder`: the window shows the user where to put the file), then the
// installed data folder of `programFolder` when that is not empty (the client that
// comes with the program), then `outputFolder` when not empty. A folder named twice
// is looked in once.
std::vector<std::string> UploadSearchFolders(const std::vector<std::string>& own, const std::string& outputFolder,
                                             bool makeDataFolder, const std::string& programFolder = {});

// Finds `name` in `folder` (empty: the current folder) without regard to case, an exact
// match first. Gives the path to open (`folder`/entry, or the bare entry for the current
// folder), or empty when absent.
std::string FindFileNoCase(const std::string& folder, const std::string& name);

}  // namespace rz
