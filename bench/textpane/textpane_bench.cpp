// Through the window, with the question answered OK by a stand-in operator.
// D-load: "Visa tangenter" on a 10 MB key-text file until the pane has
// painted, against the same text put into a bare plain-text editor of the
// same size. Target: at most 1.3 x.
// D-save: "Spara tangenter" of the same text (answered OK), against
// `iconv -f UTF-8 -t CP1252` converting the same text to a file. Target: at
// most 1.5 x.
// D-longline: "Visa tangenter" on a file of one 1 MB line until the pane has
// painted, against the same on a 1 MB file of 80-character lines. Target: at
// most 2 x.
//
// Usage: bench_textpane [runs] [longline]   (QT_QPA_PLATFORM=offscreen
// without a display). Prints the least time of each measurement and the
// ratios. With "longline" only D-longline runs, and the exit status is 1
// when it misses its target (as CI runs it).
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/InstallU.h"
#include "app/application.h"
#include "app/messages/box_hook.h"
#include "platform/environment.h"
#include "textfiles/pane_texts.h"

extern char** environ;

namespace {

// About 10 MB of key texts in code page 1252: register, key, article text.
std::string KeyTexts() {
  std::string out;
  const char* words[] = {"Kaffe", "R\xE4kmacka", "K\xE5ldolmar", "\xD6l stor", "Sm\xF6rg\xE5s"};
  for (int i = 0; out.size() < 10u * 1000 * 1000; ++i) {
    out += std::to_string(i % 8 + 1) + "," + std::to_string(i % 120 + 1) + "," +
           words[i % 5] + " nr " + std::to_string(i) + "\r\n";
  }
  return out;
}

double Millis(const std::function<void()>& action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The least of the runs: other work on the machine only ever adds time.
double Least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

// iconv from `in` into `out`, as one process with its output in the file.
void RunIconv(const std::string& in, const std::string& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const char* argv[] = {"iconv", "-f", "UTF-8", "-t", "CP1252", in.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "iconv", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
    std::fprintf(stderr, "cannot start iconv\n");
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  app::TApplication app(argc, argv);  // as in the program: failures go to the display
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const bool longLineOnly = argc > 2 && std::string(argv[2]) == "longline";

  std::string folder = (std::filesystem::temp_directory_path() / "textpane-bench-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return 1;
  platform::ScopedEnvironment environment("", folder);  // Z: is "/"
  const std::string ansi = KeyTexts();
  WriteHostFile(folder + "/Tangenter.txt", ansi);
  const QString text = QString::fromLatin1(ansi.data(), qsizetype(ansi.size()));
  WriteHostFile(folder + "/utf8.txt", text.toStdString());

  messages::ScopedMessageBoxHook operatorSaysOk([](const messages::BoxRequest&) { return 1; });
  app::TForm2 window;
  {
    const QSignalBlocker noClick(window.ComboBox1);
    window.ComboBox1->addItem(QStringLiteral("Tangenter.txt"));
    window.ComboBox1->setCurrentIndex(0);
  }
  window.show();
  QPlainTextEdit bare(&window);
  bare.setGeometry(window.Memo1->geometry());
  QFont tenPoints = window.Memo1->font();
  tenPoints.setPointSize(textfiles::texts::kLoadedFontPoints);
  bare.setFont(tenPoints);
  bare.show();
  app.processEvents();  // the first activation runs here; its boxes are answered

  std::vector<double> paneLoad, bareLoad, paneSave, iconvSave;
  for (int i = 0; i < (longLineOnly ? 0 : runs); ++i) {
    window.Memo1->SetText(QString());
    window.Memo1->hide();
    window.Button2->setText(textfiles::texts::kShowKeyTexts);
    app.processEvents();
    paneLoad.push_back(Millis([&] {
      window.Button2Click();
      window.Memo1->viewport()->repaint();
    }));
    paneSave.push_back(Millis([&] { window.Button2Click(); }));

    bare.setPlainText(QString());
    bare.show();
    app.processEvents();
    bareLoad.push_back(Millis([&] {
      bare.setPlainText(text);
      bare.viewport()->repaint();
    }));
    bare.hide();
    iconvSave.push_back(Millis([&] { RunIconv(folder + "/utf8.txt", folder + "/iconv.txt"); }));
  }
  const bool sameBytes = longLineOnly || std::filesystem::file_size(folder + "/Tangenter.txt") ==
                                             std::filesystem::file_size(folder + "/iconv.txt");

  // D-longline: the same words as one line and as lines of 80 characters.
  std::string oneLine, shortLines, row;
  for (int i = 0; oneLine.size() < 1000u * 1000; ++i) {
    const std::string word = std::string(i % 3 == 0 ? "Kaffe " : "stor ") + std::to_string(i) + " ";
    oneLine += word;
    if (row.size() + word.size() > 78) {
      shortLines += row + "\r\n";
      row.clear();
    }
    row += word;
  }
  shortLines += row + "\r\n";
  std::vector<double> longLoad, shortLoad;
  auto show = [&](const std::string& bytes) {
    WriteHostFile(folder + "/Tangenter.txt", bytes);
    window.Memo1->SetText(QString());
    window.Memo1->hide();
    window.Button2->setText(textfiles::texts::kShowKeyTexts);
    app.processEvents();
    const double ms = Millis([&] {
      window.Button2Click();
      window.Memo1->viewport()->repaint();
    });
    window.Button2->setText(textfiles::texts::kShowKeyTexts);
    return ms;
  };
  for (int i = 0; i < runs; ++i) {
    longLoad.push_back(show(oneLine));
    shortLoad.push_back(show(shortLines));
  }

  std::filesystem::remove_all(folder);

  const double longMs = Least(longLoad), shortMs = Least(shortLoad);
  if (longLineOnly) {
    std::printf("D-longline one 1 MB line %6.1f ms   80-char lines %6.1f ms   ratio %.2f (target <= 2)\n",
                longMs, shortMs, longMs / shortMs);
    return longMs <= 2 * shortMs ? 0 : 1;
  }
  const double load = Least(paneLoad), bareMs = Least(bareLoad);
  const double save = Least(paneSave), iconvMs = Least(iconvSave);
  std::printf("text: %zu bytes, %d runs, least time of each\n", ansi.size(), runs);
  std::printf("D-load  Visa tangenter %8.1f ms   bare editor %8.1f ms   ratio %.2f (target <= 1.3)\n",
              load, bareMs, load / bareMs);
  std::printf("D-save  Spara tangenter %7.1f ms   iconv       %8.1f ms   ratio %.2f (target <= 1.5)\n",
              save, iconvMs, save / iconvMs);
  std::printf("D-longline one 1 MB line %6.1f ms   80-char lines %6.1f ms   ratio %.2f (target <= 2)\n",
              longMs, shortMs, longMs / shortMs);
  if (!sameBytes) std::printf("warning: the saved file and iconv's differ in size\n");
  return 0;
}
