// The host's own files as the engine names them, for the command-line tools.
//
// A tool takes a file as the host names it (absolute, or relative to the
// process's working folder); the engine names files as Windows does. While
// a HostFiles lives, the only drive is Z:, for "/", whatever drive layout the
// user's prefix has, and the current directory is the working folder, so
// that every host file has a name on Z:.
#pragma once

#include <QString>

#include <string>

#include "platform/environment.h"

namespace tools {

class HostFiles {
 public:
  HostFiles();

  // The Windows name of the host file `path`, with every link and "." or
  // ".." of it resolved where it exists.
  QString Name(const std::string& path) const;

 private:
  platform::ScopedEnvironment environment_;
};

}  // namespace tools
