// The data directory as a bare drive ("C:", typed into Edit1) or a drive
// root ("C:\", chosen in the browser): "Skapa Tangenter" and "Restruct Kassa"
// name every file of the data directory by one rule, so the key text file,
// the key table and Kassa's files all lie in the drive's root, whatever
// drive C:'s current directory is.
#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

#include "app/InstallU.h"
#include "tables/engine/table.h"
#include "tables/kassa/old_layout.h"
#include "tests/app/window/fixtures.h"
#include "tests/app/window_fixture.h"
#include "tests/support/win_names.h"

namespace {

namespace te = tables::engine;

class BareDrive : public apptest::WindowOnLayout, public ::testing::WithParamInterface<const char*> {
 protected:
  BareDrive() {
    layout_.WriteFile("Logo.jpg", fixtures::LogoJpeg());
    // The first activation makes C:\Morvalla drive C:'s current directory;
    // then the operator's data directory is taken as a file double-click
    // would take it.
    Run(&app::TForm2::FormActivate);
    form_->Edit1->setText(QString::fromLatin1(GetParam()));
    Run(&app::TForm2::FormActivate);
    EXPECT_EQ(form_->DBDir, QString::fromLatin1(GetParam()));
    messages_.clear();
  }

  static std::int64_t Records(const QString& path) {
    return te::Table::Open(testsupport::WinFile(path), te::OpenOptions())->RecordCount();
  }
};

TEST_P(BareDrive, SkapaTangenterBuildsInTheRootFromTheRootsKeyTexts) {
  layout_.WriteFile("Tangenter.txt", "1,12,Kaffe\r\n2,13,Te\r\n");
  layout_.WriteFile("Tangenter.DB", "an old table, deleted first");
  Run(&app::TForm2::Button6Click);
  EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  EXPECT_EQ(messages_, QStringList{QStringLiteral("Tangent.DB skapad")});
  EXPECT_EQ(Records(QStringLiteral("C:\\Tangenter.DB")), 2);
  EXPECT_FALSE(layout_.Exists("Morvalla/Tangenter.DB"));
}

TEST_P(BareDrive, RestructKassaReplacesTheRootsKassa) {
  tables::kassa::WriteOldKassa(testsupport::WinFile(QStringLiteral("C:\\Kassa.DB")),
                               {{1, QDate(2024, 3, 1), QStringLiteral("Kaffe"), 2, 50}});
  Run(&app::TForm2::Button8Click);
  EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  ASSERT_TRUE(form_->Query1.Active());
  EXPECT_EQ(form_->Query1.FieldCount(), 5);
  EXPECT_EQ(form_->Query1.Fields(2).DisplayWidth(), 20);
  EXPECT_FALSE(layout_.Exists("Kassa0.DB"));
  EXPECT_FALSE(layout_.Exists("Morvalla/Kassa0.DB"));
  EXPECT_FALSE(layout_.Exists("Morvalla/Kassa.DB"));
}

INSTANTIATE_TEST_SUITE_P(DataDirectory, BareDrive, ::testing::Values("C:", "C:\\"));

}  // namespace
