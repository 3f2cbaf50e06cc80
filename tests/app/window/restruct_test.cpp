// "Restruct Kassa" pressed in the window: the statement lines in Memo2, the
// new Kassa in Query1 and the grid shown; failures reach the failure display
// and leave the grid hidden.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/InstallU.h"
#include "tables/engine/convert.h"
#include "tables/engine/executor.h"
#include "tables/engine/session.h"
#include "tables/engine/table.h"
#include "tables/kassa/old_layout.h"
#include "tests/app/box_capture.h"
#include "tests/app/quiet_activation.h"
#include "tests/app/window/fixtures.h"
#include "tests/support/temp_layout.h"
#include "tests/support/win_names.h"

namespace {

// The data folder in Windows form. WinFolder and WinFile map it onto the temporary host layout.
const QString kDir = QStringLiteral("C:\\Morvalla");

// BoxCapture collects shown failures in failures_ and messages in messages_, calling onMessage_
// when a message appears. The constructor prepares the layout for activation and resets the engine
// session, so each test starts from a fresh session.
class RestructTest : public ::testing::Test, protected apptest::BoxCapture {
 protected:
  RestructTest() {
    apptest::PrepareQuietActivation(layout_);
    tables::engine::Session::Get().ResetForTest();
  }

  // The queued call only runs inside processEvents, so the handler runs from event processing
  // under the application object's event guard, not as a plain call from the test.
  static void FromLoop(app::TForm2& form, void (app::TForm2::*handler)()) {
    QMetaObject::invokeMethod(&form, handler, Qt::QueuedConnection);
    QApplication::processEvents();
  }

  // Writes Kassa in the old layout with two rows. "Prinsesstårta15" is 15 characters, the full
  // width of the old Vara field.
  static void WriteKassa() {
    tables::kassa::WriteOldKassa(testsupport::WinFile(kDir + QStringLiteral("\\Kassa.DB")),
                                 {{1, QDate(2024, 3, 1), QStringLiteral("Kaffe"), 2, 50},
                                  {2, QDate(2024, 3, 2), QStringLiteral("Prinsesstårta15"), 1, 310}});
  }

  testsupport::TempLayout layout_;
};

TEST_F(RestructTest, ShowsTheNewKassaInTheGrid) {
  WriteKassa();
  app::TForm2 form;
  FromLoop(form, &app::TForm2::FormActivate);
  ASSERT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  // Kept to show that Button8 leaves Button7's caption alone.
  const QString caption7 = form.Button7->text();
  // Hiding the grid first means that seeing it visible afterwards can only be Button8's doing.
  form.DBGrid1->setVisible(false);

  FromLoop(form, &app::TForm2::Button8Click);
  ASSERT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  EXPECT_TRUE(messages_.isEmpty());
  // Memo2 holds the statement for the scratch table Kassa0 as four lines joined by \n.
  EXPECT_EQ(form.Memo2->toPlainText(),
            QStringLiteral("CREATE TABLE Kassa0 ( Kassanr Integer,\n"
                           "Datum Date, Vara Char(20), \n"
                           " Antal Integer, Summa Integer, \n"
                           " Primary Key(Kassanr,Datum,Vara))"));
  EXPECT_EQ(form.Query1.SQL(), QStringList{QStringLiteral("select * from Kassa")});
  EXPECT_EQ(form.Query1.DatabaseName(), kDir);
  ASSERT_TRUE(form.Query1.Active());
  const char* names[] = {"Kassanr", "Datum", "Vara", "Antal", "Summa"};
  // The expected display widths: 10 for the Integer and Date fields, 20 for the new Char(20) Vara.
  const int widths[] = {10, 10, 20, 10, 10};
  ASSERT_EQ(form.Query1.FieldCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(form.Query1.Fields(i).FieldName(), QString::fromLatin1(names[i]));
    EXPECT_EQ(form.Query1.Fields(i).DisplayWidth(), widths[i]);
  }
  // Row 1, column 2 is the second row's Vara, kept whole by the conversion.
  EXPECT_EQ(form.Query1.TextAt(1, 2), QStringLiteral("Prinsesstårta15"));
  EXPECT_EQ(form.Query1.TextAt(0, 1), tables::engine::ValueText(QDate(2024, 3, 1)));
  EXPECT_TRUE(form.DBGrid1->isVisibleTo(&form));
  EXPECT_EQ(form.Button7->text(), caption7);
  // Kassa0 exists only while the run is under way; after a success it is gone.
  EXPECT_FALSE(layout_.Exists("Morvalla/Kassa0.DB"));

  // Pressed again on the new layout, with the grid's result still open.
  FromLoop(form, &app::TForm2::Button8Click);
  // A second press must work on the already converted table even though Query1 still holds the
  // grid's open result. The 2 rows are unchanged.
  EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  EXPECT_TRUE(form.Query1.Active());
  EXPECT_EQ(form.Query1.RecordCount(), 2);
}

TEST_F(RestructTest, FailuresAreShownAndTheGridStaysHidden) {
  app::TForm2 form;
  FromLoop(form, &app::TForm2::FormActivate);
  ASSERT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  form.DBGrid1->setVisible(false);

  // No Kassa: the copy fails; the scratch table stays for the next run.
  FromLoop(form, &app::TForm2::Button8Click);
  ASSERT_EQ(failures_.size(), 1);
  EXPECT_TRUE(failures_[0].startsWith(QStringLiteral("Table does not exist."))) << failures_[0].toStdString();
  EXPECT_TRUE(failures_[0].contains(QStringLiteral("Kassa.DB")));
  EXPECT_FALSE(form.DBGrid1->isVisibleTo(&form));
  // After this failure the scratch table Kassa0 remains in the folder.
  EXPECT_TRUE(layout_.Exists("Morvalla/Kassa0.DB"));

  // Query1 open under another database name: only the removal of the
  // scratch files and the lines in Memo2 have happened.
  failures_.clear();
  WriteKassa();
  layout_.MakeDir("Annan");
  tables::engine::Execute(testsupport::WinFolder(QStringLiteral("C:\\Annan")),
                          QStringLiteral("CREATE TABLE T (A Integer)"));
  form.Memo2->clear();
  form.Query1.Close();
  // Query1 is left open on C:\Annan, so Button8's step that sets the database name to the data
  // folder is refused and the run stops there.
  form.Query1.SetDatabaseName(testsupport::WinFolder(QStringLiteral("C:\\Annan")));
  form.Query1.SetSQL({QStringLiteral("select * from T")});
  form.Query1.Open();
  FromLoop(form, &app::TForm2::Button8Click);
  EXPECT_EQ(failures_,
            QStringList{QStringLiteral("Query1: Cannot perform this operation on an open dataset.")});
  // Three newlines means all four statement lines were written before the refused step.
  EXPECT_EQ(form.Memo2->toPlainText().count(u'\n'), 3);
  // The scratch files were removed before the stop, and nothing recreated Kassa0.
  EXPECT_FALSE(layout_.Exists("Morvalla/Kassa0.DB"));
  EXPECT_FALSE(form.DBGrid1->isVisibleTo(&form));
}

// An old layout with a field the new one lacks: its validity checks cannot
// follow, and one message says so once the new table is shown.
TEST_F(RestructTest, OneMessageAfterTheGridNamesWhatCouldNotFollow) {
  // The old layout has Vara Char(15) and an extra field Pris that the new layout lacks.
  tables::engine::Execute(testsupport::WinFolder(kDir),
                          QStringLiteral("CREATE TABLE Kassa (Kassanr Integer, Datum Date, Vara Char(15), "
                                         "Pris Integer, Primary Key(Kassanr,Datum,Vara))"));
  tables::engine::Execute(
      testsupport::WinFolder(kDir),
      QStringLiteral("INSERT INTO Kassa (Kassanr,Datum,Vara,Pris) VALUES (1, '2024-03-01', 'Kaffe', 25)"));
  // A stand-alone validity-check file beside Kassa, which the run has to remove.
  layout_.WriteFile("Morvalla/Kassa.VAL", "validity checks");
  app::TForm2 form;
  FromLoop(form, &app::TForm2::FormActivate);
  ASSERT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  form.DBGrid1->setVisible(false);
  bool gridShown = false;
  // Records, at the moment the message box appears, whether the grid is already visible with an
  // open result. This is how the test shows the message comes after the grid.
  onMessage_ = [&] { gridShown = form.DBGrid1->isVisibleTo(&form) && form.Query1.Active(); };

  FromLoop(form, &app::TForm2::Button8Click);
  EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_[0].contains(QStringLiteral("\nFältet Pris togs bort: det finns inte i den nya tabellen.\n")))
      << messages_[0].toStdString();
  EXPECT_TRUE(messages_[0].contains(QStringLiteral("Valideringsfilen Kassa.VAL togs bort"))) << messages_[0].toStdString();
  EXPECT_TRUE(gridShown);
  // The validity file is deleted, as the message says.
  EXPECT_FALSE(layout_.Exists("Morvalla/Kassa.VAL"));
  // Cleared so the lambda, which refers to this test's local form, is not called after the test.
  onMessage_ = nullptr;
}

// The files of the data folder with their bytes.
std::map<std::string, QByteArray> FolderFiles(const std::string& host) {
  // Maps each regular file's name to its bytes. Comparing two such maps shows whether any file was
  // added, removed or changed.
  std::map<std::string, QByteArray> files;
  for (const auto& e : std::filesystem::directory_iterator(host)) {
    QFile f(QString::fromStdString(e.path().string()));
    if (e.is_regular_file() && f.open(QIODevice::ReadOnly)) files[e.path().filename().string()] = f.readAll();
  }
  return files;
}

// A data folder that the suite's account shares with the operator through
// a group: the new sales table keeps the old one's mode, group and owner, so
// that the registers may still write it.
TEST_F(RestructTest, TheNewSalesTableKeepsTheModeAndGroupOfTheOld) {
  // Giving files another owner and group needs root, so other accounts skip the test.
  if (getuid() != 0) GTEST_SKIP() << "files of another owner and group need privileges to make";
  WriteKassa();
  // Owner and group ids chosen only for this test; they need not exist on the system.
  const uid_t suite = 1234;
  const gid_t shop = 4321;
  for (const char* file : {"Morvalla", "Morvalla/Kassa.DB", "Morvalla/Kassa.PX"}) {
    ASSERT_EQ(chown(layout_.Host(file).c_str(), suite, shop), 0) << file;
  }
  // The setgid bit (02000) on the folder plus group-writable files (0664) form the shared setup
  // that the new table must keep.
  ASSERT_EQ(chmod(layout_.Host("Morvalla").c_str(), 02775), 0);
  ASSERT_EQ(chmod(layout_.Host("Morvalla/Kassa.DB").c_str(), 0664), 0);
  ASSERT_EQ(chmod(layout_.Host("Morvalla/Kassa.PX").c_str(), 0664), 0);
  // A umask of 022 would remove group write from newly created files, so 0664 afterwards must come
  // from the old files and not from the defaults. The previous umask is put back after the run.
  const mode_t umask = ::umask(022);
  app::TForm2 form;
  FromLoop(form, &app::TForm2::FormActivate);
  FromLoop(form, &app::TForm2::Button8Click);
  ::umask(umask);
  ASSERT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  for (const char* file : {"Morvalla/Kassa.DB", "Morvalla/Kassa.PX"}) {
    SCOPED_TRACE(file);
    struct stat st {};
    ASSERT_EQ(stat(layout_.Host(file).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(st.st_gid, shop);
    EXPECT_EQ(st.st_uid, suite);
  }
}

// Two tables whose names differ only in letter case (a Linux folder holds
// both): which one is meant cannot be known, so nothing is touched.
TEST_F(RestructTest, NamesThatDifferOnlyInLetterCaseAreRefusedBeforeAnythingChanges) {
  // Each case adds copies of Kassa's files under names differing from Kassa only in letter case.
  const struct {
    const char* what;
    std::vector<const char*> copies;  // further names for copies of Kassa's files
  } cases[] = {
      {"another KASSA beside", {"KASSA.DB", "KASSA.PX"}},
      {"a stray index in other letter case", {"kassa.px"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(layout_.Host("Morvalla"));
    layout_.WriteFile("Morvalla/Logo.jpg", fixtures::LogoJpeg());
    WriteKassa();
    for (const char* copy : c.copies) {
      // Names ending in DB or db copy Kassa.DB; all others copy the index Kassa.PX.
      const char* from = std::string(copy).ends_with("DB") || std::string(copy).ends_with("db") ? "Morvalla/Kassa.DB" : "Morvalla/Kassa.PX";
      layout_.WriteFile(std::string("Morvalla/") + copy, layout_.ReadFile(from));
    }
    // Snapshot of the whole folder, compared afterwards to prove nothing was created, removed or
    // rewritten.
    const std::map<std::string, QByteArray> before = FolderFiles(layout_.Host("Morvalla"));
    failures_.clear();
    // Each case builds a new form, so the session is reset per case as well.
    tables::engine::Session::Get().ResetForTest();
    app::TForm2 form;
    FromLoop(form, &app::TForm2::FormActivate);
    FromLoop(form, &app::TForm2::Button8Click);
    ASSERT_EQ(failures_.size(), 1);
    EXPECT_TRUE(failures_[0].contains(QStringLiteral("differ only in letter case"))) << failures_[0].toStdString();
    // The failure must name at least one of the conflicting copies.
    EXPECT_TRUE(std::any_of(c.copies.begin(), c.copies.end(),
                            [&](const char* copy) { return failures_[0].contains(QString::fromLatin1(copy)); }))
        << failures_[0].toStdString();
    EXPECT_EQ(FolderFiles(layout_.Host("Morvalla")), before);
  }
}

// Values the new Integer fields cannot hold without loss (öre, a fraction,
// a number beyond the range, a text that is no number) stop the run before
// anything is replaced: Kassa stays as it was, byte for byte, and the one
// failure names the field, how many rows and the first of them.
TEST_F(RestructTest, ValuesTheNewFieldsCannotHoldStopTheRunWithKassaUntouched) {
  // A default Value, used for fields left empty. Empty rows never count as losses in these cases.
  const tables::engine::Value kNone;
  const struct {
    const char* what;
    const char* oldField;  // Summa or Antal as the old table has it
    std::vector<tables::engine::Value> values;  // of rows 1, 2, 3
    const char* field;
    int rows;
    int firstRow;  // 0-based
  } cases[] = {
      {"Summa in kronor and öre", "Summa Money", {56.0, 37.5, 12.25}, "Summa", 2, 1},
      {"Antal with a fraction", "Antal Float", {kNone, 2.0, 0.5}, "Antal", 1, 2},
      {"Summa beyond the Integer range", "Summa Float", {3000000000.0, 1.0, kNone}, "Summa", 1, 0},
      {"Antal as a text that is no number", "Antal Char(6)", {QStringLiteral("2"), QStringLiteral("två"), QStringLiteral("02")}, "Antal", 2, 1},
  };
  // Datum and Vara for rows 0 to 2; Kassanr is always 1. These three make up the key the failure
  // quotes.
  const QString keys[][2] = {{QStringLiteral("2024-03-01"), QStringLiteral("Kaffe")},
                             {QStringLiteral("2024-03-02"), QStringLiteral("Bulle")},
                             {QStringLiteral("2024-03-02"), QStringLiteral("Te")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(layout_.Host("Morvalla"));
    layout_.MakeDir("Morvalla");
    layout_.WriteFile("Morvalla/Logo.jpg", fixtures::LogoJpeg());
    tables::engine::Session::Get().ResetForTest();
    failures_.clear();
    const platform::Folder dir = testsupport::WinFolder(kDir);
    tables::engine::Execute(dir, QStringLiteral("CREATE TABLE Kassa (Kassanr Integer, Datum Date, Vara Char(15), %1, "
                                                "Primary Key(Kassanr,Datum,Vara))")
                                     .arg(QString::fromUtf8(c.oldField)));
    {
      // The inner block ends the table's lifetime before the form opens Kassa.
      std::unique_ptr<tables::engine::Table> t = tables::engine::Table::Open(
          testsupport::WinFile(kDir + QStringLiteral("\\Kassa.DB")), tables::engine::OpenOptions{true, {}});
      for (int i = 0; i < 3; ++i) t->Add({1, QDate::fromString(keys[i][0], Qt::ISODate), keys[i][1], c.values[i]});
      t->Close();
    }
    std::map<std::string, QByteArray> before;
    // Byte snapshots of Kassa.DB and Kassa.PX taken before the run, for the untouched check.
    for (const char* file : {"Kassa.DB", "Kassa.PX"}) before[file] = layout_.ReadFile(std::string("Morvalla/") + file);

    app::TForm2 form;
    FromLoop(form, &app::TForm2::FormActivate);
    ASSERT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
    form.DBGrid1->setVisible(false);
    FromLoop(form, &app::TForm2::Button8Click);

    const tables::engine::Value& value = c.values[static_cast<std::size_t>(c.firstRow)];
    const QString field = QString::fromLatin1(c.field);
    // Row counts use "1 rad" or "N rader". For example, the Money case expects "2 rader, den
    // första med Kassanr 1, Datum" followed by the text of 2024-03-02, "Vara Bulle och Summa" and
    // the text of 37.5.
    const QString expected =
        QStringLiteral("Invalid field value.\r\nFile: C:\\Morvalla\\Kassa.DB\r\n"
                       "Fältet %1 har värden som det nya heltalsfältet inte kan hålla utan förlust: %2, "
                       "den första med Kassanr 1, Datum %3, Vara %4 och %1 %5.\r\nKassa har inte ändrats.")
            .arg(field, c.rows == 1 ? QStringLiteral("1 rad") : QStringLiteral("%1 rader").arg(c.rows),
                 tables::engine::ValueText(QDate::fromString(keys[c.firstRow][0], Qt::ISODate)),
                 keys[c.firstRow][1], tables::engine::ValueText(value));
    EXPECT_EQ(failures_, QStringList{expected});
    EXPECT_TRUE(messages_.isEmpty());
    EXPECT_FALSE(form.DBGrid1->isVisibleTo(&form));
    for (const auto& [file, bytes] : before) {
      EXPECT_TRUE(layout_.ReadFile("Morvalla/" + file) == bytes) << file;
    }
    // No backup copy of Kassa is left behind, so the stop happened before any replacement began.
    EXPECT_FALSE(layout_.Exists("Morvalla/Kassa.DB~old"));
  }
}

}  // namespace
