// Password-protected tables through the data-access classes and the dialog
// "Enter password", which the application object installs as the engine's
// password prompt, answered by the test through the dialog's controls.
#include "app/password_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

#include "tables/dataset.h"
#include "tests/tables/tables_fixture.h"
#include "tests/support/win_names.h"

namespace {

using namespace tablestest;

// Copies the encrypted sample table into the data folder as Hemlig.DB. It then installs a dialog
// hook that counts each prompt, records its title and delegates to answer_, and puts the previous
// hook back in TearDown.
class PasswordTest : public TablesTest {
 protected:
  void SetUp() override {
    // The macro is a string literal, so the path is built by literal concatenation at compile
    // time.
    const std::filesystem::path sample = PARADOX_SAMPLES_DIR "/encrypt/encrypted.db";
    if (!std::filesystem::exists(sample)) {
      // When CI is set, a missing sample fails the test instead of skipping it. FAIL() returns
      // from SetUp before the copy is tried.
      if (std::getenv("CI") != nullptr) FAIL() << "sample missing: " << sample;
      GTEST_SKIP() << "sample missing: " << sample;
    }
    std::filesystem::copy_file(sample, layout_.Host("Morvalla/Hemlig.DB"));
    // The hook calls answer_, so each test must assign answer_ before anything opens Hemlig.
    // Calling an empty std::function throws bad_function_call.
    old_ = app::SetPasswordDialogHook([this](app::PasswordDialog& dialog) {
      ++asked_;
      titles_ << dialog.windowTitle();
      return answer_(dialog);
    });
    query_.SetDatabaseName(testsupport::WinFolder(kDir));
  }
  // Restoring the old hook keeps later tests from calling a lambda that captures this destroyed
  // fixture.
  void TearDown() override { app::SetPasswordDialogHook(old_); }

  // Types `text` and presses `button`.
  static int Press(app::PasswordDialog& dialog, const QString& text, QPushButton* button) {
    dialog.Edit()->setText(text);
    button->click();
    // QDialog's result code after the click is what the hook hands back to the engine as the
    // answer.
    return dialog.result();
  }

  void OpenHemlig() {
    // The query is closed first so its SQL can be replaced, and so each call opens the table anew.
    query_.Close();
    query_.SetSQL({QStringLiteral("select * from Hemlig")});
    query_.Open();
  }

  app::PasswordDialogHook old_;
  std::function<int(app::PasswordDialog&)> answer_;
  int asked_ = 0;
  QStringList titles_;
  tables::TQuery query_{QStringLiteral("Query1")};
};

TEST_F(PasswordTest, AnsweredThenRemembered) {
  answer_ = [](app::PasswordDialog& d) {
    EXPECT_EQ(d.Edit()->echoMode(), QLineEdit::Password);
    // Ok stays disabled while the edit is empty and no password has been added. Typing "1" must
    // enable it.
    EXPECT_FALSE(d.OkButton()->isEnabled()) << "nothing typed, nothing added";
    d.Edit()->setText(QStringLiteral("1"));
    EXPECT_TRUE(d.OkButton()->isEnabled());
    return Press(d, QStringLiteral("123"), d.OkButton());
  };
  OpenHemlig();
  EXPECT_TRUE(query_.Active());
  EXPECT_GT(query_.FieldCount(), 0);
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(titles_, QStringList{QStringLiteral("Enter password")});
  OpenHemlig();
  // The second open finds the password in the session, so the hook count stays at 1.
  EXPECT_EQ(asked_, 1) << "the password is kept for the run";
}

TEST_F(PasswordTest, WrongPasswordAsksAgainAndAddEnablesOk) {
  answer_ = [this](app::PasswordDialog& d) {
    // The first prompt answers "fel". The engine then asks again, and the second prompt (asked_ ==
    // 2) adds the right password instead.
    if (asked_ == 1) return Press(d, QStringLiteral("fel"), d.OkButton());
    d.Edit()->setText(QStringLiteral("123"));
    d.AddButton()->click();
    // Add moves the typed text into the session and empties the edit. Ok is then enabled by the
    // added password alone.
    EXPECT_TRUE(d.Edit()->text().isEmpty());
    EXPECT_TRUE(d.OkButton()->isEnabled()) << "a password was added";
    d.OkButton()->click();
    return d.result();
  };
  OpenHemlig();
  EXPECT_TRUE(query_.Active());
  EXPECT_EQ(asked_, 2);
}

TEST_F(PasswordTest, CancelFailsWithTheEnginesError) {
  answer_ = [](app::PasswordDialog& d) { return Press(d, QStringLiteral("123"), d.CancelButton()); };
  const QString message = FailureOf([this] { OpenHemlig(); });
  EXPECT_EQ(message, QStringLiteral("Insufficient table rights.\r\nFile: C:\\Morvalla\\Hemlig.DB\r\n"
                                    "The table is encrypted."));
  EXPECT_FALSE(query_.Active());
  // The typed "123" must not reach the session when the dialog is cancelled.
  EXPECT_TRUE(te::Session::Get().Passwords().isEmpty()) << "Cancel adds nothing";
}

TEST_F(PasswordTest, RemoveForgetsPasswords) {
  answer_ = [](app::PasswordDialog& d) { return Press(d, QStringLiteral("123"), d.OkButton()); };
  OpenHemlig();
  te::Session::Get().AddPassword(QStringLiteral("abc"));
  // Passwords keep the order they were added in: first "123" from the answered prompt, then "abc".
  ASSERT_EQ(te::Session::Get().Passwords(), (QStringList{QStringLiteral("123"), QStringLiteral("abc")}));
  answer_ = [](app::PasswordDialog& d) {
    // Remove takes out only the typed password. RemoveAll empties the list whatever is typed.
    Press(d, QStringLiteral("123"), d.RemoveButton());
    EXPECT_EQ(te::Session::Get().Passwords(), QStringList{QStringLiteral("abc")});
    Press(d, QString(), d.RemoveAllButton());
    EXPECT_TRUE(te::Session::Get().Passwords().isEmpty());
    return Press(d, QString(), d.CancelButton());
  };
  // A prompt raised directly, outside any open, is the second call of the hook.
  app::AskPassword(Path("Hemlig.DB"));
  answer_ = [](app::PasswordDialog& d) { return Press(d, QString(), d.CancelButton()); };
  query_.Close();
  // With the list emptied, opening again has to prompt (the third call), and the Cancel answer
  // makes the open fail.
  EXPECT_NE(FailureOf([this] { OpenHemlig(); }), QStringLiteral("(no failure)"))
      << "forgotten passwords are asked for again";
  EXPECT_EQ(asked_, 3);
}

}  // namespace
