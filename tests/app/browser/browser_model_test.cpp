// Lists that draw one browser model: a list given the model late shows what
// the model holds, and every list follows a move made through any of them.
#include "tests/app/browser/browser_fixture.h"

namespace browsertest {
namespace {

class BrowserModelViews : public Browser {
 protected:
  void SetUp() override {
    layout.MakeDir("Morvalla/Data");
    layout.WriteFile("Morvalla/Dagrapport.ini", "x");
    layout.WriteFile("Morvalla/Data/Kassa.ini", "x");
    layout.Restart(QStringLiteral("C:\\Morvalla"));
  }
};

TEST_F(BrowserModelViews, ListsGivenTheModelLateShowItAndAllFollowOneMove) {
  MakeControls();
  auto* lateDirs = new TDirectoryListBox(window.get());
  auto* lateFiles = new TFileListBox(window.get());
  lateDirs->SetBrowser(model);
  lateFiles->SetBrowser(model);
  ASSERT_EQ(lateDirs->RowCount(), 3);
  EXPECT_EQ(lateDirs->model()->rowCount(), 3);
  EXPECT_EQ(lateDirs->SelectedRow(), 1);
  EXPECT_EQ(lateFiles->Rows(), QStringList{QStringLiteral("Dagrapport.ini")});

  lateDirs->SelectRow(2);  // "Data"
  lateDirs->OpenSelected();
  for (TDirectoryListBox* list : {dirs, lateDirs}) {
    EXPECT_EQ(list->Directory(), QStringLiteral("C:\\Morvalla\\Data"));
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->SelectedRow(), 2);
  }
  for (TFileListBox* list : {files, lateFiles}) {
    EXPECT_EQ(list->Rows(), QStringList{QStringLiteral("Kassa.ini")});
  }

  // A list moved to another model no longer follows this one.
  auto* other = new browser::BrowserModel(window.get());
  lateFiles->SetBrowser(other);
  dirs->SelectRow(1);  // "Morvalla"
  dirs->OpenSelected();
  EXPECT_EQ(files->Rows(), QStringList{QStringLiteral("Dagrapport.ini")});
  EXPECT_EQ(lateFiles->Directory(), other->FileFolder());
  EXPECT_TRUE(lateFiles->Rows().isEmpty());
}

}  // namespace
}  // namespace browsertest
