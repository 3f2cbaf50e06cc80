// The window's buttons beside another program that holds a table or a text
// file: the step is refused with the busy failure, every file keeps its
// bytes, and once the holder has ended the next press completes.
#include <gtest/gtest.h>

#include "tables/engine/table.h"
#include "tables/kassa/old_layout.h"
#include "tests/beside/holder_fixture.h"
#include "tests/support/win_names.h"

namespace besidetest {
namespace {

// Two rows in the old layout; the test also reads Kassa.PX, so this writes it beside Kassa.DB.
void WriteOldKassa() {
  tables::kassa::WriteOldKassa(testsupport::WinFile(QStringLiteral("C:\\Morvalla\\Kassa.DB")),
                               {{1, QDate(2024, 3, 1), QStringLiteral("Kaffe"), 2, 50},
                                {2, QDate(2024, 3, 2), QStringLiteral("Prinsesstårta15"), 1, 310}});
}

// Opens the table and counts its fields; 5 means the press of button 8 has restructured Kassa.
int FieldCount(const QString& db) {
  return static_cast<int>(tables::engine::Table::Open(testsupport::WinFile(db), {})->Fields().size());
}

struct RestructCase {
  const char* name;
  Hold hold;
  // A Kassa0 from an interrupted run lies beside Kassa; it is also compared and must be gone once
  // the press completes.
  bool leftOverKassa0;     // a Kassa0 from an interrupted run lies beside Kassa
  const char* heldFile;    // named by the failure; nullptr: the press completes
  bool sessionNamed;       // the failure says that the suite's engine has a session there
};

void PrintTo(const RestructCase& c, std::ostream* os) { *os << c.name; }

// The lock range contains ':' and is passed to the holder as an option. With both .LCK files held
// but not Kassa, heldFile is nullptr: the press completes while the holder still runs.
const RestructCase kRestructCases[] = {
    {"WindowsHoldsKassaDB", {true, {"Kassa.DB"}}, false, "Kassa.DB", false},
    {"WindowsHoldsOnlyKassaPX", {true, {"Kassa.PX"}}, false, "Kassa.PX", false},
    {"WindowsLocksKassaDB", {true, {"--lock", "0x40000000:1", "Kassa.DB"}}, false, "Kassa.DB", false},
    {"NativeChildHoldsKassaDB", {false, {"Kassa.DB"}}, false, "Kassa.DB", false},
    {"WindowsHoldsLeftOverKassa0", {true, {"Kassa0.DB"}}, true, "Kassa0.DB", false},
    {"WindowsSessionAndKassaDB", {true, {"PDOXUSRS.LCK", "PARADOX.LCK", "Kassa.DB"}}, false, "Kassa.DB", true},
    {"WindowsSessionAlone", {true, {"PDOXUSRS.LCK", "PARADOX.LCK"}}, false, nullptr, false},
};

class RestructBesideTest : public BesideSuite, public ::testing::WithParamInterface<RestructCase> {};

TEST_P(RestructBesideTest, HeldTableIsKeptAndTheNextPressCompletes) {
  REQUIRE_WINE_PEER();
  const RestructCase& c = GetParam();
  WriteOldKassa();
  // The lock files exist before the snapshot so that the holder has them to open; they are left
  // out of the comparison below.
  layout_.WriteFile("Morvalla/PDOXUSRS.LCK", QByteArray(128, '\0'));
  layout_.WriteFile("Morvalla/PARADOX.LCK", QByteArray(128, '\0'));
  // Both Kassa0 files are byte copies of Kassa's.
  if (c.leftOverKassa0) {
    layout_.WriteFile("Morvalla/Kassa0.DB", layout_.ReadFile("Morvalla/Kassa.DB"));
    layout_.WriteFile("Morvalla/Kassa0.PX", layout_.ReadFile("Morvalla/Kassa.PX"));
  }
  const faulttest::Snapshot before = Files();
  std::unique_ptr<testsupport::ChildProcess> holder = StartHolder(c.hold);

  Click8();
  // With nothing of Kassa held, there is no failure and 5 fields while the holder still runs; it
  // is released only to end it.
  if (c.heldFile == nullptr) {
    EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
    EXPECT_EQ(5, FieldCount(QStringLiteral("C:\\Morvalla\\Kassa.DB")));
    Release(*holder);
    return;
  }
  // TheOneFailure clears the list, so the check after the second press sees only what that press
  // shows.
  const QString failure = TheOneFailure();
  EXPECT_TRUE(failure.startsWith(QStringLiteral("Table is busy.\r\nFile: C:\\Morvalla\\") +
                                 QString::fromLatin1(c.heldFile)))
      << failure.toStdString();
  EXPECT_EQ(c.sessionNamed, failure.contains(QStringLiteral("session in this folder"))) << failure.toStdString();
  // Only a Windows holder gets the Wine hint into the message; a native child's failure must not
  // mention it.
  EXPECT_EQ(c.hold.windows, failure.contains(QStringLiteral("a Windows program under Wine (wineserver")))
      << failure.toStdString();
  const faulttest::Snapshot after = Files();
  // "Kassa." does not match "Kassa0.", so the left-over files need their own prefix.
  const std::vector<std::string> kept = c.leftOverKassa0 ? std::vector<std::string>{"Kassa.", "Kassa0."}
                                                         : std::vector<std::string>{"Kassa."};
  EXPECT_EQ(Only(before, kept), Only(after, kept)) << faulttest::DescribeDifference(Only(before, kept), Only(after, kept));

  Release(*holder);
  // With the holder gone the same press completes, and no Kassa0.DB stays, whether it was left
  // over or made by the run.
  Click8();
  EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  EXPECT_EQ(5, FieldCount(QStringLiteral("C:\\Morvalla\\Kassa.DB")));
  EXPECT_FALSE(layout_.Exists("Morvalla/Kassa0.DB"));
}

INSTANTIATE_TEST_SUITE_P(Holders, RestructBesideTest, ::testing::ValuesIn(kRestructCases),
                         [](const ::testing::TestParamInfo<RestructCase>& info) { return std::string(info.param.name); });

// The parameter says whether the holder is the Windows program (true) or a native child.
class KeyTableBesideTest : public BesideSuite, public ::testing::WithParamInterface<bool> {};

TEST_P(KeyTableBesideTest, HeldKeyTableIsNotDeletedAndTheNextPressCompletes) {
  REQUIRE_WINE_PEER();
  // The first press builds Tangenter.DB from one key line without failure; its messages are
  // cleared so that only the last press's message is checked.
  WriteKeys("1,12,Kaffe\r\n");
  Click6();
  ASSERT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  messages_.clear();
  // Two lines now, so a completed press leaves two records.
  WriteKeys("1,12,Kaffe\r\n2,5,Te\r\n");
  // The table's bytes before the refused press; after the refusal they must match and no message
  // may be shown.
  const QByteArray table = layout_.ReadFile("Morvalla/Tangenter.DB");
  std::unique_ptr<testsupport::ChildProcess> holder = StartHolder({GetParam(), {"Tangenter.DB"}});

  Click6();
  const QString failure = TheOneFailure();
  EXPECT_TRUE(failure.startsWith(QStringLiteral("Table is busy.\r\nFile: C:\\Morvalla\\Tangenter.DB")))
      << failure.toStdString();
  EXPECT_TRUE(messages_.isEmpty());
  EXPECT_EQ(table, layout_.ReadFile("Morvalla/Tangenter.DB"));

  Release(*holder);
  Click6();
  EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  // The success message appears only for the press that completed.
  EXPECT_EQ(messages_, QStringList{QStringLiteral("Tangent.DB skapad")});
  EXPECT_EQ(
      2u, tables::engine::Table::Open(testsupport::WinFile(QStringLiteral("C:\\Morvalla\\Tangenter.DB")), {})
              ->RecordCount());
}

INSTANTIATE_TEST_SUITE_P(Holders, KeyTableBesideTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WindowsProgram" : "NativeChild");
                         });

// The text pane's save: a file that another program has open for writing is
// not replaced; one that it only reads is.
struct SaveCase {
  const char* name;
  bool windows;
  // For a Windows holder, its options and file; for a native child, the shell redirection written
  // before the path, so that it opens Tangenter.txt for appending (3>>) or only for reading (3<).
  std::vector<std::string> args;  // the Windows holder's; a native child's redirection of its open ("3<")
  bool refused;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

// Only the native reader lets the save through; the Windows holder's plain open counts as a
// writer.
const SaveCase kSaveCases[] = {
    {"WindowsExclusiveWriter", true, {"--exclusive-write", "Tangenter.txt"}, true},
    {"WindowsEngineStyleOpen", true, {"Tangenter.txt"}, true},
    {"NativeWriter", false, {"3>>"}, true},
    {"NativeReader", false, {"3<"}, false},
};

class SaveBesideTest : public BesideSuite, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveBesideTest, FileHeldForWritingIsNotReplaced) {
  REQUIRE_WINE_PEER();
  const SaveCase& c = GetParam();
  const QByteArray old = "1,1,Kaffe\r\n";
  WriteKeys(old);
  // A native child is started here instead of by StartHolder, which always opens with "3<>"; so it
  // is waited for "holding" below, where StartHolder waits itself.
  std::unique_ptr<testsupport::ChildProcess> holder =
      c.windows ? StartHolder({true, c.args})
                : testsupport::ChildProcess::Start({"sh", "-c", "exec " + c.args.at(0) + "\"$0\"; echo holding; exec cat",
                                                    Folder() + "/Tangenter.txt"});
  if (!c.windows) {
    ASSERT_TRUE(holder->WaitForLine("holding")) << holder->Diagnostics();
  }

  // The same button shows the file on its first press and saves on its second.
  Run(&app::TForm2::Button2Click);  // shows the file
  ASSERT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  const QString edited = QStringLiteral("1,1,Kaffe\r\n1,2,Te");
  form_->Memo1->SetText(edited);
  Run(&app::TForm2::Button2Click);  // saves: the question is answered with OK

  // A refused save names the file, and the bytes on disk stay the old ones.
  if (c.refused) {
    const QString failure = TheOneFailure();
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Cannot create file"))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("Tangenter.txt"))) << failure.toStdString();
    EXPECT_EQ(old, layout_.ReadFile("Morvalla/Tangenter.txt"));
  } else {
    EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
    // The saved file holds the text exactly as Latin-1, without an added line end.
    EXPECT_EQ(edited.toLatin1(), layout_.ReadFile("Morvalla/Tangenter.txt"));
  }
  // In both outcomes the pane keeps the edited text.
  EXPECT_EQ(edited, form_->Memo1->Text());
  Release(*holder);
}

INSTANTIATE_TEST_SUITE_P(Holders, SaveBesideTest, ::testing::ValuesIn(kSaveCases),
                         [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace besidetest
