// The activation routine through the window, on a temporary drive layout,
// with every box answered and recorded by a stand-in operator.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/InstallU.h"
#include "app/image_view.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "tests/app/box_capture.h"
#include "tests/app/quiet_activation.h"
#include "tests/app/window/fixtures.h"
#include "tests/support/odd_files.h"
#include "tests/support/temp_layout.h"
#include "tests/support/win_names.h"

namespace {

// The text Label7 gets after a successful activation: three lines joined by CRLF.
const QString kInfoText = QStringLiteral(
    "Om man använder SD-kort i kassorna, måste databasen Kassanamn.DB\r\n"
    "laddas med de namn som är förprogrammerade i kassorna.\r\n"
    "Detta gör man i huvudprogrammet under Datavård");

// The tests read messages_ as the texts of the boxes shown to the operator, and failures_ as the
// texts of the failure display. Each test gets a fresh layout.
class ActivationTest : public ::testing::Test, protected apptest::BoxCapture {
 protected:
  // Runs the routine the way a handler runs: from the event loop, so that a
  // failure reaches the failure display.
  void ActivateFromLoop(app::TForm2& form) {
    // A queued invocation is a posted event. When processEvents returns, the routine has finished,
    // whether it succeeded or failed.
    QMetaObject::invokeMethod(&form, &app::TForm2::FormActivate, Qt::QueuedConnection);
    QApplication::processEvents();
  }

  // Paths given to the layout are relative to drive C:. For example, "Morvalla/Logo.jpg" is
  // C:\Morvalla\Logo.jpg.
  testsupport::TempLayout layout_;
};

// With only the logo present, the data directory defaults to C:\Morvalla. It is written to Edit1,
// DBDir, the current directory and Query1. Both suite folders are created and each is announced,
// and the combo box is filled and shown.
TEST_F(ActivationTest, FirstRunPreparesEverything) {
  layout_.WriteFile("Morvalla/Logo.jpg", fixtures::LogoJpeg());
  app::TForm2 form;
  ActivateFromLoop(form);

  EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  EXPECT_EQ(form.Edit1->text(), QStringLiteral("C:\\Morvalla"));
  EXPECT_EQ(form.DBDir, QStringLiteral("C:\\Morvalla"));
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("C:\\Morvalla"));
  EXPECT_EQ(form.Query1.DatabaseName(), QStringLiteral("C:\\Morvalla"));
  EXPECT_EQ(form.Table1.DatabaseName(), QString()) << "the table is not touched";
  EXPECT_EQ(form.Image1->Picture().Width(), 497);
  EXPECT_EQ(messages_, (QStringList{QStringLiteral("Mapp skapad: C:\\Netdir"),
                                    QStringLiteral("Mapp skapad: C:\\Ve280\\Repback")}));
  EXPECT_TRUE(layout_.Exists("Netdir") && layout_.Exists("Ve280/Repback"));
  EXPECT_FALSE(form.ComboBox1->isHidden());
  ASSERT_EQ(form.ComboBox1->count(), 3);
  EXPECT_EQ(form.ComboBox1->itemText(2), QStringLiteral("Tangenter280.txt"));
  EXPECT_EQ(form.ComboBox1->currentText(), QStringLiteral("Tangenter.txt"));
  EXPECT_EQ(form.Label7->text(), kInfoText);
  EXPECT_GT(form.Label7->height(), 13) << "Label7 grows with its three lines";

  // Again: the operator's text in Edit1 is taken, folders exist, no message.
  messages_.clear();
  // The second run takes Edit1's text. C:\Other has only Logo0.jpg, so the fallback name is used.
  layout_.MakeDir("Other");
  layout_.WriteFile("Other/Logo0.jpg", fixtures::LogoJpeg());
  form.Edit1->setText(QStringLiteral("C:\\Other"));
  ActivateFromLoop(form);
  EXPECT_TRUE(messages_.isEmpty());
  EXPECT_EQ(form.DBDir, QStringLiteral("C:\\Other"));
  // Still three items: a second run does not append the list again.
  EXPECT_EQ(form.ComboBox1->count(), 3);
}

// A capitalised LOGO0.JPG is still found as the fallback. Its height is the demo logo's 89.
TEST_F(ActivationTest, FallbackLogoAndCapitalisedNames) {
  layout_.WriteFile("Morvalla/LOGO0.JPG", fixtures::LogoJpeg());
  apptest::MakeSuiteFolders(layout_);
  app::TForm2 form;
  ActivateFromLoop(form);
  EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  EXPECT_TRUE(messages_.isEmpty()) << "existing folders give no message";
  EXPECT_EQ(form.Image1->Picture().Height(), 89);
}

// Edit1, DBDir and Query1 are already set when the logo load fails, so those steps come first.
// After the failure, nothing further runs: the combo box stays hidden and empty, Label7 keeps its
// design text and no folder is made.
TEST_F(ActivationTest, MissingDataDirectoryWithoutLogo) {
  app::TForm2 form;
  ActivateFromLoop(form);
  ASSERT_EQ(failures_.size(), 1);
  // The current directory stayed at the start directory, C:\.
  EXPECT_EQ(failures_[0],
            QStringLiteral("Cannot open file \"C:\\Logo0.jpg\". The file cannot be found."));
  EXPECT_EQ(form.Edit1->text(), QStringLiteral("C:\\Morvalla"));
  EXPECT_EQ(form.DBDir, QStringLiteral("C:\\Morvalla"));
  EXPECT_EQ(form.Query1.DatabaseName(), QStringLiteral("C:\\Morvalla"));
  EXPECT_TRUE(form.ComboBox1->isHidden());
  EXPECT_EQ(form.ComboBox1->count(), 0);
  EXPECT_EQ(form.Label7->text(), QStringLiteral("Label7"));
  EXPECT_FALSE(layout_.Exists("Netdir")) << "folders are not examined after the failure";
  EXPECT_TRUE(messages_.isEmpty());
}

// Logo.jpg exists but cannot be decoded. Its JPEG error is the failure, and the valid Logo0.jpg is
// not tried.
TEST_F(ActivationTest, DamagedLogoDoesNotFallBack) {
  layout_.WriteFile("Morvalla/Logo.jpg", fixtures::DamagedJpeg());
  layout_.WriteFile("Morvalla/Logo0.jpg", fixtures::LogoJpeg());
  app::TForm2 form;
  ActivateFromLoop(form);
  ASSERT_EQ(failures_.size(), 1);
  EXPECT_TRUE(failures_[0].startsWith(QStringLiteral("JPEG error #"))) << failures_[0].toStdString();
  EXPECT_TRUE(failures_[0].endsWith(u'.'));
  EXPECT_TRUE(form.Image1->Picture().IsEmpty());
  EXPECT_TRUE(form.ComboBox1->isHidden());
}

// A logo name that is no regular file fails at once, naming the file; the
// routine ends there, without falling back to "Logo0.jpg".
TEST_F(ActivationTest, LogoThatIsNoRegularFile) {
  using testsupport::OddKind;
  layout_.WriteFile("Morvalla/Logo0.jpg", fixtures::LogoJpeg());
  for (OddKind kind : {OddKind::kPipe, OddKind::kDeviceLink, OddKind::kFolder}) {
    SCOPED_TRACE(testsupport::OddKindName(kind));
    failures_.clear();
    const std::string host = layout_.Host("Morvalla/Logo.jpg");
    testsupport::MakeOddFile(kind, host);
    // The writer records whether the path was opened. Its check below requires that the routine
    // rejected the name without opening it.
    testsupport::PipeWriter writer(host);
    app::TForm2 form;
    ActivateFromLoop(form);
    EXPECT_EQ(failures_, QStringList{QStringLiteral("Cannot open file \"C:\\Morvalla\\Logo.jpg\". ") +
                                     platform::SysErrorMessage(platform::kErrorNotRegularFile) +
                                     u'.'});
    EXPECT_TRUE(form.Image1->Picture().IsEmpty());
    EXPECT_TRUE(form.ComboBox1->isHidden());
    EXPECT_FALSE(writer.WasOpened());
  }
}

// The header reads, so activation raises nothing. The failure comes from decoding during the
// grab's paint, is shown only once events are processed, and a later paint does not show it again.
TEST_F(ActivationTest, LogoDataFailingAtTheFirstDrawingIsShownOnceAfterThePaint) {
  layout_.WriteFile("Morvalla/Logo.jpg", fixtures::DataDamagedJpeg());
  app::TForm2 form;
  ActivateFromLoop(form);
  ASSERT_TRUE(failures_.isEmpty()) << "the header reads: " << failures_.join(u'|').toStdString();
  form.show();
  const QImage first = form.Image1->grab().toImage();  // paints, decoding now
  EXPECT_TRUE(failures_.isEmpty()) << "no box from inside the paint";
  QApplication::processEvents();
  ASSERT_EQ(failures_.size(), 1);
  EXPECT_TRUE(failures_[0].startsWith(QStringLiteral("JPEG error #"))) << failures_[0].toStdString();
  // Nothing is drawn in the picture's place, then or at later paints.
  for (const QImage& shot : {first, form.Image1->grab().toImage()}) {
    bool plain = true;
    // Both loops stop at the first pixel that differs from the top-left one.
    for (int y = 0; y < shot.height() && plain; ++y) {
      for (int x = 0; x < shot.width() && plain; ++x) plain = shot.pixel(x, y) == shot.pixel(0, 0);
    }
    EXPECT_TRUE(plain);
  }
  QApplication::processEvents();
  EXPECT_EQ(failures_.size(), 1);
}

// A file named Ve280 blocks creating Ve280\Repback, and the failure is announced as a message.
// C:\Netdir is still created, and the combo box still appears afterwards.
TEST_F(ActivationTest, FolderThatCannotBeCreated) {
  layout_.WriteFile("Morvalla/Logo.jpg", fixtures::LogoJpeg());
  layout_.WriteFile("Ve280", "a file where the folder should be");
  app::TForm2 form;
  ActivateFromLoop(form);
  EXPECT_EQ(messages_, (QStringList{QStringLiteral("Mapp skapad: C:\\Netdir"),
                                    QStringLiteral("Misslyckad skapande av  C:\\Ve280\\Repback")}));
  EXPECT_FALSE(form.ComboBox1->isHidden()) << "the routine goes on";
}

// Showing the window alone does not run the routine; activation and focus followed by event
// processing do. The two messages are the two folder announcements.
TEST_F(ActivationTest, RunsOnceAtTheFirstFocusOnly) {
  layout_.WriteFile("Morvalla/Logo.jpg", fixtures::LogoJpeg());
  app::TForm2 form;
  form.show();
  EXPECT_FALSE(form.DirInitialized);
  form.activateWindow();
  form.Edit1->setFocus();
  QApplication::processEvents();
  QApplication::processEvents();
  ASSERT_TRUE(form.DirInitialized);
  EXPECT_EQ(messages_.size(), 2);

  // Focus moving around, the window deactivated and activated again, a box
  // closing: none of it runs the routine again.
  form.Edit1->setText(QStringLiteral("C:\\Elsewhere"));
  form.Button1->setFocus();
  form.Edit1->setFocus();
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(&form, &deactivate);
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&form, &activate);
  form.activateWindow();
  QApplication::processEvents();
  // DBDir keeps C:\Morvalla although Edit1 now says C:\Elsewhere, which proves no second run
  // happened.
  EXPECT_EQ(form.DBDir, QStringLiteral("C:\\Morvalla"));
  EXPECT_EQ(messages_.size(), 2);
}

// Drive C:'s link leads to a file, and the program starts on C:\ (where it
// was started lies on no drive). Neither the folder list nor the file list
// can read C:\; each failure names it.
TEST_F(ActivationTest, FailuresOfADriveThatIsAFileNameIt) {
  std::filesystem::remove(layout_.Prefix() + "/dosdevices/c:");
  layout_.WriteFile("../no-folder", "x");
  std::filesystem::create_symlink(layout_.DriveC() + "/../no-folder", layout_.Prefix() + "/dosdevices/c:");
  const platform::ScopedEnvironment startedElsewhere(layout_.Prefix(), "/");
  app::TForm2 form;
  form.show();
  QApplication::processEvents();
  ASSERT_GE(failures_.size(), 2);
  // The order is fixed: error 3 comes first, then error 267, and both name C:\.
  EXPECT_EQ(failures_.mid(0, 2),
            (QStringList{u"I/O error 3: \"C:\\\". %1."_qs.arg(platform::SysErrorMessage(platform::kErrorPathNotFound)),
                         u"I/O error 267: \"C:\\\". %1."_qs.arg(platform::SysErrorMessage(platform::kErrorDirectory))}));
}

// Clicking Button4 hides the form.
TEST_F(ActivationTest, AvslutaClosesTheWindow) {
  app::TForm2 form;
  form.show();
  ASSERT_TRUE(form.isVisible());
  form.Button4->click();
  EXPECT_FALSE(form.isVisible());
}

}  // namespace

