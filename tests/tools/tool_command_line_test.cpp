// The command lines of the table tools, as GNU tools have them: --help and
// --version on standard output with status 0, wrong usage with the usage on
// standard error and status 2, options before or after the operand.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_tool.h"

namespace {

struct CommandCase {
  const char* tool;     // TABLECHECK_PATH or TABLEDUMP_PATH
  const char* args;
  int status;
  const char* out;      // the start of standard output ("" for none)
  const char* err;      // a part of standard error ("" for none)
};

TEST(ToolCommandLineTest, HelpVersionAndWrongUsage) {
  const std::string version = std::string(" (morvalla-install) ") + INSTALL_VERSION + "\n";
  const std::string checkVersion = "morvalla-tablecheck" + version;
  const std::string dumpVersion = "morvalla-tabledump" + version;
  const CommandCase cases[] = {
      {TABLECHECK_PATH, "--help", 0, "Usage: morvalla-tablecheck [--repair] [--password=PW] TABLE.DB|FOLDER\n", ""},
      {TABLEDUMP_PATH, "--help", 0, "Usage: morvalla-tabledump [--password=PW] TABLE.DB\n", ""},
      {TABLECHECK_PATH, "--version", 0, checkVersion.c_str(), ""},
      {TABLEDUMP_PATH, "--version", 0, dumpVersion.c_str(), ""},
      {TABLEDUMP_PATH, "Kassa.DB --help", 0, "Usage: morvalla-tabledump ", ""},
      {TABLECHECK_PATH, "", 2, "", "morvalla-tablecheck: missing operand\nUsage: morvalla-tablecheck "},
      {TABLEDUMP_PATH, "", 2, "", "morvalla-tabledump: missing operand\nUsage: morvalla-tabledump "},
      {TABLECHECK_PATH, "--fix Kassa.DB", 2, "", "unrecognized option '--fix'\nUsage: morvalla-tablecheck "},
      {TABLEDUMP_PATH, "-x Kassa.DB", 2, "", "invalid option -- 'x'\nUsage: morvalla-tabledump "},
      {TABLEDUMP_PATH, "--repair Kassa.DB", 2, "", "unrecognized option '--repair'"},
      {TABLECHECK_PATH, "Kassa.DB --password", 2, "", "option '--password' requires an argument"},
      {TABLECHECK_PATH, "Kassa.DB Tangenter.DB", 2, "", "extra operand 'Tangenter.DB'\nUsage: "},
      {TABLEDUMP_PATH, "Kassa.DB Tangenter.DB", 2, "", "extra operand 'Tangenter.DB'\nUsage: "},
      // The password in both forms, the operand after it: the table's own
      // failure, no wrong usage.
      {TABLECHECK_PATH, "--password=pw /nonexistent/Kassa.DB", 1, "", "Table does not exist."},
      {TABLEDUMP_PATH, "--password pw /nonexistent/Kassa.DB", 1, "", "Table does not exist."},
      {TABLECHECK_PATH, "/nonexistent/Kassa.DB --repair", 1, "", "Table does not exist."},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.args);
    const testsupport::ToolStreams r = testsupport::RunToolApart(c.tool, c.args);
    EXPECT_EQ(r.status, c.status);
    if (*c.out == '\0') {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_EQ(r.out.rfind(c.out, 0), 0U) << r.out;
    }
    if (*c.err == '\0') {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    if (c.status == 2) {
      EXPECT_NE(r.err.find("Try '"), std::string::npos) << r.err;
    }
  }
}

}  // namespace
