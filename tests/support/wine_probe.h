// The probe (tests/winpeer/probe.c): a Windows program of our own that
// answers how the Windows-compatible layer shows drives, paths, files and
// settings files to a Windows program, so that tests can hold our layer
// against it.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// One request, its fields joined by tabs: {"full", "D:x"} is "full\tD:x".
std::string ProbeRequest(const std::vector<std::string>& fields);

struct ProbeRun {
  // One answer per request, in order, each split at its tabs; empty when
  // the probe did not answer every request.
  std::vector<std::vector<std::string>> answers;
  std::string diagnostics;  // the probe's output and errors, for messages
};

// Runs the probe once over `requests` (see probe.c for the verbs) in the
// test run's prefix. The requests travel in a file, so that names in any
// script reach the probe unchanged.
ProbeRun AskProbe(const std::vector<std::string>& requests);

}  // namespace testsupport
