/*
 * Runs the probe Windows program over a batch of tab-joined requests and splits its output lines
 * back into fields. AskProbe writes the requests one per line into a fresh temporary folder, runs
 * the probe on that file's Windows path, removes the folder, and keeps answers only when the probe
 * exited with 0 and printed one line per request.
 */
#include "tests/support/wine_probe.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/support/wine_peer.h"

namespace testsupport {

namespace {

// Each tab starts a new field and empty fields are kept, so "a\t\tb" gives {"a", "", "b"} and an
// empty line gives one empty field.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

}  // namespace

std::string ProbeRequest(const std::vector<std::string>& fields) {
  std::string line;
  // No tab goes before the first field, and an empty list gives an empty line.
  for (std::size_t i = 0; i < fields.size(); ++i) line += (i == 0 ? "" : "\t") + fields[i];
  return line;
}

ProbeRun AskProbe(const std::vector<std::string>& requests) {
  ProbeRun run;
  // mkdtemp rewrites the trailing XXXXXX in place, so the template must sit in a writable buffer,
  // here the string's own data().
  std::string folder = (std::filesystem::temp_directory_path() / "install-probe-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    run.diagnostics = "mkdtemp failed";
    return run;
  }
  const std::string file = folder + "/requests.txt";
  {
    // The stream's scope closes and flushes the file before the probe reads it.
    std::ofstream out(file, std::ios::binary);
    for (const std::string& request : requests) out << request << '\n';
  }
  const RunResult result = RunWinProgram("probe", {WindowsPathOf(file)});
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  run.diagnostics = "exit " + std::to_string(result.exitStatus) + "\n" + result.diagnostics;
  // On a failed exit or a wrong line count the answers stay empty, so no answer can be paired with
  // the wrong request.
  if (result.exitStatus != 0 || result.lines.size() != requests.size()) return run;
  for (const std::string& line : result.lines) run.answers.push_back(SplitTabs(line));
  return run;
}

}  // namespace testsupport
