// The activation routine gives Query1 the data directory as its database
// name; while Query1 holds an open result under another name, that step is
// refused and the routine stops there.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "app/InstallU.h"
#include "platform/environment.h"
#include "tables/engine/executor.h"
#include "tests/app/box_capture.h"
#include "tests/app/quiet_activation.h"
#include "tests/app/window/fixtures.h"
#include "tests/support/temp_layout.h"
#include "tests/support/win_names.h"

namespace {

class QueryNameTest : public ::testing::Test, protected apptest::BoxCapture {
 protected:
  QueryNameTest() {
    for (const char* dir : {"Morvalla", "Annan"}) {
      layout_.WriteFile(std::string(dir) + "/Logo.jpg", fixtures::LogoJpeg());
    }
    apptest::MakeSuiteFolders(layout_);
    tables::engine::Execute(testsupport::WinFolder(QStringLiteral("C:\\Morvalla")),
                            QStringLiteral("CREATE TABLE Tangenter ( Kassanr Integer,\r\n"
                                           "Tangent Integer, Vara Char(20)) \r\n"));
  }

  void ActivateFromLoop(app::TForm2& form) {
    QMetaObject::invokeMethod(&form, &app::TForm2::FormActivate, Qt::QueuedConnection);
    QApplication::processEvents();
  }

  testsupport::TempLayout layout_;
};

TEST_F(QueryNameTest, OpenQueryRefusesAnotherDirectoryAndTakesTheSame) {
  app::TForm2 form;
  ActivateFromLoop(form);
  ASSERT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  form.Query1.SetSQL({QStringLiteral("select * from Tangenter")});
  form.Query1.Open();
  ASSERT_TRUE(form.Query1.Active());

  // What the steps after the refused one would redo.
  form.ComboBox1->clear();
  form.Label7->setText(QStringLiteral("Label7"));
  form.Edit1->setText(QStringLiteral("C:\\Annan"));
  ActivateFromLoop(form);
  EXPECT_EQ(failures_,
            QStringList{QStringLiteral("Query1: Cannot perform this operation on an open dataset.")});
  EXPECT_EQ(form.DBDir, QStringLiteral("C:\\Annan"));
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("C:\\Annan")) << "steps before it stay done";
  EXPECT_EQ(form.Query1.DatabaseName(), QStringLiteral("C:\\Morvalla"));
  EXPECT_TRUE(form.Query1.Active());
  EXPECT_EQ(form.ComboBox1->count(), 0) << "steps after it are skipped";
  EXPECT_EQ(form.Label7->text(), QStringLiteral("Label7"));

  // The same name is accepted while open, and the routine runs to its end.
  failures_.clear();
  form.Edit1->setText(QStringLiteral("C:\\Morvalla"));
  ActivateFromLoop(form);
  EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  EXPECT_TRUE(form.Query1.Active());
  EXPECT_EQ(form.ComboBox1->count(), 3);
  EXPECT_NE(form.Label7->text(), QStringLiteral("Label7"));
}

}  // namespace
