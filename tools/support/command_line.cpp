#include "tools/support/command_line.h"

#include <getopt.h>

#include <cstdio>

namespace tools {

namespace {

// getopt_long's codes for the long options, above every character it
// returns itself ('?' for wrong usage); known[i] is kFirstKnown + i.
constexpr int kHelp = 0x100;
constexpr int kVersion = 0x101;
constexpr int kFirstKnown = 0x102;

void PrintUsageLine(const ToolText& text, FILE* to) { std::fprintf(to, "Usage: %s %s\n", text.program, text.synopsis); }

int Help(const ToolText& text) {
  PrintUsageLine(text, stdout);
  std::fputs(text.help, stdout);
  return 0;
}

int Version(const ToolText& text) {
  std::printf("%s (morvalla-install) %s\n", text.program, INSTALL_VERSION);
  std::printf("Copyright 2026 Morvalla.\n"
              "License: MIT (see /usr/share/doc/morvalla-install/copyright).\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");
  return 0;
}

// `why` is printed first, after the program's name, unless it is empty
// (getopt_long has said it already).
int WrongUsage(const ToolText& text, const std::string& why) {
  if (!why.empty()) std::fprintf(stderr, "%s: %s\n", text.program, why.c_str());
  PrintUsageLine(text, stderr);
  std::fprintf(stderr, "Try '%s --help' for more information.\n", text.program);
  return kWrongUsage;
}

}  // namespace

CommandLine ReadCommandLine(int argc, char** argv, const ToolText& text, const std::vector<KnownOption>& known,
                            std::size_t operandCount) {
  std::vector<option> table;
  table.push_back({"help", no_argument, nullptr, kHelp});
  table.push_back({"version", no_argument, nullptr, kVersion});
  for (std::size_t i = 0; i < known.size(); ++i) {
    table.push_back({known[i].name, known[i].takesValue ? required_argument : no_argument, nullptr,
                     kFirstKnown + static_cast<int>(i)});
  }
  table.push_back({nullptr, 0, nullptr, 0});

  // getopt_long names the program by argv[0] in its messages: the command's
  // own name, however it was started. It reorders the words, so a copy.
  std::string program = text.program;
  std::vector<char*> words{program.data()};
  for (int i = 1; i < argc; ++i) words.push_back(argv[i]);
  const int count = static_cast<int>(words.size());
  words.push_back(nullptr);

  CommandLine line;
  optind = 0;  // glibc: start afresh
  opterr = 1;
  for (;;) {
    const int code = getopt_long(count, words.data(), "", table.data(), nullptr);
    if (code == -1) break;
    if (code == kHelp) return {{}, {}, Help(text)};
    if (code == kVersion) return {{}, {}, Version(text)};
    const std::size_t which = static_cast<std::size_t>(code - kFirstKnown);
    if (code < kFirstKnown || which >= known.size()) return {{}, {}, WrongUsage(text, {})};  // getopt_long said what
    line.options[known[which].name] = optarg != nullptr ? optarg : "";
  }
  for (int i = optind; i < count; ++i) line.operands.emplace_back(words[static_cast<std::size_t>(i)]);
  if (line.operands.size() < operandCount) return {{}, {}, WrongUsage(text, "missing operand")};
  if (line.operands.size() > operandCount) {
    return {{}, {}, WrongUsage(text, "extra operand '" + line.operands[operandCount] + "'")};
  }
  return line;
}

}  // namespace tools
