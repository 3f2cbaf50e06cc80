// Handlers as Qt starts them: from a control's signal or event, not through
// the application's event guard. A failure is shown once by the failure
// display and never leaves the handler's entry into Qt's frames; the first
// activation runs before any handler that finds it pending.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/InstallU.h"
#include "platform/environment.h"
#include "tests/app/window_fixture.h"
#include "tests/support/win_names.h"

namespace {

class HandlerEntry : public apptest::WindowOnLayout {
 protected:
  void Activate() {
    Run(&app::TForm2::FormActivate);
    ASSERT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  }
};

// Each control's own way in, failing: the failure is shown once and the
// control's call returns normally.
TEST_F(HandlerEntry, FailuresAreShownOnceAndStayOutOfQt) {
  Activate();
  app::TForm2& f = *form_;
  const struct {
    const char* what;
    std::function<void()> start;
  } cases[] = {
      {"Button1 without Dagrapport.ini", [&] { f.Button1->click(); }},
      {"Button2 without Tangenter.txt", [&] { f.Button2->click(); }},
      {"Button6 with a bad key line",
       [&] {
         layout_.WriteFile("Morvalla/Tangenter.txt", "x,1,A\r\n");
         f.Button6->click();
       }},
      {"Button7 without Tangenter.DB",
       [&] {
         layout_.WriteFile("Morvalla/Tangenter.DB", "no table");
         f.Button7->setText(QStringLiteral("Visa Tangenter.DB"));
         f.Button7->click();
       }},
      {"Button8 without Kassa", [&] { f.Button8->click(); }},
      {"file double-click into a folder without a logo",
       [&] {
         f.DirectoryListBox1->OpenFolder(QStringLiteral("C:\\Netdir"));
         f.FileListBox1->DblClick();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    failures_.clear();
    EXPECT_NO_THROW(c.start());
    EXPECT_EQ(failures_.size(), 1) << failures_.join(u'|').toStdString();
  }
}

TEST_F(HandlerEntry, FailedDirectoryDoubleClickDoesNotOpenTheRow) {
  Activate();
  app::TForm2& f = *form_;
  f.DirectoryListBox1->OpenFolder(QStringLiteral("C:\\"));
  f.Query1.SetSQL({QStringLiteral("CREATE TABLE Tangenter ( Kassanr Integer, Vara Char(20))")});
  f.Query1.ExecSQL();
  f.Query1.SetSQL({QStringLiteral("select * from Tangenter")});
  f.Query1.Open();  // as the grid leaves it, under the data directory
  f.DirectoryListBox1->SelectRow(2);  // a subfolder of the root
  EXPECT_NO_THROW(f.DirectoryListBox1->DblClick());
  EXPECT_EQ(failures_,
            QStringList{QStringLiteral("Query1: Cannot perform this operation on an open dataset.")});
  EXPECT_EQ(f.DirectoryListBox1->Directory(), QStringLiteral("C:\\"));
}

// Folders whose Linux names Windows cannot spell (a backslash in the name, a
// blank at its end) are listed but cannot be entered: double-clicked, the
// failure names the folder, as Windows spells it.
TEST_F(HandlerEntry, AFolderThatCannotBeEnteredIsNamedInTheFailure) {
  Activate();
  app::TForm2& f = *form_;
  f.show();
  TDirectoryListBox* dirs = f.DirectoryListBox1;
  const struct {
    const char* name;
    const char* named;
  } cases[] = {{"a\\b", "C:\\Morvalla\\a\\b"}, {"slut ", "C:\\Morvalla\\slut"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    layout_.MakeDir(std::string("Morvalla/") + c.name);
    dirs->OpenFolder(QStringLiteral("C:\\Netdir"));
    dirs->OpenFolder(QStringLiteral("C:\\Morvalla"));
    int row = -1;
    for (int i = 0; i < dirs->RowCount(); ++i) {
      if (dirs->Row(i).text == QString::fromLatin1(c.name)) row = i;
    }
    ASSERT_GE(row, 0);
    failures_.clear();
    const QRect rect = dirs->visualRect(dirs->model()->index(row, 0));
    QTest::mouseDClick(dirs->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(failures_, QStringList{QStringLiteral("File not found: \"%1\". %2.")
                                         .arg(QString::fromLatin1(c.named),
                                              platform::SysErrorMessage(platform::kErrorFileNotFound))});
    EXPECT_EQ(dirs->Directory(), QStringLiteral("C:\\Morvalla"));
    std::filesystem::remove(layout_.Host(std::string("Morvalla/") + c.name));
  }
}

TEST_F(HandlerEntry, TypedKeyFileThatIsMissingIsShownOnceAndTheTextStays) {
  Activate();
  app::TForm2& f = *form_;
  layout_.WriteFile("Morvalla/Tangenter.txt", "1,1,Kaffe\r\n");
  f.ComboBox1->lineEdit()->clear();
  f.show();
  f.activateWindow();
  f.ComboBox1->setFocus();
  // "Tangenter2" selects "Tangenter260.txt", which is missing. The keys go
  // straight to the edit field, past the application's event guard.
  QObject* field = f.ComboBox1->lineEdit();
  for (const QChar c : QStringLiteral("Tangenter2")) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    EXPECT_NO_THROW(field->event(&press));
    EXPECT_NO_THROW(field->event(&release));
  }
  QApplication::processEvents();
  EXPECT_EQ(failures_.size(), 1) << failures_.join(u'|').toStdString();
  EXPECT_TRUE(f.ComboBox1->currentText().startsWith(QStringLiteral("Tangenter2")))
      << f.ComboBox1->currentText().toStdString();
  EXPECT_EQ(f.ComboBox1->currentIndex(), 1);
  EXPECT_EQ(f.Memo1->toPlainText(), QString()) << "the pane's text is not touched";
}

// Shown without the focus and clicked at once: the click's handler finds
// the first activation pending and runs it first, so it works in
// C:\Morvalla, not in the start directory.
TEST_F(HandlerEntry, FirstActivationRunsBeforeTheFirstClick) {
  layout_.WriteFile("Morvalla/Dagrapport.ini", "[Rapport]\r\n");
  form_->show();
  ASSERT_FALSE(form_->DirInitialized);
  form_->Button1->click();
  EXPECT_TRUE(form_->DirInitialized);
  EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("C:\\Morvalla"));
  EXPECT_EQ(form_->Memo1->toPlainText(), QStringLiteral("[Rapport]\n"));
  // The activation that the focus queued does not run a second time.
  const int boxes = static_cast<int>(messages_.size());
  form_->activateWindow();
  form_->Edit1->setFocus();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(messages_.size(), boxes);
}

}  // namespace
