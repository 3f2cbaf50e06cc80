/*
 * Tests the directory list control on a temporary drive layout. The tests check which rows and
 * paths each current directory gives, and that hidden and system folders are left out. They also
 * check how opening by row, Enter, double-click or path moves the file list, the drive list and
 * the process's current directory. Failed opens must leave all of these as they were, and the
 * tests check glyph indentation and case-folded drawing too. Each test restarts the layout at a
 * start folder and builds linked controls with MakeControls. Rows() takes a snapshot that SameRows
 * compares.
 */
#include <QImage>
#include <QKeyEvent>
#include <QtTest/QTest>

#include <functional>
#include <vector>

#include "platform/current_dir.h"
#include "platform/exceptions.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "tests/app/browser/browser_fixture.h"
#include "tests/support/win_names.h"

namespace browsertest {
namespace {

using browser::FolderKind;

// Row holds raw pointers. Rows from Rows() point into the fixture's texts and paths, and rows in
// the case tables point to literals.
struct Row {
  const char* text;
  FolderKind kind;
  const char* path;
};

class DirectoryList : public Browser {
 protected:
  void SetUp() override {
    // The expected rows list A, b, Morvalla and Netdir in that order and leave out ".cache". feb
    // under 2024 only shows when 2024 is reached.
    for (const char* dir : {"Morvalla/Data/2024/Jan", "Morvalla/Data/2024/feb", "Morvalla/Data/arkiv",
                            "Morvalla/Data/.cache", "Morvalla/Data/Dold", "Morvalla/Data/System",
                            "Netdir", "b", "A"}) {
      layout.MakeDir(dir);
    }
    layout.WriteFile("Morvalla/Data/file.ini", "x");
    // Hidden and system folders need user extended attributes; where the
    // file system has none they are not made, and only the test of leaving
    // them out skips.
    hiddenMarked = MarkDos(layout.Host("Morvalla/Data/Dold"), "0x12") &&
                   MarkDos(layout.Host("Morvalla/Data/System"), "0x14");
    if (!hiddenMarked) {
      // Removing the unmarked folders keeps the row lists of every other test the same whether or
      // not the marks could be set.
      fs::remove(layout.Host("Morvalla/Data/Dold"));
      fs::remove(layout.Host("Morvalla/Data/System"));
    }
    // The share's host folder is shown as \\kassaserver\data\, and the unc cases start in or below
    // it.
    share = layout.Prefix() + "/dosdevices/unc/kassaserver/data";
    fs::create_directories(share + "/Kassa/Logg");
    fs::create_directories(share + "/Arkiv");
  }

  std::vector<Row> Rows() const {
    // The strings are filled in a first pass. Taking c_str() while the vectors still grow could
    // leave earlier pointers pointing at moved strings.
    texts.clear();
    paths.clear();
    for (int i = 0; i < dirs->RowCount(); ++i) {
      texts.push_back(dirs->Row(i).text.toStdString());
      paths.push_back(dirs->RowPath(i).toStdString());
    }
    std::vector<Row> rows;
    for (int i = 0; i < dirs->RowCount(); ++i) {
      const auto at = static_cast<std::size_t>(i);
      rows.push_back({texts[at].c_str(), dirs->Row(i).kind, paths[at].c_str()});
    }
    return rows;
  }

  bool hiddenMarked = false;
  std::string share;
  // What the rows of the last Rows() point into.
  mutable std::vector<std::string> texts, paths;
};

// GoogleTest finds this by argument-dependent lookup to print a Row in failure messages, with the
// kind as its integer value.
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.text << " (" << static_cast<int>(row.kind) << ") -> " << row.path;
}

// Text and path are compared as strings, not pointers, and the first mismatching row is reported.
MATCHER_P(SameRows, expected, "") {
  if (arg.size() != expected.size()) {
    *result_listener << "has " << arg.size() << " rows";
    return false;
  }
  for (std::size_t i = 0; i < arg.size(); ++i) {
    if (std::string(arg[i].text) != expected[i].text || arg[i].kind != expected[i].kind ||
        std::string(arg[i].path) != expected[i].path) {
      *result_listener << "row " << i << " is " << arg[i].text << " -> " << arg[i].path;
      return false;
    }
  }
  return true;
}

TEST_F(DirectoryList, RowsAndPathsForEachKindOfCurrentDirectory) {
  const FolderKind open = FolderKind::kOpen, current = FolderKind::kCurrent,
                   closed = FolderKind::kClosed;
  const struct {
    const char* start;  // a Windows path, or "unc:" and a host path below the share
    std::vector<Row> rows;
    // The selected row is always the current folder's row. At the share root it is row 0, whose
    // kind there is open, not current.
    int selected;
  } cases[] = {
      {"C:\\",
       {{"C:\\", current, "C:\\"},
        {"A", closed, "C:\\A"},
        {"b", closed, "C:\\b"},
        {"Morvalla", closed, "C:\\Morvalla"},
        {"Netdir", closed, "C:\\Netdir"}},
       0},
      {"C:\\Morvalla\\Data",
       {{"C:\\", open, "C:\\"},
        {"Morvalla", open, "C:\\Morvalla"},
        {"Data", current, "C:\\Morvalla\\Data"},
        {"2024", closed, "C:\\Morvalla\\Data\\2024"},
        {"arkiv", closed, "C:\\Morvalla\\Data\\arkiv"}},
       2},
      {"C:\\Morvalla\\Data\\2024\\Jan",
       {{"C:\\", open, "C:\\"},
        {"Morvalla", open, "C:\\Morvalla"},
        {"Data", open, "C:\\Morvalla\\Data"},
        {"2024", open, "C:\\Morvalla\\Data\\2024"},
        {"Jan", current, "C:\\Morvalla\\Data\\2024\\Jan"}},
       4},
      {"unc:",
       {{"\\\\kassaserver\\data\\", open, "\\\\kassaserver\\data\\"},
        {"Arkiv", closed, "\\\\kassaserver\\data\\Arkiv"},
        {"Kassa", closed, "\\\\kassaserver\\data\\Kassa"}},
       0},
      {"unc:/Kassa",
       {{"\\\\kassaserver\\data\\", open, "\\\\kassaserver\\data\\"},
        {"Kassa", current, "\\\\kassaserver\\data\\Kassa"},
        {"Logg", closed, "\\\\kassaserver\\data\\Kassa\\Logg"}},
       1},
  };
  for (const auto& c : cases) {
    const std::string start = c.start;
    std::unique_ptr<platform::ScopedEnvironment> unc;
    if (start.starts_with("unc:")) {
      // The ScopedEnvironment lasts until the end of this iteration, when unc is destroyed.
      unc = std::make_unique<platform::ScopedEnvironment>(layout.Prefix(), share + start.substr(4));
    } else {
      layout.Restart(QString::fromStdString(start));
    }
    MakeControls();
    EXPECT_THAT(Rows(), SameRows(c.rows)) << c.start;
    EXPECT_EQ(dirs->SelectedRow(), c.selected) << c.start;
    // Destroying the window deletes the controls before the next case builds new ones.
    window.reset();
  }
}

TEST_F(DirectoryList, HiddenAndSystemFoldersAreLeftOut) {
  // Without the marks, SetUp removed both folders, so there would be nothing to leave out.
  if (!hiddenMarked) GTEST_SKIP() << "no user xattrs here";
  layout.Restart(QStringLiteral("C:\\Morvalla\\Data"));
  MakeControls();
  QStringList shown;
  for (int i = 0; i < dirs->RowCount(); ++i) shown.append(dirs->Row(i).text);
  // Dold, System and .cache are all missing, while their siblings show.
  EXPECT_EQ(shown, (QStringList{QStringLiteral("C:\\"), QStringLiteral("Morvalla"),
                                QStringLiteral("Data"), QStringLiteral("2024"),
                                QStringLiteral("arkiv")}));
}

TEST_F(DirectoryList, OpeningAFolderMovesListFileListAndCurrentDirectory) {
  layout.Restart(QStringLiteral("C:\\Morvalla"));
  MakeControls();
  // At C:\Morvalla the rows are C:\, Morvalla and Data.
  dirs->SelectRow(2);  // "Data"
  dirs->OpenSelected();
  EXPECT_EQ(dirs->Directory(), QStringLiteral("C:\\Morvalla\\Data"));
  EXPECT_EQ(files->Directory(), QStringLiteral("C:\\Morvalla\\Data"));
  EXPECT_EQ(files->Rows(), QStringList{QStringLiteral("file.ini")});
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("C:\\Morvalla\\Data"));
  // The current folder's row, or the same folder in other letters, opens
  // nothing.
  testsupport::SetCurrentDir(QStringLiteral("C:\\Netdir"));
  // Row 2 is now Data itself, the folder already shown.
  dirs->SelectRow(2);
  dirs->OpenSelected();
  // A different spelling of the shown folder also counts as the same folder.
  dirs->OpenFolder(QStringLiteral("c:\\MORVALLA\\data"));
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("C:\\Netdir"));
  // An ancestor row goes back up.
  dirs->SelectRow(0);
  dirs->OpenSelected();
  EXPECT_EQ(dirs->Directory(), QStringLiteral("C:\\"));
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("C:\\"));
}

TEST_F(DirectoryList, EnterOpensTheSelectedRowAndDoubleClickRunsTheHandlerFirst) {
  layout.Restart(QStringLiteral("C:\\Morvalla"));
  MakeControls();
  std::vector<QString> seen;
  dirs->OnDblClick = [&](QObject* sender) {
    EXPECT_EQ(sender, dirs);
    seen.push_back(dirs->Directory());
    return true;
  };
  // The list needs focus for keyClick to reach it.
  dirs->setFocus();
  dirs->SelectRow(2);
  QTest::keyClick(dirs, Qt::Key_Return);
  EXPECT_EQ(dirs->Directory(), QStringLiteral("C:\\Morvalla\\Data"));
  // Enter opens without calling OnDblClick.
  EXPECT_TRUE(seen.empty());

  // Double-click on "arkiv": the first click selects it.
  const QRect arkiv = dirs->visualRect(dirs->model()->index(4, 0));
  QTest::mouseDClick(dirs->viewport(), Qt::LeftButton, {}, arkiv.center());
  ASSERT_EQ(seen.size(), 1u);
  // The handler runs before the open, so it still sees the old directory.
  EXPECT_EQ(seen[0], QStringLiteral("C:\\Morvalla\\Data"));
  EXPECT_EQ(dirs->Directory(), QStringLiteral("C:\\Morvalla\\Data\\arkiv"));
}

TEST_F(DirectoryList, FailedOpenKeepsDirectoryRowsAndCurrentDirectory) {
  layout.Restart(QStringLiteral("C:\\Morvalla\\Data"));
  MakeControls();
  // Moving the current directory away lets the last check show that the failed open put it back.
  testsupport::SetCurrentDir(QStringLiteral("C:\\Netdir"));
  const std::vector<Row> before = Rows();
  std::vector<std::string> beforeTexts = texts;
  // The row for arkiv stays, but its folder is gone on disk.
  fs::remove_all(layout.Host("Morvalla/Data/arkiv"));
  dirs->SelectRow(4);
  try {
    dirs->OpenSelected();
    FAIL() << "opened a removed folder";
  } catch (const platform::EInOutError& failure) {
    // The error code is 2, and the message names the folder and appends the system text for file
    // not found.
    EXPECT_EQ(failure.ErrorCode(), 2);
    EXPECT_EQ(failure.Message(), QStringLiteral("File not found: \"C:\\Morvalla\\Data\\arkiv\". %1")
                                     .arg(platform::SysErrorMessage(platform::kErrorFileNotFound)));
  }
  EXPECT_EQ(dirs->Directory(), QStringLiteral("C:\\Morvalla\\Data"));
  EXPECT_EQ(dirs->RowCount(), static_cast<int>(before.size()));
  EXPECT_EQ(dirs->Row(4).text, QStringLiteral("arkiv"));
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("C:\\Netdir"));
}

// A folder that can be entered but not listed (listing denied), opened from
// a row or by a change of drive: the lists stay on the folder they showed,
// with its rows, and the current directory is put back.
TEST_F(DirectoryList, FolderThatCannotBeListedKeepsTheFolderShownAndItsRows) {
  // Drive D is added so that the drive-change move has somewhere to go.
  layout.AddDrive('d');
  layout.Restart(QStringLiteral("C:\\Morvalla\\Data"));
  MakeControls();
  testsupport::SetCurrentDir(QStringLiteral("C:\\Netdir"));
  QStringList rowsBefore;
  for (int i = 0; i < dirs->RowCount(); ++i) rowsBefore.append(dirs->Row(i).text);
  const QStringList filesBefore = files->Rows();
  const std::function<void()> moves[] = {
      [this] {
        dirs->SelectRow(4);  // "arkiv"
        dirs->OpenSelected();
      },
      [this] { model->ChooseDrive(u'd'); },
  };
  for (const auto& move : moves) {
    // Each move gets its own fault reset, so the injected failure does not carry over between
    // moves.
    platform::ScopedFaultReset reset;
    // The first read fails with access denied, which stands for a folder that can be entered but
    // not listed.
    platform::FaultInjector::FailNthOf(platform::FileOp::kRead, 1, platform::kErrorAccessDenied);
    try {
      move();
      ADD_FAILURE() << "a folder that cannot be listed was shown";
    } catch (const platform::EInOutError& failure) {
      // The injected access-denied code comes back as error code 5.
      EXPECT_EQ(failure.ErrorCode(), 5);
    }
    EXPECT_EQ(dirs->Directory(), QStringLiteral("C:\\Morvalla\\Data"));
    QStringList rowsAfter;
    for (int i = 0; i < dirs->RowCount(); ++i) rowsAfter.append(dirs->Row(i).text);
    EXPECT_EQ(rowsAfter, rowsBefore);
    EXPECT_EQ(files->Directory(), QStringLiteral("C:\\Morvalla\\Data"));
    EXPECT_EQ(files->Rows(), filesBefore);
    EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("C:\\Netdir"));
  }
}

TEST_F(DirectoryList, OpeningAPathOnAnotherDriveChangesTheDriveListFirst) {
  // AddDrive returns the new drive's host folder, where D:'s folders are made.
  const std::string d = layout.AddDrive('d');
  fs::create_directories(d + "/Kassa/Dag");
  layout.Restart(QStringLiteral("C:\\Morvalla"));
  MakeControls();
  dirs->OpenFolder(QStringLiteral("D:\\Kassa\\Dag"));
  EXPECT_EQ(drives->Drive(), QChar(u'd'));
  // The brackets are empty because the injected label source returns no label.
  EXPECT_EQ(drives->itemText(drives->currentIndex()), QStringLiteral("d: []"));
  EXPECT_EQ(dirs->Directory(), QStringLiteral("D:\\Kassa\\Dag"));
  EXPECT_EQ(files->Directory(), QStringLiteral("D:\\Kassa\\Dag"));
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("D:\\Kassa\\Dag"));
}

// A name that is not absolute is checked as if from the root of the drive it
// names (or of the current drive), its parent first, and then taken from the
// current directory; a change of drive first makes that drive's root the
// base. The shown folder has the system's spelling of what was entered.
TEST_F(DirectoryList, NamesOpenedAgainstTheCurrentDirectoryOrTheirDrivesRoot) {
  const std::string d = layout.AddDrive('d');
  fs::create_directories(d + "/Kassa");
  for (const char* dir : {"Sub", "Netdir/Sub", "Netdir/Only"}) layout.MakeDir(dir);
  layout.WriteFile("Morvalla/Dagrapport.ini", "x");
  const struct {
    const char* path;
    // Failing cases expect 2 when the last folder is missing, 3 when its parent or drive is
    // missing, and 267 when a part of the path is a file.
    const char* opened;  // empty when the open fails
    int error;
    char16_t drive;  // the drive list's drive afterwards
  } cases[] = {
      {"D:Kassa", "d:\\Kassa", 0, u'd'},
      {"D:", "d:\\", 0, u'd'},
      {"C:Sub", "C:\\Netdir\\Sub", 0, u'c'},
      {"Sub", "C:\\Netdir\\Sub", 0, u'c'},
      {"C:Only", "", 2, u'c'},  // C:\Only, which is checked, is missing
      {"Only", "", 2, u'c'},
      {"..", "C:\\", 0, u'c'},
      {"\\Morvalla\\Data", "C:\\Morvalla\\Data", 0, u'c'},
      {"E:Kassa", "", 3, u'c'},  // no drive E:
      {"C:\\Nothing\\Sub", "", 2, u'c'},
      {"C:\\Nothing\\More\\Sub", "", 3, u'c'},
      {"C:\\Morvalla\\Dagrapport.ini\\x", "", 267, u'c'},
  };
  for (const auto& c : cases) {
    const QString path = QString::fromLatin1(c.path);
    layout.Restart(QStringLiteral("C:\\Morvalla"));
    MakeControls();
    // Every case starts at C:\Morvalla with the current directory at C:\Netdir, so relative names
    // like "Sub" resolve to C:\Netdir\Sub.
    testsupport::SetCurrentDir(QStringLiteral("C:\\Netdir"));
    int error = 0;
    try {
      dirs->OpenFolder(path);
    } catch (const platform::EInOutError& failure) {
      error = failure.ErrorCode();
    }
    EXPECT_EQ(error, c.error) << c.path;
    // On failure the lists stay on C:\Morvalla and the current directory stays C:\Netdir.
    const QString shown = c.error == 0 ? QString::fromLatin1(c.opened) : QStringLiteral("C:\\Morvalla");
    EXPECT_EQ(dirs->Directory(), shown) << c.path;
    EXPECT_EQ(files->Directory(), shown) << c.path;
    EXPECT_EQ(testsupport::GetCurrentDir(), c.error == 0 ? shown : QStringLiteral("C:\\Netdir")) << c.path;
    EXPECT_EQ(drives->Drive(), QChar(c.drive)) << c.path;
    window.reset();
  }
}

// Scans a grabbed list for the left edge of each row's glyph: its black
// outline starts in the glyph's first column.
std::vector<int> GlyphLefts(TDirectoryListBox* list) {
  const QImage image = list->viewport()->grab().toImage();
  std::vector<int> lefts;
  for (int row = 0; row < list->RowCount(); ++row) {
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    int left = -1;
    // Only the first 40 columns are searched, and left stays -1 for a row with no black pixel
    // there.
    for (int x = 0; x < 40 && left < 0; ++x) {
      for (int y = rect.top(); y <= rect.bottom(); ++y) {
        if (image.pixelColor(x, y) == Qt::black) {
          left = x;
          break;
        }
      }
    }
    lefts.push_back(left);
    // The transparent colour never shows.
    for (int x = 0; x < image.width(); ++x) {
      for (int y = rect.top(); y <= rect.bottom(); ++y) {
        EXPECT_NE(image.pixelColor(x, y), QColor(0x80, 0x80, 0x00)) << "row " << row;
      }
    }
  }
  return lefts;
}

TEST_F(DirectoryList, GlyphsIndentOneStepPerLevelAndSubfoldersOneFurther) {
  layout.Restart(QStringLiteral("C:\\Morvalla\\Data"));
  MakeControls();
  dirs->resize(300, 200);
  // Clearing the selection and current index leaves no highlight drawn over the rows being
  // scanned.
  dirs->clearSelection();
  dirs->setCurrentIndex(QModelIndex());
  // The rows are C:\, Morvalla, Data, 2024 and arkiv. The levels step by 4 pixels from 2, and both
  // subfolders of Data sit one step further, at 14.
  EXPECT_EQ(GlyphLefts(dirs), (std::vector<int>{2, 6, 10, 14, 14}));
  EXPECT_EQ(dirs->visualRect(dirs->model()->index(1, 0)).height(), dirs->ItemHeight());
}

TEST_F(DirectoryList, NamesAreShownInLowerCaseOnVolumesThatFoldCase) {
  layout.Restart(QStringLiteral("C:\\Morvalla"));
  MakeControls();
  EXPECT_TRUE(dirs->PreservesCase());
  // mounts is changed after MakeControls. The next open reads it and finds C:'s host folder on an
  // msdos mount.
  mounts = MountLine("8:1", "/", "ext4", "/dev/sda1") +
           MountLine("8:2", fs::canonical(layout.DriveC()).string(), "msdos", "/dev/sda2");
  // At C:\Morvalla, row 2 is Data.
  dirs->SelectRow(2);
  dirs->OpenSelected();
  EXPECT_FALSE(dirs->PreservesCase());
  EXPECT_FALSE(dirs->CaseSensitive());
  // The rows keep the names; only their drawing folds the case.
  EXPECT_EQ(dirs->Row(1).text, QStringLiteral("Morvalla"));
  dirs->resize(300, 200);
  const QImage folded = dirs->viewport()->grab().toImage();
  // With the msdos line gone, opening Morvalla and then Data again makes the list read the
  // volume's case flags anew.
  mounts = MountLine("8:1", "/", "ext4", "/dev/sda1");
  dirs->SelectRow(1);
  dirs->OpenSelected();
  dirs->SelectRow(2);
  dirs->OpenSelected();
  EXPECT_TRUE(dirs->PreservesCase());
  // The drawing differs once names are no longer folded, though the row texts never changed.
  EXPECT_NE(dirs->viewport()->grab().toImage(), folded);
}

}  // namespace
}  // namespace browsertest
