// A tool's command line as GNU tools read it.
//
// Options may come before or after the operands, a value either as the next
// word or after "=" ("--password PW", "--password=PW"), and "--" ends the
// options. Every tool answers --help (its usage and what it does, on standard
// output, status 0) and --version (its name, package and version, status 0);
// wrong usage (an unknown option, a missing value, too few or too many
// operands) prints what is wrong and the usage on standard error, status 2.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tools {

// The exit status of wrong usage.
constexpr int kWrongUsage = 2;

struct ToolText {
  const char* program;   // the command's name: "morvalla-tablecheck"
  const char* synopsis;  // what follows the name in the usage line
  const char* help;      // what --help prints after the usage line
};

struct KnownOption {
  const char* name;  // without the leading "--"
  bool takesValue;
};

struct CommandLine {
  // The options given, by name: their value, or "" for an option without one.
  // A repeated option keeps its last value.
  std::map<std::string, std::string> options;
  std::vector<std::string> operands;
  // -1 when the tool goes on; otherwise the line was fully answered (help,
  // version or wrong usage) and the tool exits with this status.
  int exitStatus = -1;

  bool Has(const char* option) const { return options.count(option) != 0; }
};

// Reads argv with the options `known` (--help and --version come on top) and
// exactly `operandCount` operands.
CommandLine ReadCommandLine(int argc, char** argv, const ToolText& text, const std::vector<KnownOption>& known,
                            std::size_t operandCount);

}  // namespace tools
