// What the benchmarks and load runs that go through the window share: the
// window on a host folder as its data directory, generated key texts, a
// throw-away folder, a stopwatch and the process's peak memory.
#pragma once

#include <stdlib.h>
#include <sys/resource.h>

#include <QApplication>
#include <QLineEdit>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/InstallU.h"
#include "app/messages/box_hook.h"
#include "platform/environment.h"
#include "platform/folder.h"

namespace benchsupport {

inline double Seconds(const std::function<void()>& action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The resident maximum of this process so far, in kB.
inline long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Key texts as the registers' files hold them: register, key, article text
// in code page 1252, CR LF.
inline void WriteKeyTexts(const std::string& path, long lines) {
  const char* words[] = {"Kaffe", "R\xE4kmacka", "K\xE5ldolmar", "\xD6l stor", "Sm\xF6rg\xE5s"};
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string line;
  for (long i = 0; i < lines; ++i) {
    line.assign(std::to_string(i % 8 + 1)).append(",").append(std::to_string(i % 120 + 1)).append(",");
    line.append(words[i % 5]).append(" nr ").append(std::to_string(i)).append("\r\n");
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
}

inline std::string TempFolder(const char* stem) {
  std::string folder = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (mkdtemp(folder.data()) == nullptr) std::exit(1);
  return folder;
}

// The window on `folder` as its data directory (Z: maps "/"), shown; a
// failure box is printed to standard error and counted.
struct Window {
  explicit Window(const std::string& folder) : environment("", folder) {
    dbDir = platform::Environment::Current().Layout().ToWindows(folder);
    form.Edit1->setText(dbDir);
    form.DirInitialized = true;  // the activation takes the data directory from Edit1
    form.show();
    QApplication::processEvents();
    form.SetDBDir(dbDir);
    form.Query1.SetDatabaseName(form.DataDirectory());
  }
  platform::ScopedEnvironment environment;
  int failures = 0;
  messages::ScopedMessageBoxHook boxes{[this](const messages::BoxRequest& r) {
    if (r.failure_box) {
      std::fprintf(stderr, "failure: %s\n", qPrintable(r.text));
      ++failures;
    }
    return 1;
  }};
  app::TForm2 form;
  QString dbDir;
};

}  // namespace benchsupport
