/*
 * Tests the file list control built by the Browser fixture's MakeControls: which names it shows
 * under a mask, how it sorts them, that reading leaves the process's current directory alone, when
 * it shows the wait cursor, and what a failed read leaves behind. The fixture records every shape
 * set through ScreenCursor's watcher, so a test can compare the exact order of shapes. TearDown
 * removes the watcher and puts the arrow back so that one test's cursor does not carry into the
 * next.
 */
#include <QtTest/QTest>

#include <functional>
#include <vector>

#include "app/browser/screen_cursor.h"
#include "platform/current_dir.h"
#include "platform/exceptions.h"
#include "platform/faults.h"
#include "tests/app/browser/browser_fixture.h"
#include "tests/support/win_names.h"

namespace browsertest {
namespace {

using browser::ScreenCursor;

class FileList : public Browser {
 protected:
  void SetUp() override {
    layout.MakeDir("Data");
    layout.Restart(QStringLiteral("C:\\Data"));
    // Each shape change is appended in order, so a test can expect, for example, WaitCursor
    // followed by whatever shape was there before.
    ScreenCursor::SetWatcher([this](Qt::CursorShape shape) { shapes.push_back(shape); });
  }
  void TearDown() override {
    ScreenCursor::SetWatcher(nullptr);
    ScreenCursor::SetShape(Qt::ArrowCursor);
  }

  // Names count up from prefix1000, so ("f", 3, ".ini") writes f1000.ini, f1001.ini and f1002.ini;
  // the fixed four digits make them sort in the order they were written.
  void WriteFiles(const char* prefix, int count, const char* extension) {
    for (int i = 0; i < count; ++i) {
      layout.WriteFile("Data/" + std::string(prefix) + std::to_string(1000 + i) + extension, "x");
    }
  }

  std::vector<Qt::CursorShape> shapes;
};

TEST_F(FileList, PlainMatchingFilesSortedIgnoringCaseUnderEveryPattern) {
  for (const char* name : {"b.ini", "A.INI", "c.txt", "d.doc", ".dold.ini", "skrivskydd.ini",
                           "arkiv.ini"}) {
    layout.WriteFile(std::string("Data/") + name, "x");
  }
  layout.MakeDir("Data/mapp.ini");
  // In no case do ".dold.ini" or the folder "mapp.ini" appear; "*.doc;;" shows that the empty
  // patterns add no rows, and "*.xls" gives an empty list.
  const struct {
    const char* mask;
    QStringList rows;
  } cases[] = {
      {"*.ini", {"A.INI", "arkiv.ini", "b.ini", "skrivskydd.ini"}},
      {"*.TXT;*.ini", {"A.INI", "arkiv.ini", "b.ini", "c.txt", "skrivskydd.ini"}},
      // A name under two patterns is listed under each.
      {"a*;*.ini", {"A.INI", "A.INI", "arkiv.ini", "arkiv.ini", "b.ini", "skrivskydd.ini"}},
      {"*.doc;;", {"d.doc"}},
      {"*.xls", {}},
  };
  for (const auto& c : cases) {
    MakeControls(QString::fromLatin1(c.mask));
    EXPECT_EQ(files->Rows(), c.rows) << c.mask;
    EXPECT_EQ(files->SelectedRow(), -1);
    // Destroys the controls so that the next case's MakeControls builds a new list with its own
    // mask.
    window.reset();
  }
  // Changing the mask reads again; a new file shows only then.
  MakeControls();
  layout.WriteFile("Data/ny.ini", "x");
  // The list was read when it was built, so a file written afterwards stays absent until something
  // reads again.
  EXPECT_FALSE(files->Rows().contains(QStringLiteral("ny.ini")));
  files->SetMask(QStringLiteral("n*"));
  EXPECT_EQ(files->Rows(), QStringList{QStringLiteral("ny.ini")});
}

// The data directory made current elsewhere stays current while the list
// reads its own folder again.
TEST_F(FileList, ReadingAgainKeepsTheCurrentDirectory) {
  layout.WriteFile("Data/a.ini", "x");
  layout.WriteFile("Data/b.txt", "x");
  layout.MakeDir("Annan");
  MakeControls();
  // The current directory is moved away after the list is built; both kinds of read must still
  // list C:\Data and leave C:\Annan current.
  testsupport::SetCurrentDir(QStringLiteral("C:\\Annan"));
  const std::function<void()> reads[] = {
      [this] { files->ReadFileNames(); },
      [this] { files->SetMask(QStringLiteral("*.txt")); },
  };
  for (const auto& read : reads) {
    read();
    EXPECT_EQ(files->Directory(), QStringLiteral("C:\\Data"));
    EXPECT_EQ(files->Rows().size(), 1);
    EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("C:\\Annan"));
  }
  EXPECT_EQ(files->Rows(), QStringList{QStringLiteral("b.txt")});
}

TEST_F(FileList, HiddenAndSystemFilesAreLeftOutReadOnlyAndArchivedStay) {
  for (const char* name : {"b.ini", "dold.ini", "system.ini", "skrivskydd.ini", "arkiv.ini"}) {
    layout.WriteFile(std::string("Data/") + name, "x");
  }
  // The attribute values mark the files hidden, system, read-only and archived, as the test name
  // expects; where the file system refuses user extended attributes, the test is skipped instead
  // of failed.
  if (!MarkDos(layout.Host("Data/dold.ini"), "0x22") ||
      !MarkDos(layout.Host("Data/system.ini"), "0x4") ||
      !MarkDos(layout.Host("Data/skrivskydd.ini"), "0x21") ||
      !MarkDos(layout.Host("Data/arkiv.ini"), "0x20")) {
    GTEST_SKIP() << "no user xattrs here";
  }
  MakeControls();
  EXPECT_EQ(files->Rows(), (QStringList{QStringLiteral("arkiv.ini"), QStringLiteral("b.ini"),
                                        QStringLiteral("skrivskydd.ini")}));
}

// One hundred names cause no cursor change at all; the wait cursor appears only once a name lands
// at index 100.
TEST_F(FileList, HourglassFromTheNameAtIndex100UntilTheEnd) {
  WriteFiles("f", 100, ".ini");
  MakeControls();
  EXPECT_EQ(files->Rows().size(), 100);
  EXPECT_TRUE(shapes.empty());

  WriteFiles("g", 1, ".ini");
  // Setting a non-arrow shape first shows that the list restores the former shape, not the arrow;
  // clearing shapes drops this setting from the record.
  ScreenCursor::SetShape(Qt::CrossCursor);
  shapes.clear();
  files->ReadFileNames();
  EXPECT_EQ(files->Rows().size(), 101);
  EXPECT_EQ(shapes, (std::vector<Qt::CursorShape>{Qt::WaitCursor, Qt::CrossCursor}));
  EXPECT_EQ(ScreenCursor::Shape(), Qt::CrossCursor);
}

// a.txt sorts to row 0, ahead of the 100 .ini names; z.txt lands at 101 and gives no wait cursor,
// so only the name landing exactly at index 100 starts it.
TEST_F(FileList, IndexIsWhereANameLandsAmongTheRowsOfEarlierPatterns) {
  WriteFiles("m", 100, ".ini");
  layout.WriteFile("Data/a.txt", "x");  // lands at 0 after the 100 names
  MakeControls(QStringLiteral("*.ini;*.txt"));
  EXPECT_EQ(files->Rows().size(), 101);
  EXPECT_EQ(files->Rows().front(), QStringLiteral("a.txt"));
  EXPECT_TRUE(shapes.empty());

  layout.WriteFile("Data/z.txt", "x");  // lands at 101, "a.txt" at 0
  files->ReadFileNames();
  EXPECT_TRUE(shapes.empty());
  fs::remove(layout.Host("Data/a.txt"));  // now "z.txt" lands at 100
  files->ReadFileNames();
  EXPECT_EQ(shapes, (std::vector<Qt::CursorShape>{Qt::WaitCursor, Qt::ArrowCursor}));
}

// The 101 .ini names put up the wait cursor, and the second injected read then fails; the arrow
// must still come back. ScopedFaultReset clears the injected fault when the test ends.
TEST_F(FileList, PointerComesBackWhenTheReadingFails) {
  WriteFiles("f", 101, ".ini");
  MakeControls(QStringLiteral("*.ini;*.txt"));
  shapes.clear();
  platform::ScopedFaultReset reset;
  platform::FaultInjector::FailNthOf(platform::FileOp::kRead, 2, platform::kErrorNotReady);
  EXPECT_THROW(files->ReadFileNames(), platform::EInOutError);
  EXPECT_EQ(shapes, (std::vector<Qt::CursorShape>{Qt::WaitCursor, Qt::ArrowCursor}));
  EXPECT_EQ(ScreenCursor::Shape(), Qt::ArrowCursor);
}

TEST_F(FileList, FailingToEnterTheDirectoryKeepsRowsAndDirectory) {
  layout.WriteFile("Data/a.ini", "x");
  MakeControls();
  fs::remove_all(layout.Host("Data"));
  try {
    files->ReadFileNames();
    FAIL() << "read a removed folder";
  } catch (const platform::EInOutError& failure) {
    // Entering the removed folder fails with code 2 before any name is listed, so rows, directory
    // and cursor all stay as they were.
    EXPECT_EQ(failure.ErrorCode(), 2);
  }
  EXPECT_EQ(files->Rows(), QStringList{QStringLiteral("a.ini")});
  EXPECT_EQ(files->Directory(), QStringLiteral("C:\\Data"));
  EXPECT_TRUE(shapes.empty());
}

TEST_F(FileList, ListingFailureComesBeforeTheRowsAreTouched) {
  layout.WriteFile("Data/a.ini", "x");
  layout.MakeDir("Data/Sub");
  layout.WriteFile("Data/Sub/b.ini", "x");
  MakeControls();
  platform::ScopedFaultReset reset;
  // Reading again, and following the directory list into a folder whose
  // file listing fails.
  platform::FaultInjector::FailNthOf(platform::FileOp::kRead, 1, platform::kErrorAccessDenied);
  EXPECT_THROW(files->ReadFileNames(), platform::EInOutError);
  EXPECT_EQ(files->Rows(), QStringList{QStringLiteral("a.ini")});
  // When the directory list moves, the file list reads as well; failing the second read makes the
  // file listing the part that fails, and the file list keeps its old folder and rows.
  platform::FaultInjector::FailNthOf(platform::FileOp::kRead, 2, platform::kErrorAccessDenied);
  EXPECT_THROW(dirs->OpenFolder(QStringLiteral("C:\\Data\\Sub")), platform::EInOutError);
  EXPECT_EQ(files->Rows(), QStringList{QStringLiteral("a.ini")});
  EXPECT_EQ(files->Directory(), QStringLiteral("C:\\Data"));
}

TEST_F(FileList, FollowsTheDirectoryListAndReportsDoubleClicks) {
  layout.WriteFile("Data/Sub/x.ini", "x");
  MakeControls();
  int clicks = 0;
  // The handler receives the file list itself as its sender.
  files->OnDblClick = [&](QObject* sender) {
    EXPECT_EQ(sender, files);
    ++clicks;
  };
  dirs->SelectRow(2);
  dirs->OpenSelected();
  EXPECT_EQ(files->Directory(), QStringLiteral("C:\\Data\\Sub"));
  EXPECT_EQ(files->Rows(), QStringList{QStringLiteral("x.ini")});
  QTest::mouseDClick(files->viewport(), Qt::LeftButton, {},
                     files->visualRect(files->model()->index(0, 0)).center());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(files->SelectedRow(), 0);
  // Double-clicking empty space below the rows counts as well.
  QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, QPoint(10, 80));
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(files->Directory(), QStringLiteral("C:\\Data\\Sub"));
}

}  // namespace
}  // namespace browsertest
