// F-list: the file rows of a folder of 100,000 files, 50,000 of which match
// "*.ini", read by the file list, against a bare QDir listing of the same
// folder with the same filter and case-insensitive sorting.
// Target: the file list takes at most 1.5 times as long.
#include <QApplication>
#include <QDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "app/browser/file_list_box.h"
#include "platform/environment.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 100000;

// A drive C: whose folder "Big" holds the files, names in random order and
// mixed case.
struct BigFolder {
  BigFolder() {
    std::string pattern = (fs::temp_directory_path() / "install-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    fs::create_directories(root + "/prefix/dosdevices");
    fs::create_directories(root + "/drive_c/Big");
    fs::create_directory_symlink(root + "/drive_c", root + "/prefix/dosdevices/c:");
    host = root + "/drive_c/Big";
    std::mt19937 random(42);
    for (int i = 0; i < kFiles; ++i) {
      std::string name = "Kassa" + std::to_string(random() % 1000000) + "_" + std::to_string(i);
      if (i % 3 == 0) name[0] = 'k';
      name += i % 2 == 0 ? (i % 4 == 0 ? ".INI" : ".ini") : ".txt";
      std::ofstream(host + "/" + name);
    }
    env = std::make_unique<platform::ScopedEnvironment>(root + "/prefix", host);
  }
  ~BigFolder() {
    env.reset();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  std::string root;
  std::string host;
  std::unique_ptr<platform::ScopedEnvironment> env;
};

BigFolder* folder = nullptr;

void FileListRows(benchmark::State& state) {
  TFileListBox list;
  list.SetMask(QStringLiteral("*.ini"));
  for (auto _ : state) {
    list.ReadFileNames();
    benchmark::DoNotOptimize(list.Rows().size());
  }
  if (list.Rows().size() != kFiles / 2) state.SkipWithError("wrong number of rows");
}
BENCHMARK(FileListRows)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BareQDirListing(benchmark::State& state) {
  const QString path = QString::fromStdString(folder->host);
  qsizetype count = 0;
  for (auto _ : state) {
    const QDir dir(path, QStringLiteral("*.ini"), QDir::Name | QDir::IgnoreCase, QDir::Files);
    const QStringList names = dir.entryList();
    count = names.size();
    benchmark::DoNotOptimize(count);
  }
  if (count != kFiles / 2) {
    std::fprintf(stderr, "QDir listed %lld names\n", static_cast<long long>(count));
    state.SkipWithError("wrong number of names");
  }
}
BENCHMARK(BareQDirListing)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  BigFolder big;
  folder = &big;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
