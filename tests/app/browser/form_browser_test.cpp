// The browser inside the main window: the two double-click handlers and
// Enter, with DBDir, Edit1, the data sets' database names, the current
// directory and the lists after each.
#include <QComboBox>
#include <QLineEdit>
#include <QtTest/QTest>

#include <filesystem>

#include "app/InstallU.h"
#include "app/image_view.h"
#include "app/messages/box_hook.h"
#include "platform/current_dir.h"
#include "platform/exceptions.h"
#include "tests/app/browser/browser_fixture.h"
#include "tests/app/quiet_activation.h"
#include "tests/support/win_names.h"

namespace browsertest {
namespace {

// Opens a data set as a shown grid result or a built key table leaves it.
struct OpenDataSet : tables::TDataSet {
  static void Open(tables::TDataSet& dataSet) { (dataSet.*&OpenDataSet::SetActive)(true); }
  static void Close(tables::TDataSet& dataSet) { (dataSet.*&OpenDataSet::SetActive)(false); }
};

class FormBrowser : public Browser {
 protected:
  void SetUp() override {
    layout.MakeDir("Morvalla/Data");
    apptest::MakeSuiteFolders(layout);
    fs::copy_file(INSTALL_DEMO_LOGO, layout.Host("Morvalla/Logo.jpg"));
    fs::copy_file(INSTALL_DEMO_LOGO, layout.Host("Morvalla/Data/Logo.jpg"));
    layout.WriteFile("Morvalla/Data/Dagrapport.ini", "[x]\r\n");
    // Started at the drive root; the first showing builds the browser there,
    // then the first activation makes C:\Morvalla current.
    layout.Restart(QStringLiteral("C:\\"));
    form = std::make_unique<app::TForm2>();
    form->DriveComboBox1->CreateHandle();
    form->DirectoryListBox1->CreateHandle();
    form->FileListBox1->CreateHandle();
    form->FormActivate();
  }

  void ExpectDataDirectory(const char* dir) {
    EXPECT_EQ(form->DBDir, QString::fromLatin1(dir));
    EXPECT_EQ(form->Edit1->text(), QString::fromLatin1(dir));
  }

  std::unique_ptr<app::TForm2> form;
};

TEST_F(FormBrowser, FirstShowingKeepsTheStartDirectoryWhileActivationMovesOn) {
  EXPECT_EQ(form->DriveComboBox1->currentText(), QStringLiteral("c: []"));
  EXPECT_EQ(form->DirectoryListBox1->Directory(), QStringLiteral("C:\\"));
  EXPECT_EQ(form->FileListBox1->Mask(), QStringLiteral("*.ini"));
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("C:\\Morvalla"));
  ExpectDataDirectory("C:\\Morvalla");
}

TEST_F(FormBrowser, DoubleClicksTakeTheFolderShownBeforeThenTheCurrentRow) {
  TDirectoryListBox* dirs = form->DirectoryListBox1;
  // A subfolder: the root shown so far becomes the data directory, with its
  // separator, and the list moves into the subfolder.
  dirs->SelectRow(1);  // "Morvalla"
  dirs->DblClick();
  ExpectDataDirectory("C:\\");
  EXPECT_EQ(form->Query1.DatabaseName(), QStringLiteral("C:\\"));
  EXPECT_EQ(form->Table1.DatabaseName(), QStringLiteral("C:\\"));
  EXPECT_EQ(dirs->Directory(), QStringLiteral("C:\\Morvalla"));
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("C:\\Morvalla"));

  // The current folder's row: it becomes the data directory; nothing moves.
  testsupport::SetCurrentDir(QStringLiteral("C:\\Netdir"));
  EXPECT_EQ(dirs->Row(dirs->SelectedRow()).text, QStringLiteral("Morvalla"));
  dirs->DblClick();
  ExpectDataDirectory("C:\\Morvalla");
  EXPECT_EQ(form->Table1.DatabaseName(), QStringLiteral("C:\\Morvalla"));
  EXPECT_EQ(dirs->Directory(), QStringLiteral("C:\\Morvalla"));
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("C:\\Netdir"));
}

TEST_F(FormBrowser, EnterOpensWithoutTouchingTheDataDirectory) {
  TDirectoryListBox* dirs = form->DirectoryListBox1;
  dirs->SelectRow(1);
  QTest::keyClick(dirs, Qt::Key_Enter);
  dirs->SelectRow(2);  // "Data"
  QTest::keyClick(dirs, Qt::Key_Return);
  EXPECT_EQ(dirs->Directory(), QStringLiteral("C:\\Morvalla\\Data"));
  EXPECT_EQ(form->FileListBox1->Rows(), QStringList{QStringLiteral("Dagrapport.ini")});
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("C:\\Morvalla\\Data"));
  ExpectDataDirectory("C:\\Morvalla");
}

TEST_F(FormBrowser, FileDoubleClickRunsTheActivationOnTheListsFolder) {
  TDirectoryListBox* dirs = form->DirectoryListBox1;
  dirs->OpenFolder(QStringLiteral("C:\\Morvalla\\Data"));
  form->ComboBox1->setCurrentIndex(2);
  form->Edit1->setText(QStringLiteral("typed by hand"));
  testsupport::SetCurrentDir(QStringLiteral("C:\\Netdir"));
  fs::remove(layout.Host("Morvalla/Logo.jpg"));  // only Data's logo is there
  form->Image1->Picture() = app::TPicture();
  form->FileListBox1->DblClick();
  ExpectDataDirectory("C:\\Morvalla\\Data");
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("C:\\Morvalla\\Data"));
  EXPECT_EQ(form->Query1.DatabaseName(), QStringLiteral("C:\\Morvalla\\Data"));
  EXPECT_EQ(form->Table1.DatabaseName(), QString());  // not set on this path
  EXPECT_EQ(form->ComboBox1->currentIndex(), 0);
  EXPECT_FALSE(form->Image1->Picture().IsEmpty());
  EXPECT_EQ(dirs->Directory(), QStringLiteral("C:\\Morvalla\\Data"));
}

TEST_F(FormBrowser, OpenDataSetsRefuseTheNewDirectoryAndTheRowStaysUnopened) {
  QStringList failures;
  messages::ScopedMessageBoxHook hook([&](const messages::BoxRequest& request) {
    if (request.failure_box) failures.append(request.text);
    return 1;
  });
  TDirectoryListBox* dirs = form->DirectoryListBox1;
  OpenDataSet::Open(form->Query1);  // the grid has shown a result
  dirs->SelectRow(1);
  dirs->DblClick();
  EXPECT_EQ(failures,
            QStringList{QStringLiteral("Query1: Cannot perform this operation on an open dataset.")});
  ExpectDataDirectory("C:\\");
  EXPECT_EQ(form->Query1.DatabaseName(), QStringLiteral("C:\\Morvalla"));
  EXPECT_EQ(dirs->Directory(), QStringLiteral("C:\\"));
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("C:\\Morvalla"));

  failures.clear();
  OpenDataSet::Close(form->Query1);
  OpenDataSet::Open(form->Table1);  // a key table was built
  dirs->DblClick();
  EXPECT_EQ(failures,
            QStringList{QStringLiteral("Table1: Cannot perform this operation on an open dataset.")});
  EXPECT_EQ(form->Query1.DatabaseName(), QStringLiteral("C:\\"));
  EXPECT_EQ(dirs->Directory(), QStringLiteral("C:\\"));

  // The file list's path meets the refusal in the activation routine.
  failures.clear();
  OpenDataSet::Close(form->Table1);
  OpenDataSet::Open(form->Query1);
  dirs->OpenFolder(QStringLiteral("C:\\Morvalla\\Data"));
  form->FileListBox1->DblClick();
  EXPECT_EQ(failures,
            QStringList{QStringLiteral("Query1: Cannot perform this operation on an open dataset.")});
  ExpectDataDirectory("C:\\Morvalla\\Data");
}

}  // namespace
}  // namespace browsertest
