/*
 * Tests FailureText, which turns a caught exception_ptr into the line shown to the operator, or
 * into nullopt for a silent stop. It also tests ShowFailure and RunShowingFailure, which show that
 * line in a critical box. Where only the request matters, boxes are intercepted with
 * ScopedMessageBoxHook; BoxDriver runs a real QMessageBox where the box itself is checked.
 */
#include "app/messages/failure_display.h"

#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "app/messages/box_hook.h"
#include "app/picture_errors.h"
#include "platform/apptitle.h"
#include "platform/exceptions.h"
#include "tests/app/messages/box_driver.h"
#include "tests/support/qt_print.h"

using messages::BoxRequest;
using messages::FailureText;
using messages::ScopedMessageBoxHook;
using platform::Exception;

namespace {

// Wraps any thrown value as an exception_ptr, as a catch-all handler would hold it.
template <typename E>
std::exception_ptr Failure(E e) {
  return std::make_exception_ptr(std::move(e));
}

// Builds a platform Exception that carries another failure as its inner cause, so chains can be
// nested.
std::exception_ptr WithInner(const QString& message, std::exception_ptr inner) {
  Exception e(message);
  e.SetInner(std::move(inner));
  return Failure(std::move(e));
}

// Derives from EAbort to show that silence follows the type hierarchy, not just the exact type.
class QuietStop : public platform::EAbort {};

// A full stop is added when the last character's code is above '.': "Spara?" becomes "Spara?." and
// "Morvalla/" gains one, while ")", "!", ",", "-", quotes and a trailing space are left alone, and
// an empty text stays empty.
TEST(FailureText, FullStopAddedAfterCharactersAboveFullStop) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"Disk full", "Disk full."},          {"I/O error 32", "I/O error 32."},
      {"Stream write error.", "Stream write error."},
      {"Unknown picture file extension (.gif)", "Unknown picture file extension (.gif)"},
      {"''1x'' is not a valid integer value", "''1x'' is not a valid integer value."},
      {"Field 'Vara'", "Field 'Vara'"},     {"Spara?", "Spara?."},
      {"Mapp skapad: ", "Mapp skapad: "},   {"Stop!", "Stop!"},
      {"a,", "a,"},                          {"a-", "a-"},
      {"C:\\Morvalla/", "C:\\Morvalla/."},  {"Dölj \xC3\xA4", "Dölj \xC3\xA4."},
      {"\"quoted\"", "\"quoted\""},          {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureText(Failure(Exception(QString::fromUtf8(c.text)))),
              QString::fromUtf8(c.shown))
        << c.text;
  }
}

// With three levels, the innermost message is the one shown, and it gets the full-stop rule
// applied.
TEST(FailureText, InnermostCauseSpeaksWhenItHasAMessage) {
  const auto innermost = Failure(platform::EConvertError::InvalidInteger(QStringLiteral("x")));
  EXPECT_EQ(FailureText(WithInner(QStringLiteral("Outer"),
                                  WithInner(QStringLiteral("Middle"), innermost))),
            QStringLiteral("''x'' is not a valid integer value."));
  // An empty innermost message leaves the outer one; the middle is not read.
  EXPECT_EQ(FailureText(WithInner(QStringLiteral("Outer"),
                                  WithInner(QStringLiteral("Middle"), Failure(Exception(""))))),
            QStringLiteral("Outer."));
  // An innermost standard exception also speaks through its what() text.
  EXPECT_EQ(FailureText(WithInner(QStringLiteral("Outer"),
                                  Failure(std::runtime_error("disk gone")))),
            QStringLiteral("disk gone."));
}

TEST(FailureText, SilentStopShowsNothing) {
  EXPECT_EQ(FailureText(Failure(platform::EAbort())), std::nullopt);
  EXPECT_EQ(FailureText(Failure(QuietStop())), std::nullopt);
  // An empty exception_ptr is treated like a silent stop.
  EXPECT_EQ(FailureText(nullptr), std::nullopt);
}

TEST(FailureText, OtherFailuresShowTheirText) {
  EXPECT_EQ(FailureText(Failure(std::runtime_error("bad alloc"))), QStringLiteral("bad alloc."));
  EXPECT_EQ(FailureText(Failure(app::EJPEG(53))), QStringLiteral("JPEG error #53."));
  EXPECT_EQ(FailureText(Failure(platform::EInOutError(32))), QStringLiteral("I/O error 32."));
  // A thrown value that is not an exception at all gets the fixed text "Unknown failure."
  EXPECT_EQ(FailureText(Failure(42)), QStringLiteral("Unknown failure."));
}

TEST(ShowFailure, OneCriticalBoxTitledWithTheApplicationTitle) {
  std::vector<BoxRequest> shown;
  ScopedMessageBoxHook hook([&](const BoxRequest& r) { return shown.push_back(r), 1; });
  messages::ShowFailure(Failure(platform::EFOpenError::ForFile(
      QStringLiteral("C:\\Morvalla\\Logo0.jpg"), platform::kErrorFileNotFound)));
  // EAbort shows no box, so two calls give only one request.
  messages::ShowFailure(Failure(platform::EAbort()));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].failure_box);
  EXPECT_EQ(shown[0].title, platform::ApplicationTitle());
  EXPECT_EQ(shown[0].text,
            QStringLiteral("Cannot open file \"C:\\Morvalla\\Logo0.jpg\". The file cannot be found."));
}

TEST(ShowFailure, ReleasesTheMouseEvenForASilentStop) {
  QWidget widget;
  widget.show();
  widget.grabMouse();
  ASSERT_EQ(QWidget::mouseGrabber(), &widget);
  // The mouse grab is released even though nothing is shown.
  messages::ShowFailure(Failure(platform::EAbort()));
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST(ShowFailure, RealBoxIsCriticalWithOkAndPlainText) {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  messages_test::BoxDriver driver([&](QWidget* box) {
    auto* message_box = qobject_cast<QMessageBox*>(box);
    ASSERT_NE(message_box, nullptr);
    title = message_box->windowTitle();
    text = message_box->text();
    icon = message_box->icon();
    buttons = message_box->standardButtons();
    // Return presses OK and ends the box, so ShowFailure returns; the text keeps its markup as
    // given and only gains the full stop.
    messages_test::Key(box, Qt::Key_Return);
  });
  messages::ShowFailure(Failure(Exception(QStringLiteral("<b>Query1</b>: busy"))));
  EXPECT_EQ(title, platform::ApplicationTitle());
  EXPECT_EQ(text, QStringLiteral("<b>Query1</b>: busy."));
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(buttons, QMessageBox::Ok);
}

TEST(RunShowingFailure, ShowsWhatEndsTheAction) {
  std::vector<QString> shown;
  ScopedMessageBoxHook hook([&](const BoxRequest& r) { return shown.push_back(r.text), 1; });
  bool after_failure = false;
  messages::RunShowingFailure([&] {
    throw platform::EConvertError::InvalidInteger(QStringLiteral("12 "));
    after_failure = true;
  });
  // Neither a silent stop nor an action that throws nothing shows a box, so only the conversion
  // error reaches the hook.
  messages::RunShowingFailure([] { throw platform::EAbort(); });
  messages::RunShowingFailure([] {});
  EXPECT_FALSE(after_failure);
  EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("''12 '' is not a valid integer value.")});
}

}  // namespace
