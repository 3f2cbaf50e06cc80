// The host's own files as the engine names them, for the command-line tools.
//
// A tool takes a file or a folder as the host names it (absolute, or relative
// to the process's working folder). It becomes a platform::Folder of the host
// (Folder::OfHost), so the engine reaches the file and its companions without
// any drive, whatever drive layout the user's prefix has, and the tool's
// messages name the files by their host paths.
#pragma once

#include <functional>
#include <string>

#include "platform/file_path.h"
#include "platform/folder.h"

namespace tools {

using FileWork = std::function<int(const platform::FilePath& file)>;
using FolderWork = std::function<int(const platform::Folder& folder)>;

// Runs `work` with the name of the host file `path` (every link and "." or
// ".." of the path resolved where it exists) and returns its exit status. A
// failure of the program's family ends the work: its message goes to
// standard error, after what was printed, and the status is 1.
int RunOnHostFile(const std::string& path, const FileWork& work);

// As RunOnHostFile, but when `path` is a folder, runs `folderWork` with it.
int RunOnHostFileOrFolder(const std::string& path, const FileWork& work, const FolderWork& folderWork);

}  // namespace tools
