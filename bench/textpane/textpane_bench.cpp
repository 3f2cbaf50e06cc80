// D-load: "Visa tangenter" on a 10 MB key-text file until the pane has
// painted, against the same text put into a bare plain-text editor of the
// same size. Target: at most 1.3 x.
// D-save: "Spara tangenter" of the same text (answered OK), against
// `iconv -f UTF-8 -t CP1252` converting the same text to a file. Target: at
// most 1.5 x.
//
// Usage: bench_textpane [runs]   (QT_QPA_PLATFORM=offscreen without a display)
// Prints the least time of each measurement and the ratios.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "textfiles/pane_texts.h"
#include "textfiles/pane_widgets.h"
#include "textfiles/text_pane.h"

extern char** environ;

namespace {

using textfiles::PaneButton;

// Just enough of the main window: the pane, the list, two captions.
class Window : public QWidget, public textfiles::TextPaneView {
 public:
  Window() {
    resize(1024, 768);
    pane = new textfiles::TextPaneEdit(this);
    list = new textfiles::KeyFileComboBox(this);
    list->setGeometry(340, 8, 200, 24);
    list->addItems({QStringLiteral("Tangenter.txt")});
    list->setCurrentIndex(0);
  }
  QString ButtonCaption(PaneButton b) const override { return captions[int(b)]; }
  void SetButtonCaption(PaneButton b, const QString& c) override { captions[int(b)] = c; }
  QString PaneText() const override { return pane->Text(); }
  QByteArray PaneFileBytes() const override { return pane->FileBytes(); }
  void SetPaneText(const QString& text) override { pane->SetText(text); }
  void SetPaneVisible(bool v) override { pane->setVisible(v); }
  void SetPaneFontSize(int points) override { pane->SetFontPointSize(points); }
  void SetPanePlace(int left, int top) override { pane->move(left, top); }
  QString SelectedKeyFileText() const override { return list->SelectedText(); }
  int AskQuestion(const QString&) override { return 1; }
  void Inform(const QString&) override {}

  textfiles::TextPaneEdit* pane;
  textfiles::KeyFileComboBox* list;
  QString captions[2] = {textfiles::texts::kShowSettings, textfiles::texts::kShowKeyTexts};
};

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
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

  std::string folder = (std::filesystem::temp_directory_path() / "textpane-bench-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return 1;
  platform::ScopedEnvironment environment("", folder);  // Z: is "/"
  const std::string ansi = KeyTexts();
  WriteHostFile(folder + "/Tangenter.txt", ansi);
  const QString text = QString::fromLatin1(ansi.data(), qsizetype(ansi.size()));
  WriteHostFile(folder + "/utf8.txt", text.toStdString());

  Window window;
  window.show();
  textfiles::TextPaneController controller(&window);
  QPlainTextEdit bare(&window);
  bare.setGeometry(window.pane->geometry());
  bare.setFont(window.pane->font());
  QFont tenPoints = bare.font();
  tenPoints.setPointSize(textfiles::texts::kLoadedFontPoints);
  bare.setFont(tenPoints);
  bare.show();
  app.processEvents();

  std::vector<double> paneLoad, bareLoad, paneSave, iconvSave;
  for (int i = 0; i < runs; ++i) {
    window.pane->SetText(QString());
    window.pane->hide();
    window.captions[1] = textfiles::texts::kShowKeyTexts;
    app.processEvents();
    paneLoad.push_back(Millis([&] {
      controller.Button2Click();
      window.pane->viewport()->repaint();
    }));
    paneSave.push_back(Millis([&] { controller.Button2Click(); }));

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
  const bool sameBytes = std::filesystem::file_size(folder + "/Tangenter.txt") ==
                         std::filesystem::file_size(folder + "/iconv.txt");
  std::filesystem::remove_all(folder);

  const double load = Least(paneLoad), bareMs = Least(bareLoad);
  const double save = Least(paneSave), iconvMs = Least(iconvSave);
  std::printf("text: %zu bytes, %d runs, least time of each\n", ansi.size(), runs);
  std::printf("D-load  Visa tangenter %8.1f ms   bare editor %8.1f ms   ratio %.2f (target <= 1.3)\n",
              load, bareMs, load / bareMs);
  std::printf("D-save  Spara tangenter %7.1f ms   iconv       %8.1f ms   ratio %.2f (target <= 1.5)\n",
              save, iconvMs, save / iconvMs);
  if (!sameBytes) std::printf("warning: the saved file and iconv's differ in size\n");
  return 0;
}
