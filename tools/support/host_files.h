// The host's own files as the engine names them, for the command-line tools.
//
// A tool takes a file as the host names it (absolute, or relative to the
// process's working folder); the engine names files as Windows does. While
// the tool works on the file, the only drive is Z:, for "/", whatever drive
// layout the user's prefix has, and the current directory is the working
// folder, so that every host file has a name on Z:.
#pragma once

#include <QString>

#include <functional>
#include <string>

namespace tools {

// Runs `work` with the Windows name of the host file `path` (every link and
// "." or ".." of the path resolved where it exists) and returns its exit
// status. A failure of the program's family ends the work: its message goes
// to standard error, after what was printed, and the status is 1.
int RunOnHostFile(const std::string& path, const std::function<int(const QString& name)>& work);

}  // namespace tools
