/*
 * Runs a tool through the shell with popen and collects its standard output. Standard error is
 * either merged into it or sent to a temporary file that is read back afterwards.
 */
#include "tests/support/run_tool.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace testsupport {

namespace {

// Runs the shell command `command`, its standard output into `out`.
int Run(const std::string& command, std::string* out) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out->append(buffer, n);
  const int status = pclose(pipe);
  // -1 also covers a failed popen and an end by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ToolResult RunTool(const std::string& program, const std::string& args) {
  ToolResult result{{}, -1};
  result.status = Run(program + " " + args + " 2>&1", &result.out);
  return result;
}

ToolStreams RunToolApart(const std::string& program, const std::string& args) {
  ToolStreams result{{}, {}, -1};
  char errName[] = "/tmp/run_tool_err_XXXXXX";
  const int fd = mkstemp(errName);
  if (fd < 0) return result;
  // Only the unique name is needed, since the shell reopens it for the redirection. If mkstemp
  // fails, the result keeps status -1 and empty streams.
  close(fd);
  result.status = Run(program + " " + args + " 2>" + errName, &result.out);
  std::ifstream err(errName, std::ios::binary);
  result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  std::remove(errName);
  return result;
}

}  // namespace testsupport
