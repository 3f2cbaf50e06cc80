// The window's keyboard, through TForm2 with real key events: Tab and
// Shift+Tab walk every visible control in the window's order and leave the
// text pane and the scratch edit like any other control; Enter and Space
// press the focused push button, and no button presses on Enter when the
// focus is elsewhere.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/InstallU.h"
#include "tests/app/box_capture.h"
#include "tests/app/quiet_activation.h"
#include "tests/support/temp_layout.h"

namespace {

class Keyboard : public ::testing::Test, protected apptest::BoxCapture {
 protected:
  Keyboard() {
    apptest::PrepareQuietActivation(layout_);
    form_ = std::make_unique<app::TForm2>();
    form_->show();
    form_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    form_->Edit1->setFocus();
    QApplication::processEvents();  // the first activation
    EXPECT_TRUE(form_->DirInitialized);
  }

  // The name of the control that holds the focus: an editable list's own
  // edit field counts as the list.
  std::string Focused() const {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) return "(none)";
    if (focus->parentWidget() == form_->ComboBox1) focus = form_->ComboBox1;
    return focus->objectName().toStdString();
  }
  static std::string Name(const QWidget* control) { return control->objectName().toStdString(); }

  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
  }

  testsupport::TempLayout layout_;
  std::unique_ptr<app::TForm2> form_;
};

TEST_F(Keyboard, TabAndShiftTabWalkEveryVisibleControlAndLeaveThePane) {
  app::TForm2& f = *form_;
  f.Memo1->setVisible(true);  // as "Visa INI" shows it
  f.Memo1->setPlainText(QStringLiteral("[Rapport]"));
  const std::vector<QWidget*> order = {
      f.Edit1,   f.Memo1,   f.Button1,        f.Button2,           f.ComboBox1,
      f.Button3, f.Button4, f.Button5,        f.DriveComboBox1,    f.DirectoryListBox1,
      f.FileListBox1, f.Button6, f.Button7, f.Button8};
  f.Edit1->setFocus();
  for (std::size_t i = 1; i <= order.size(); ++i) {
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focused(), Name(order[i % order.size()])) << "Tab " << i;
  }
  for (std::size_t i = order.size(); i-- > 0;) {
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), Name(order[i])) << "Shift+Tab to " << i;
  }
  EXPECT_EQ(f.Memo1->toPlainText(), QStringLiteral("[Rapport]")) << "no TAB entered the pane";

  // The scratch edit, were it ever shown, is left the same way.
  f.Memo2->setVisible(true);
  f.Memo2->setFocus();
  Press(Qt::Key_Tab);
  EXPECT_EQ(Focused(), "Button7");
  f.Memo2->setFocus();
  Press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(Focused(), "Button6");
  EXPECT_FALSE(f.Memo2->toPlainText().contains(u'\t'));
}

TEST_F(Keyboard, EnterAndSpacePressTheFocusedButtonOnly) {
  app::TForm2& f = *form_;
  QPushButton* buttons[] = {f.Button1, f.Button2, f.Button3, f.Button4,
                            f.Button5, f.Button6, f.Button7, f.Button8};
  // Only the key presses are counted here: the handlers are taken off.
  std::vector<std::unique_ptr<QSignalSpy>> presses;
  for (QPushButton* button : buttons) {
    QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
    presses.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
  }
  for (std::size_t i = 0; i < std::size(buttons); ++i) {
    SCOPED_TRACE(buttons[i]->objectName().toStdString());
    EXPECT_FALSE(buttons[i]->isDefault());
    buttons[i]->setFocus();
    for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
      Press(key);
    }
    for (std::size_t j = 0; j < std::size(buttons); ++j) {
      EXPECT_EQ(presses[j]->count(), j == i ? 3 : 0) << buttons[j]->objectName().toStdString();
    }
    presses[i]->clear();
  }
  // Enter elsewhere presses no button.
  for (QWidget* elsewhere : {static_cast<QWidget*>(f.Edit1), static_cast<QWidget*>(f.FileListBox1)}) {
    elsewhere->setFocus();
    Press(Qt::Key_Return);
    for (std::size_t j = 0; j < std::size(buttons); ++j) EXPECT_EQ(presses[j]->count(), 0);
  }
}

}  // namespace
