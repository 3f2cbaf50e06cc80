// The key table build below the window: the key text file's line rules and
// split rule as a table of small files, each with the records it stores and
// the failure it ends with; the reader's input/output failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/exceptions.h"
#include "platform/faults.h"
#include "tables/dataset.h"
#include "tables/engine/engine_errors.h"
#include "tables/keytable/key_line.h"
#include "tables/keytable/key_table_build.h"
#include "tables/keytable/key_text_reader.h"
#include "tests/support/odd_files.h"
#include "tests/support/unmarked_files.h"
#include "tests/tables/tables_fixture.h"
#include "tests/support/win_names.h"

namespace {

using tablestest::kDir;
namespace kt = tables::keytable;
namespace te = tables::engine;

const QString kStatement = tables::LinesWithCrLf(kt::kCreateLines);

struct Key {
  int kassanr;
  int tangent;
  const char* vara;  // UTF-8
};

struct FileCase {
  const char* name;
  QByteArray bytes;
  std::vector<Key> records;
  const char* failure;  // nullptr: the build ends normally
};

QByteArray B(const char* s, std::size_t n) { return QByteArray(s, static_cast<qsizetype>(n)); }

const QString kInvalid = QStringLiteral("'' is not a valid integer value");

std::vector<FileCase> Cases() {
  return {
      {"one line with final LF", "1,12,Kaffe\n", {{1, 12, "Kaffe"}}, nullptr},
      {"one line without terminator", "1,12,Kaffe", {{1, 12, "Kaffe"}}, nullptr},
      {"CR LF lines", "1,12,Kaffe\r\n2,3,Te\r\n", {{1, 12, "Kaffe"}, {2, 3, "Te"}}, nullptr},
      {"LF and CR LF mixed", "1,1,A\n2,2,B\r\n3,3,C", {{1, 1, "A"}, {2, 2, "B"}, {3, 3, "C"}}, nullptr},
      {"lone CR dropped", "1,1,Ka\rffe\r\n2,2,B\r", {{1, 1, "Kaffe"}, {2, 2, "B"}}, nullptr},
      {"comma and blank in Vara", "1,12,Kaffe, stor\n", {{1, 12, "Kaffe, stor"}}, nullptr},
      {"empty Vara", "1,12,\n", {{1, 12, ""}}, nullptr},
      {"blanks kept in Vara", "1,2,  Te  \n", {{1, 2, "  Te  "}}, nullptr},
      {"leading blanks and hex", "  1,$A,x1F\n$A,x1F,Kaffe\n", {{1, 10, "x1F"}, {10, 31, "Kaffe"}}, nullptr},
      {"Vara cut to 20", "1,1,ABCDEFGHIJKLMNOPQRSTUVWXY\n", {{1, 1, "ABCDEFGHIJKLMNOPQRST"}}, nullptr},
      {"ANSI letters", "1,1,K\xe4se \xd6l\n", {{1, 1, "Käse Öl"}}, nullptr},
      {"UTF-8 without mark", "1,1,Sm\xc3\xb6rg\xc3\xa5s\n2,2,\xc3\x96l\n",
       {{1, 1, "Smörgås"}, {2, 2, "Öl"}}, nullptr},
      {"UTF-8 letter in a number", "1\xc3\xa5,1,A\n", {}, "1\xc3\xa5"},
      {"Ctrl-Z at a line's start ends the file", B("1,1,A\n\x1a" "2,2,B\n", 13), {{1, 1, "A"}}, nullptr},
      {"Ctrl-Z inside a line ends its text", B("1,1,A\x1a" "junk\n2,2,B\n", 17),
       {{1, 1, "A"}, {2, 2, "B"}}, nullptr},
      {"Ctrl-Z as the whole file", B("\x1a", 1), {}, nullptr},
      {"empty file", "", {}, nullptr},
      {"blank last line", "1,1,A\r\n2,2,B\r\n\r\n", {{1, 1, "A"}, {2, 2, "B"}}, ""},
      {"empty line in the middle", "1,1,A\n\n2,2,B\n", {{1, 1, "A"}}, ""},
      {"blank after a number", "1,1,A\n1 ,12,Kaffe\n3,3,C\n", {{1, 1, "A"}}, "1 "},
      {"no comma", "Kaffe\n", {}, ""},
      {"one comma", "1,12\n", {}, ""},
      {"bad second number", "1,1,A\n2,zz,B\n", {{1, 1, "A"}}, "zz"},
      {"byte-order mark", "\xef\xbb\xbf" "1,1,A\n", {}, "\xc3\xaf\xc2\xbb\xc2\xbf" "1"},
      {"tab before a number", "\t1,1,A\n", {}, "\t1"},
  };
}

class KeyTableBuild : public tablestest::TablesTest {
 protected:
  void Build() {
    kt::CreateKeyTable(query_, table_, testsupport::WinFolder(kDir), kStatement);
    kt::FillKeyTable(table_, testsupport::WinFolder(kDir));
  }
  std::vector<te::Record> Stored() { return ReadAll(Path("Tangenter.DB")); }

  tables::TQuery query_{QStringLiteral("Query1")};
  tables::TTable table_{QStringLiteral("Table1")};
};

TEST_F(KeyTableBuild, FilesOfKeys) {
  for (const FileCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    layout_.WriteFile("Morvalla/Tangenter.txt", c.bytes);
    std::optional<QString> failure;
    try {
      Build();
    } catch (const platform::EConvertError& e) {
      failure = e.Message();
    }
    if (c.failure == nullptr) {
      EXPECT_FALSE(failure.has_value()) << failure->toStdString();
    } else {
      EXPECT_EQ(failure.value_or(QStringLiteral("(none)")),
                QStringLiteral("''") + QString::fromUtf8(c.failure) + kInvalid);
    }
    // Posted records are in the file now, while Table1 is still open.
    const std::vector<te::Record> stored = Stored();
    ASSERT_EQ(stored.size(), c.records.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
      EXPECT_EQ(stored[i][0], te::Value(std::int64_t{c.records[i].kassanr})) << i;
      EXPECT_EQ(stored[i][1], te::Value(std::int64_t{c.records[i].tangent})) << i;
      // An empty text is stored as a blank (null) field.
      const QString vara = QString::fromUtf8(c.records[i].vara);
      EXPECT_EQ(stored[i][2], vara.isEmpty() ? te::Value() : te::Value(vara)) << i;
    }
  }
}

TEST_F(KeyTableBuild, UnmarkedUtf8IsReadAsUtf8) {
  for (const testsupport::UnmarkedFile& file : testsupport::UnmarkedFiles()) {
    SCOPED_TRACE(file.name);
    layout_.WriteFile("Morvalla/Tangenter.txt", testsupport::UnmarkedFileBytes(file));
    kt::KeyTextReader reader;
    reader.Open(testsupport::WinFile(kDir + QStringLiteral("\\Tangenter.txt")));
    QByteArrayView line;
    ASSERT_TRUE(reader.ReadLine(&line));
    EXPECT_EQ(kt::SplitKeyLine(line, reader.IsUtf8()).vara, file.articleText);
  }
}

TEST_F(KeyTableBuild, NoKeyTextFileGivesAnEmptyOpenTable) {
  Build();
  EXPECT_TRUE(table_.Active());
  EXPECT_TRUE(Stored().empty());
}

TEST_F(KeyTableBuild, LongLineAndManyBatches) {
  // A line far beyond any buffer, and more records than one batch holds.
  QByteArray bytes = "1,1," + QByteArray(200000, 'x') + "\n";
  const int lines = static_cast<int>(tables::BulkPost::kBatchRecords) * 2 + 7;
  for (int i = 0; i < lines; ++i) bytes += QByteArray::number(i) + ",2,V\r\n";
  bytes += "bad,1,V\n";
  layout_.WriteFile("Morvalla/Tangenter.txt", bytes);
  EXPECT_THROW(Build(), platform::EConvertError);
  const std::vector<te::Record> stored = Stored();
  ASSERT_EQ(stored.size(), static_cast<std::size_t>(lines + 1));
  EXPECT_EQ(stored[0][2], te::Value(QString(20, u'x')));
  EXPECT_EQ(stored.back()[0], te::Value(std::int64_t{lines - 1}));
}

// Lines read straight from the reader, with terminators at the edge of its
// 64 KiB buffer.
QList<QByteArray> ReadLines(testsupport::TempLayout& layout, const QByteArray& bytes) {
  layout.WriteFile("Morvalla/Lines.txt", bytes);
  kt::KeyTextReader reader;
  reader.Open(testsupport::WinFile(kDir + QStringLiteral("\\Lines.txt")));
  QList<QByteArray> lines;
  QByteArrayView line;
  while (reader.ReadLine(&line)) lines << line.toByteArray();
  reader.Close();
  return lines;
}

TEST_F(KeyTableBuild, TerminatorsAcrossTheReadBuffer) {
  constexpr int kBuffer = 64 * 1024;
  const QByteArray a(kBuffer - 1, 'a');
  // CR LF split by the buffer's end.
  EXPECT_EQ(ReadLines(layout_, a + "\r\nb"), (QList<QByteArray>{a, "b"}));
  // A lone CR as the buffer's last byte.
  EXPECT_EQ(ReadLines(layout_, a + "\rb\nc"), (QList<QByteArray>{a + "b", "c"}));
  // Ctrl-Z as the first byte of the next buffer, at a line's start.
  EXPECT_EQ(ReadLines(layout_, a + "\n\x1a" "b\n"), (QList<QByteArray>{a}));
  // Ctrl-Z inside a line, the rest of that line in the next buffer.
  EXPECT_EQ(ReadLines(layout_, "x\x1a" + a + "\ny"), (QList<QByteArray>{"x", "y"}));
}

TEST_F(KeyTableBuild, ReaderFailuresCarryTheSystemCode) {
  layout_.WriteFile("Morvalla/Tangenter.txt", "1,1,A\n");
  const platform::ScopedFaultReset reset;
  struct {
    platform::FileOp op;
    platform::ErrorCode code;
    const char* text;
  } const failures[] = {
      {platform::FileOp::kOpen, 32, "I/O error 32"},
      {platform::FileOp::kOpen, 5, "File access denied"},
      {platform::FileOp::kRead, 21, "I/O error 21"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.text);
    kt::KeyTextReader reader;
    platform::FaultInjector::FailNthOf(f.op, 1, f.code);
    try {
      reader.Open(testsupport::WinFile(kDir + QStringLiteral("\\Tangenter.txt")));
      QByteArrayView line;
      while (reader.ReadLine(&line)) {
      }
      ADD_FAILURE() << "no failure";
    } catch (const platform::EInOutError& e) {
      EXPECT_EQ(e.ErrorCode(), static_cast<int>(f.code));
      EXPECT_EQ(e.Message(), QString::fromUtf8(f.text));
    }
    platform::FaultInjector::Reset();
  }
}

// A key text file that is no regular file fails at once, naming the file,
// after the table was created empty.
TEST_F(KeyTableBuild, NoRegularKeyTextFileFailsNamingIt) {
  using testsupport::OddKind;
  for (OddKind kind : {OddKind::kPipe, OddKind::kDeviceLink, OddKind::kFolder}) {
    SCOPED_TRACE(testsupport::OddKindName(kind));
    const std::string host = layout_.Host("Morvalla/Tangenter.txt");
    testsupport::MakeOddFile(kind, host);
    testsupport::PipeWriter writer(host);
    std::optional<QString> failure;
    try {
      Build();
    } catch (const platform::EInOutError& e) {
      failure = e.Message();
    }
    EXPECT_EQ(failure.value_or(QStringLiteral("(none)")),
              QStringLiteral("I/O error 1920: \"") + kDir + QStringLiteral("\\Tangenter.txt\". ") +
                  platform::SysErrorMessage(platform::kErrorNotRegularFile));
    EXPECT_FALSE(writer.WasOpened());
    table_.Close();
    EXPECT_TRUE(Stored().empty());
    std::filesystem::remove_all(host);
  }
}

// A key table file that is a link to another folder is refused before the
// old table is deleted: the link stays and leads to the same table.
TEST_F(KeyTableBuild, LinkedKeyTableIsRefused) {
  layout_.WriteFile("Morvalla/Tangenter.txt", "1,1,A\n");
  Build();
  table_.Close();
  layout_.MakeDir("Delad");
  std::filesystem::rename(layout_.Host("Morvalla/Tangenter.DB"), layout_.Host("Delad/Tangenter.DB"));
  std::filesystem::create_symlink("../Delad/Tangenter.DB", layout_.Host("Morvalla/Tangenter.DB"));
  const QByteArray shared = layout_.ReadFile("Delad/Tangenter.DB");
  layout_.WriteFile("Morvalla/Tangenter.txt", "2,2,B\n");
  EXPECT_THROW(Build(), te::EDBEngineError);
  EXPECT_TRUE(std::filesystem::is_symlink(layout_.Host("Morvalla/Tangenter.DB")));
  EXPECT_EQ(layout_.ReadFile("Delad/Tangenter.DB"), shared);
}

TEST_F(KeyTableBuild, TheKeyTextFileIsClosedAfterAFailure) {
  layout_.WriteFile("Morvalla/Tangenter.txt", "x,1,A\n");
  EXPECT_THROW(Build(), platform::EConvertError);
  // Writing needs that no open forbids it: the reader let only reading.
  EXPECT_FALSE(platform::IsHeldAgainst(testsupport::WinFile(kDir + QStringLiteral("\\Tangenter.txt")),
                                       platform::kAccessWrite));
}

}  // namespace
