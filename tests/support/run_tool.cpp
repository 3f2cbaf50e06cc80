#include "tests/support/run_tool.h"

#include <sys/wait.h>

#include <cstdio>

namespace testsupport {

ToolResult RunTool(const std::string& program, const std::string& args) {
  const std::string command = program + " " + args + " 2>&1";
  ToolResult result{{}, -1};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace testsupport
