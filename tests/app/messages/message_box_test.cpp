/*
 * Tests QuestionMessage and InformationMessage, first through ScopedMessageBoxHook, whose function
 * answers in place of the box and receives the BoxRequest that would have been shown. Later tests
 * show the boxes as real TMessageForm windows operated by BoxDriver, and check title, icon,
 * buttons, owner and the result of each key.
 */
#include "app/messages/message_box.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

#include "app/messages/box_hook.h"
#include "app/messages/message_form.h"
#include "platform/apptitle.h"
#include "tests/app/messages/box_driver.h"
#include "tests/support/qt_print.h"

using messages::BoxRequest;
using messages::ButtonSet;
using messages::MessageButton;
using messages::MessageKind;
using messages::ScopedMessageBoxHook;
using messages_test::BoxDriver;
using messages_test::Key;

namespace {

TEST(MessageBoxHook, AnswersInsteadOfTheBoxAndSeesWhatItWouldShow) {
  std::vector<BoxRequest> shown;
  // The answers are used front first, one per box, so each return value shows the hook's answer
  // passed through unchanged.
  std::vector<int> answers = {2, 1, 1};
  ScopedMessageBoxHook hook([&](const BoxRequest& request) {
    shown.push_back(request);
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  });

  EXPECT_EQ(messages::QuestionMessage(QStringLiteral("Vill du spara ini-filen?")), 2);
  EXPECT_EQ(messages::QuestionMessage(QStringLiteral("Vill du spara tangenttexterna?")), 1);
  EXPECT_EQ(messages::InformationMessage(QStringLiteral("Tangent.DB skapad")), 1);

  ASSERT_EQ(shown.size(), 3u);
  EXPECT_FALSE(shown[0].failure_box);
  // A question is shown as an error-kind box titled "Error" with OK and Cancel, yet it is not a
  // failure box.
  EXPECT_EQ(shown[0].kind, MessageKind::kError);
  EXPECT_EQ(shown[0].title, QStringLiteral("Error"));
  EXPECT_EQ(shown[0].text, QStringLiteral("Vill du spara ini-filen?"));
  EXPECT_TRUE((shown[0].buttons == ButtonSet{MessageButton::kOk, MessageButton::kCancel}));
  EXPECT_EQ(shown[1].text, QStringLiteral("Vill du spara tangenttexterna?"));
  EXPECT_EQ(shown[2].kind, MessageKind::kCustom);
  EXPECT_EQ(shown[2].title, platform::ApplicationTitle());
  EXPECT_EQ(shown[2].text, QStringLiteral("Tangent.DB skapad"));
  EXPECT_TRUE((shown[2].buttons == ButtonSet{MessageButton::kOk}));
}

TEST(MessageBoxHook, ScopedHookPutsTheFormerBack) {
  int outer_calls = 0;
  ScopedMessageBoxHook outer([&](const BoxRequest&) { return ++outer_calls, 7; });
  {
    // While the inner hook lives it replaces the outer one; outer_calls ending at 1 shows that the
    // inner call never reached the outer hook.
    ScopedMessageBoxHook inner([](const BoxRequest&) { return 9; });
    EXPECT_EQ(messages::InformationMessage(QStringLiteral("x")), 9);
  }
  EXPECT_EQ(messages::InformationMessage(QStringLiteral("x")), 7);
  EXPECT_EQ(outer_calls, 1);
}

// Without a hook the boxes are real windows.
TEST(MessageBoxes, QuestionIsAnErrorBoxWithOkAndCancel) {
  QString title;
  QStringList captions;
  bool icon = false;
  BoxDriver driver([&](QWidget* box) {
    auto* form = qobject_cast<messages::TMessageForm*>(box);
    ASSERT_NE(form, nullptr);
    title = form->windowTitle();
    icon = form->IconLabel() != nullptr;
    for (QPushButton* b : form->findChildren<QPushButton*>()) captions << b->text();
    // Escape ends the question box with 2, the same value a hook answering Cancel would return.
    Key(box, Qt::Key_Escape);
  });
  EXPECT_EQ(messages::QuestionMessage(QStringLiteral("Vill du spara ini-filen?")), 2);
  EXPECT_EQ(title, QStringLiteral("Error"));
  EXPECT_TRUE(icon);
  EXPECT_EQ(captions, (QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")}));
}

TEST(MessageBoxes, InformationIsTitledWithTheApplicationTitleAndOwnedByTheActiveWindow) {
  QWidget main_window;
  main_window.show();
  // The active window becomes the owner of the information box.
  QApplication::setActiveWindow(&main_window);
  QString title;
  QWidget* owner = nullptr;
  bool icon = true;
  BoxDriver driver([&](QWidget* box) {
    auto* form = qobject_cast<messages::TMessageForm*>(box);
    ASSERT_NE(form, nullptr);
    title = form->windowTitle();
    owner = form->parentWidget();
    icon = form->IconLabel() != nullptr;
    // Return ends the box with 1; the information box has no icon label.
    Key(box, Qt::Key_Return);
  });
  EXPECT_EQ(messages::InformationMessage(QStringLiteral("Mapp skapad: C:\\Netdir")), 1);
  EXPECT_EQ(title, platform::ApplicationTitle());
  EXPECT_EQ(owner, &main_window);
  EXPECT_FALSE(icon);
}

}  // namespace
