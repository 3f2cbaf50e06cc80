/*
 * Tests the message box form: which button Enter, Esc and closing choose, the fixed order,
 * captions and results of the buttons, the title and icon for each kind, the layout for long text,
 * and the Ctrl+C copy to the clipboard. Each test builds a TMessageForm from text, kind and
 * buttons. The tests that run the box hand BoxDriver a callback that acts on the shown box widget,
 * then call Run, whose return value is the result checked. The last test swaps the clipboard
 * writer to make the copy fail, then restores it.
 */
#include "app/messages/message_form.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include "app/messages/clipboard.h"
#include "platform/apptitle.h"
#include "tests/app/messages/box_driver.h"
#include "tests/support/qt_print.h"

using messages::ButtonSet;
using messages::MessageButton;
using messages::MessageKind;
using messages::TMessageForm;
using messages_test::BoxDriver;
using messages_test::Key;

namespace {

using B = MessageButton;

// The same twelve buttons as EveryButton, as a plain array so that the width test can loop over
// each one.
constexpr MessageButton kEveryButton[] = {B::kYes,     B::kNo,      B::kOk,    B::kCancel,
                                          B::kAbort,   B::kRetry,   B::kIgnore, B::kAll,
                                          B::kNoToAll, B::kYesToAll, B::kHelp, B::kClose};

ButtonSet EveryButton() {
  return {B::kYes,    B::kNo,  B::kOk,      B::kCancel,   B::kAbort, B::kRetry,
          B::kIgnore, B::kAll, B::kNoToAll, B::kYesToAll, B::kHelp,  B::kClose};
}

// The three ways the operator can try to end the box without clicking a button.
enum class Action { kEnter, kEsc, kClose };

void Play(QWidget* box, Action action) {
  switch (action) {
    case Action::kEnter: Key(box, Qt::Key_Return); break;
    case Action::kEsc: Key(box, Qt::Key_Escape); break;
    case Action::kClose: box->close(); break;
  }
}

// The default for Enter is the first of OK, Yes and Retry that the box has, wherever it stands in
// the set. For example, {Retry, Yes} with Enter gives 6, the result the order test pairs with Yes.
// Esc picks Cancel, then No, then a lone OK. Closing gives 2 in every case, even with no Cancel
// button.
TEST(MessageForm, EnterEscAndCloseGiveTheDefaultCancelAndCloseResults) {
  const struct {
    const char* name;
    ButtonSet buttons;
    Action action;
    int expected;
  } cases[] = {
      {"question, Enter presses OK", {B::kOk, B::kCancel}, Action::kEnter, 1},
      {"question, Esc presses Cancel", {B::kOk, B::kCancel}, Action::kEsc, 2},
      {"question, close", {B::kOk, B::kCancel}, Action::kClose, 2},
      {"OK alone, Esc presses OK", {B::kOk}, Action::kEsc, 1},
      {"OK alone, close gives 2", {B::kOk}, Action::kClose, 2},
      {"OK before Yes as default", {B::kYes, B::kOk}, Action::kEnter, 1},
      {"Yes before Retry as default", {B::kRetry, B::kYes}, Action::kEnter, 6},
      {"Retry as last default", {B::kAbort, B::kRetry, B::kIgnore}, Action::kEnter, 4},
      {"Cancel before No as cancel", {B::kYes, B::kNo, B::kCancel}, Action::kEsc, 2},
      {"No before OK as cancel", {B::kNo, B::kOk}, Action::kEsc, 7},
      {"Yes/No, Enter", {B::kYes, B::kNo}, Action::kEnter, 6},
      {"Yes/No, close", {B::kYes, B::kNo}, Action::kClose, 2},
      {"no default, no cancel: close", {B::kAbort, B::kIgnore}, Action::kClose, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMessageForm form(QStringLiteral("Text"), MessageKind::kError, c.buttons, nullptr);
    // The callback captures the case by reference, and the case outlives this iteration's Run.
    BoxDriver driver([&](QWidget* box) { Play(box, c.action); });
    EXPECT_EQ(form.Run(), c.expected);
  }
}

// With neither Cancel, No nor a lone OK, Esc does nothing. The test then ends the box by clicking
// Ignore, whose result is 5.
TEST(MessageForm, EscWithoutCancelButtonLeavesTheBoxOpen) {
  TMessageForm form(QStringLiteral("Text"), MessageKind::kError, {B::kAbort, B::kIgnore}, nullptr);
  bool open_after_esc = false;
  BoxDriver driver([&](QWidget* box) {
    Key(box, Qt::Key_Escape);
    // This is read right after the key and before the click, so it shows the state that Esc left.
    open_after_esc = box->isVisible();
    form.Button(B::kIgnore)->click();
  });
  EXPECT_EQ(form.Run(), 5);
  EXPECT_TRUE(open_after_esc);
}

// The first loop shows that each button's x grows in table order, so the layout follows this order
// whatever the set holds. The second loop checks the result of each button. An ampersand in a
// caption marks the mnemonic letter.
TEST(MessageForm, ButtonsStandInFixedOrderWithCaptionsAndResults) {
  const struct {
    MessageButton button;
    const char* caption;
    int result;
  } table[] = {{B::kYes, "&Yes", 6},          {B::kNo, "&No", 7},
               {B::kOk, "OK", 1},             {B::kCancel, "Cancel", 2},
               {B::kAbort, "&Abort", 3},      {B::kRetry, "&Retry", 4},
               {B::kIgnore, "&Ignore", 5},    {B::kAll, "&All", 8},
               {B::kNoToAll, "N&o to All", 9}, {B::kYesToAll, "Yes to &All", 10},
               {B::kHelp, "&Help", 0},        {B::kClose, "&Close", 11}};
  TMessageForm layout(QStringLiteral("Text"), MessageKind::kWarning, EveryButton(), nullptr);
  // Starting at -1 lets a first button at x 0 pass the strict comparison.
  int last_x = -1;
  for (const auto& row : table) {
    QPushButton* button = layout.Button(row.button);
    ASSERT_NE(button, nullptr) << row.caption;
    EXPECT_EQ(button->text(), QString::fromUtf8(row.caption));
    EXPECT_GT(button->x(), last_x) << row.caption;
    last_x = button->x();
  }

  for (const auto& row : table) {
    // Clicking Help leaves the box open, so Run would not return here.
    if (row.button == B::kHelp) continue;
    SCOPED_TRACE(row.caption);
    TMessageForm form(QStringLiteral("Text"), MessageKind::kWarning, EveryButton(), nullptr);
    BoxDriver driver([&](QWidget*) { form.Button(row.button)->click(); });
    EXPECT_EQ(form.Run(), row.result);
  }
}

// Help keeps the box visible. Closing it afterwards gives 2, as closing any box does.
TEST(MessageForm, HelpButtonDoesNotEndTheBox) {
  TMessageForm form(QStringLiteral("Text"), MessageKind::kError, {B::kOk, B::kHelp}, nullptr);
  bool open_after_help = false;
  BoxDriver driver([&](QWidget* box) {
    form.Button(B::kHelp)->click();
    open_after_help = box->isVisible();
    box->close();
  });
  EXPECT_EQ(form.Run(), 2);
  EXPECT_TRUE(open_after_help);
}

TEST(MessageForm, DefaultButtonHasTheFocusAtStart) {
  TMessageForm form(QStringLiteral("Text"), MessageKind::kError, {B::kOk, B::kCancel}, nullptr);
  BoxDriver driver([&](QWidget* box) {
    EXPECT_EQ(box->focusWidget(), form.Button(B::kOk));
    EXPECT_TRUE(form.Button(B::kOk)->isDefault());
    EXPECT_FALSE(form.Button(B::kCancel)->isDefault());
    box->close();
  });
  form.Run();
}

// The four standard kinds get a fixed English title and a 32 by 32 icon with a pixmap, left of the
// text. The custom kind takes the application title and has no icon label at all.
TEST(MessageForm, TitleAndIconFollowTheKind) {
  const struct {
    MessageKind kind;
    QString title;
    bool icon;
  } cases[] = {{MessageKind::kWarning, QStringLiteral("Warning"), true},
               {MessageKind::kError, QStringLiteral("Error"), true},
               {MessageKind::kInformation, QStringLiteral("Information"), true},
               {MessageKind::kConfirmation, QStringLiteral("Confirm"), true},
               {MessageKind::kCustom, platform::ApplicationTitle(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    TMessageForm form(QStringLiteral("Text"), c.kind, {B::kOk}, nullptr);
    EXPECT_EQ(form.windowTitle(), c.title);
    // This is an ASSERT so that the icon checks below never dereference a null label.
    ASSERT_EQ(form.IconLabel() != nullptr, c.icon);
    if (c.icon) {
      EXPECT_EQ(form.IconLabel()->geometry().size(), QSize(32, 32));
      EXPECT_FALSE(form.IconLabel()->pixmap().isNull());
      EXPECT_LT(form.IconLabel()->geometry().right(), form.TextLabel()->x());
    }
  }
  // The copy test's expected text for the custom kind depends on this title.
  EXPECT_EQ(platform::ApplicationTitle(), QStringLiteral("messages_tests"));
}

// The twelve repeats force wrapping. The label stays within half the primary screen's width, spans
// more than two lines and keeps the text whole.
TEST(MessageForm, LongTextWrapsToHalfTheScreenAndButtonsAreCentred) {
  const QString text =
      QStringLiteral("Misslyckad skapande av mappen som behövs för kassornas rapporter. ").repeated(12);
  TMessageForm form(text, MessageKind::kError, {B::kOk, B::kCancel}, nullptr);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect label = form.TextLabel()->geometry();
  const int line = QFontMetrics(form.font()).height();
  EXPECT_LE(label.width(), screen->geometry().width() / 2);
  EXPECT_GT(label.height(), 2 * line);
  EXPECT_EQ(form.TextLabel()->text(), text);

  const QRect ok = form.Button(B::kOk)->geometry();
  const QRect cancel = form.Button(B::kCancel)->geometry();
  EXPECT_EQ(ok.size(), cancel.size());
  EXPECT_EQ(ok.top(), cancel.top());
  EXPECT_GT(ok.top(), label.bottom());
  // The gap right of Cancel is width minus 1 minus right(), because right() is left plus width
  // minus 1. The two gaps must match within one pixel.
  EXPECT_LE(std::abs(ok.left() - (form.width() - 1 - cancel.right())), 1);
  EXPECT_LE(form.TextLabel()->geometry().right(), form.width());
  // The minimum size equals the maximum size, so the box cannot be resized.
  EXPECT_EQ(form.minimumSize(), form.maximumSize());

  QRect shown;
  // The frame geometry is read while the box is on screen. It must sit centred in the screen's
  // available area.
  BoxDriver driver([&](QWidget* box) {
    shown = box->frameGeometry();
    box->close();
  });
  form.Run();
  const QRect work_area = screen->availableGeometry();
  EXPECT_LE(std::abs(shown.center().x() - work_area.center().x()), 1);
  EXPECT_LE(std::abs(shown.center().y() - work_area.center().y()), 1);
}

// Every button has Yes's width, which must be at least the widest caption's advance plus 8 pixels.
// The mnemonic ampersand is removed before measuring because it is not drawn.
TEST(MessageForm, ButtonsShareOneWidthThatFitsTheWidestCaption) {
  TMessageForm form(QStringLiteral("Text"), MessageKind::kWarning, EveryButton(), nullptr);
  const QFontMetrics metrics(form.font());
  const int width = form.Button(B::kYes)->width();
  for (MessageButton b : kEveryButton) {
    QPushButton* button = form.Button(b);
    EXPECT_EQ(button->width(), width);
    // remove acts on the copy that text() returns, not on the button's caption.
    EXPECT_GE(width, metrics.horizontalAdvance(button->text().remove(u'&')) + 8);
  }
}

// The clipboard as the operator's Ctrl+C leaves it.
QByteArray ClipboardAfterKeys(const QString& text, MessageKind kind, ButtonSet buttons,
                              Qt::KeyboardModifiers modifiers) {
  // Writing a known value first lets callers tell whether the key wrote anything at all.
  QApplication::clipboard()->setText(QStringLiteral("before"));
  TMessageForm form(text, kind, buttons, nullptr);
  bool still_open = false;
  BoxDriver driver([&](QWidget* box) {
    Key(box, Qt::Key_C, modifiers);
    // Copying must not end the box. This is checked before the callback closes it.
    still_open = box->isVisible();
    box->close();
  });
  form.Run();
  EXPECT_TRUE(still_open);
  // Returned as UTF-8 bytes, so non-ASCII letters compare as their encoded bytes.
  return QApplication::clipboard()->text().toUtf8();
}

// The block has dashed lines around the title, the text and the buttons, with CRLF line ends. Each
// caption drops its ampersand and is followed by three blanks. The custom kind uses the
// application title.
TEST(MessageForm, CtrlCCopiesTheDashedBlock) {
  EXPECT_EQ(ClipboardAfterKeys(QStringLiteral("Vill du spara ini-filen?"), MessageKind::kError,
                               {B::kOk, B::kCancel}, Qt::ControlModifier),
            QByteArray("---------------------------\r\n"
                       "Error\r\n"
                       "---------------------------\r\n"
                       "Vill du spara ini-filen?\r\n"
                       "---------------------------\r\n"
                       "OK   Cancel   \r\n"
                       "---------------------------\r\n"));
  EXPECT_EQ(ClipboardAfterKeys(QStringLiteral("Mapp skapad: C:\\Netdir & ä"), MessageKind::kCustom,
                               {B::kYes, B::kNoToAll, B::kYesToAll}, Qt::ControlModifier),
            QByteArray("---------------------------\r\n"
                       "messages_tests\r\n"
                       "---------------------------\r\n"
                       "Mapp skapad: C:\\Netdir & \xC3\xA4\r\n"
                       "---------------------------\r\n"
                       "Yes   No to All   Yes to All   \r\n"
                       "---------------------------\r\n"));
}

// Only Ctrl alone copies. Extra modifiers or none leave the clipboard at "before".
TEST(MessageForm, CWithOtherModifiersCopiesNothing) {
  const Qt::KeyboardModifiers cases[] = {
      Qt::ControlModifier | Qt::ShiftModifier, Qt::ControlModifier | Qt::AltModifier,
      Qt::NoModifier, Qt::ShiftModifier};
  for (Qt::KeyboardModifiers modifiers : cases) {
    SCOPED_TRACE(modifiers.toInt());
    EXPECT_EQ(ClipboardAfterKeys(QStringLiteral("Text"), MessageKind::kError, {B::kOk, B::kCancel},
                                 modifiers),
              QByteArray("before"));
  }
}

// A writer that returns false makes SetClipboardText throw EClipboardError with the access-denied
// message.
TEST(Clipboard, RefusedClipboardRaisesCannotOpen) {
  messages::SetClipboardWriterForTest([](const QString&) { return false; });
  try {
    messages::SetClipboardText(QStringLiteral("x"));
    // This is reached only if no exception was thrown.
    ADD_FAILURE() << "no failure raised";
  } catch (const platform::Exception& e) {
    EXPECT_NE(dynamic_cast<const messages::EClipboardError*>(&e), nullptr);
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot open clipboard: Access is denied"));
  }
  // An empty function restores the default writer. The write that follows proves it by reaching
  // the real clipboard, which other tests in the process rely on.
  messages::SetClipboardWriterForTest({});
  messages::SetClipboardText(QStringLiteral("taken"));
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("taken"));
}

}  // namespace
