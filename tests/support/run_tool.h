// Runs one of the command-line tools as its own process, as a user would
// from a shell.
#pragma once

#include <string>

namespace testsupport {

struct ToolResult {
  std::string out;  // standard output and standard error, as they came
  int status;       // the exit status; -1 when the tool did not exit
};

// `program` with `args` (words for the shell, paths quoted as needed).
ToolResult RunTool(const std::string& program, const std::string& args);

struct ToolStreams {
  std::string out;  // standard output
  std::string err;  // standard error
  int status;       // as in ToolResult
};

// As RunTool, with standard output and standard error kept apart.
ToolStreams RunToolApart(const std::string& program, const std::string& args);

}  // namespace testsupport
