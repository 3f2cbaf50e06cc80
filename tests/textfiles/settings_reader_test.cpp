// The text pane against the settings reader of the Windows-compatible layer:
// what the pane saves, a Windows program's settings API reads with exactly
// the values that the pane shows when it opens the file again. And what the
// pane does beside a Windows program that holds its file without sharing.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <QStringList>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/exceptions.h"
#include "tests/support/wine_peer.h"
#include "tests/support/wine_probe.h"
#include "textfiles/text_file.h"
#include "tests/support/win_names.h"

namespace {

namespace fs = std::filesystem;

class SettingsReader : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_WINE_PEER();
    std::string pattern = (fs::temp_directory_path() / "install-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    env_ = std::make_unique<platform::ScopedEnvironment>(testsupport::WinePeerPrefix(), dir_);
  }
  void TearDown() override {
    env_.reset();
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  // The Windows name under which wine reaches a file of the folder.
  std::string WindowsName(const char* name) const {
    return testsupport::WindowsPathOf(dir_ + "/" + name);
  }
  QByteArray HostBytes(const char* name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }

  std::string dir_;
  std::unique_ptr<platform::ScopedEnvironment> env_;
};

// The lines of a section as the settings API lists them: blank lines left
// out, blanks around a key and its value trimmed. An empty section name
// stands for the lines before the first section.
QStringList SectionOf(const QString& text, const QString& section) {
  QStringList entries;
  QString current;
  for (const QString& raw : text.split(QStringLiteral("\r\n"))) {
    const QString line = raw.trimmed();
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      current = line.mid(1, line.size() - 2);
      continue;
    }
    if (line.isEmpty() || current.compare(section, Qt::CaseInsensitive) != 0) continue;
    const qsizetype eq = line.indexOf(u'=');
    entries.append(eq < 0 ? line : line.left(eq).trimmed() + u'=' + line.mid(eq + 1).trimmed());
  }
  return entries;
}

QStringList Fields(const std::vector<std::string>& answer) {
  QStringList fields;
  for (const std::string& field : answer) {
    if (!field.empty()) fields.append(QString::fromStdString(field));
  }
  return fields;
}

TEST_F(SettingsReader, ReadsTheValuesThatThePaneShows) {
  // As the operator left the pane: Swedish letters, "Ă" that code page 1252
  // lacks (saved as its best fit "A"), a key without a value and a line
  // without "=".
  const QString ini = QStringLiteral(
      "[Dagrapport]\r\nButik=Morvalla Livs & Café\r\nAdress = Storgatan 12, 831 30 Östersund \r\n"
      "Étikett=Ärende på kvitto\r\nTecken=Ăpple\r\nTom=\r\nUtanvarde\r\n\r\n"
      "[Rubriker]\r\nRad1=Dagsrapport för försäljning\r\n");
  const QString keys = QStringLiteral(
      "1,1,Kaffé\r\n1,2,Smörgås\r\n1,3,Äppeljuice\r\n1,4,Éclair\r\n1,5,Ăpple\r\n1,6,\r\n");
  textfiles::SaveTextFile(testsupport::WinFile(QStringLiteral("Dagrapport.ini")), ini,
                          testsupport::Env().Layout());
  textfiles::SaveTextFile(testsupport::WinFile(QStringLiteral("Tangenter.txt")), keys,
                          testsupport::Env().Layout());
  const QString shownIni = textfiles::LoadTextFile(testsupport::WinFile(QStringLiteral("Dagrapport.ini")));
  const QString shownKeys = textfiles::LoadTextFile(testsupport::WinFile(QStringLiteral("Tangenter.txt")));

  const struct {
    const char* section;
    const char* key;
    const char* value;  // "!none": the settings API finds no such key
  } cases[] = {
      {"Dagrapport", "Butik", "Morvalla Livs & Café"},
      {"Dagrapport", "Adress", "Storgatan 12, 831 30 Östersund"},
      {"Dagrapport", "Étikett", "Ärende på kvitto"},
      {"dagrapport", "TECKEN", "Apple"},
      {"Dagrapport", "Tom", ""},
      {"Dagrapport", "Utanvarde", "!none"},
      {"Rubriker", "Rad1", "Dagsrapport för försäljning"},
  };
  const std::string ini8 = WindowsName("Dagrapport.ini");
  const std::string keys8 = WindowsName("Tangenter.txt");
  std::vector<std::string> requests;
  for (const auto& c : cases) requests.push_back(testsupport::ProbeRequest({"ini", ini8, c.section, c.key}));
  requests.push_back(testsupport::ProbeRequest({"section", ini8, "Dagrapport"}));
  requests.push_back(testsupport::ProbeRequest({"section", ini8, "Rubriker"}));
  requests.push_back(testsupport::ProbeRequest({"section", keys8, ""}));
  const testsupport::ProbeRun run = testsupport::AskProbe(requests);
  ASSERT_EQ(run.answers.size(), requests.size()) << run.diagnostics;

  std::size_t i = 0;
  for (const auto& c : cases) {
    const std::vector<std::string>& answer = run.answers[i++];
    ASSERT_EQ(answer.size(), 1u) << c.key;
    EXPECT_EQ(answer[0], c.value) << c.section << " " << c.key;
    // The same line as the pane shows it.
    const QString key = QString::fromUtf8(c.key);
    bool shown = false;
    for (const QString& entry : SectionOf(shownIni, QString::fromUtf8(c.section))) {
      if (entry.section(u'=', 0, 0).compare(key, Qt::CaseInsensitive) != 0 || !entry.contains(u'=')) {
        continue;
      }
      EXPECT_EQ(entry.section(u'=', 1), QString::fromUtf8(c.value)) << c.key;
      shown = true;
    }
    EXPECT_EQ(shown, std::string(c.value) != "!none") << c.key;
  }
  EXPECT_EQ(Fields(run.answers[i++]), SectionOf(shownIni, QStringLiteral("Dagrapport")));
  EXPECT_EQ(Fields(run.answers[i++]), SectionOf(shownIni, QStringLiteral("Rubriker")));
  // A key-text file has no section: its lines come before any.
  const QStringList keyLines = SectionOf(shownKeys, QString());
  EXPECT_EQ(keyLines, (QStringList{QStringLiteral("1,1,Kaffé"), QStringLiteral("1,2,Smörgås"),
                                   QStringLiteral("1,3,Äppeljuice"), QStringLiteral("1,4,Éclair"),
                                   QStringLiteral("1,5,Apple"), QStringLiteral("1,6,")}));
  EXPECT_EQ(Fields(run.answers[i++]), keyLines);
}

TEST_F(SettingsReader, AFileAWindowsProgramHoldsWithoutSharing) {
  std::ofstream(dir_ + "/Tangenter.txt", std::ios::binary) << "1,1,Kaffe\r\n";
  const QByteArray before = HostBytes("Tangenter.txt");
  std::unique_ptr<testsupport::ChildProcess> holder = testsupport::WinProgram::Start(
      "holder", {"--exclusive-write", WindowsName("Tangenter.txt")});
  ASSERT_TRUE(holder->WaitForLine("holding")) << holder->Diagnostics();

  const std::string name = WindowsName("Tangenter.txt");
  const testsupport::ProbeRun run = testsupport::AskProbe(
      {testsupport::ProbeRequest({"open", name, "r"}), testsupport::ProbeRequest({"open", name, "w"})});
  ASSERT_EQ(run.answers.size(), 2u) << run.diagnostics;
  EXPECT_EQ(run.answers[0][0], "!32");
  EXPECT_EQ(run.answers[1][0], "!32");

  // On purpose unlike wine: the pane still reads the file. Wine keeps its
  // programs' sharing inside its server; we see only that a program has the
  // file open for writing, and reading it takes nothing away from it.
  EXPECT_EQ(textfiles::LoadTextFile(testsupport::WinFile(QStringLiteral("Tangenter.txt"))),
            QStringLiteral("1,1,Kaffe\r\n"));
  // Saving fails with the sharing violation, as for a Windows program.
  try {
    textfiles::SaveTextFile(testsupport::WinFile(QStringLiteral("Tangenter.txt")),
                            QStringLiteral("1,1,Te\r\n"), testsupport::Env().Layout());
    ADD_FAILURE() << "the save went through";
  } catch (const platform::EFCreateError& failure) {
    EXPECT_EQ(failure.Message(),
              platform::EFCreateError::ForFile(testsupport::ExpandFileName(QStringLiteral("Tangenter.txt")),
                                               platform::kErrorSharingViolation)
                  .Message());
  }
  EXPECT_EQ(HostBytes("Tangenter.txt"), before);
  holder->CloseInput();
  EXPECT_EQ(holder->Wait(), 0) << holder->Diagnostics();
}

}  // namespace
