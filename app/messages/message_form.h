// TMessageForm: the program's own message window.
//
// A dialog-bordered window with the kind's icon at the top left, the text to
// its right, word-wrapped to at most half the screen's width, and one centred
// row of equally wide buttons below. It runs modally and gives the result of
// the pressed button; Esc presses the cancel button, Enter the focused one
// (the default button at start), the close command gives 2. Ctrl+C alone puts
// the whole box as text on the clipboard.
#pragma once

#include <QDialog>
#include <QString>

#include <map>

#include "app/messages/kinds.h"

class QLabel;
class QPushButton;
class QScreen;

namespace messages {

class TMessageForm : public QDialog {
  Q_OBJECT

 public:
  // `owner` is the window the box belongs to (the active window), or null.
  TMessageForm(const QString& text, MessageKind kind, ButtonSet buttons, QWidget* owner);

  // Shows the window centred in the screen's work area and runs it modally
  // until a button or the close command ends it; returns the result.
  int Run();

  // The close command and the end of the application give 2.
  void reject() override;

  // The parts, for inspection.
  QPushButton* Button(MessageButton button) const;
  QLabel* TextLabel() const { return text_label_; }
  QLabel* IconLabel() const { return icon_label_; }  // null for the custom kind
  const QString& Text() const { return text_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Lay();
  void Centre();
  void Press(MessageButton button);
  void CopyToClipboard();

  QString text_;
  QScreen* screen_ = nullptr;
  ButtonSet buttons_;
  QLabel* icon_label_ = nullptr;
  QLabel* text_label_ = nullptr;
  std::map<MessageButton, QPushButton*> button_widgets_;
};

}  // namespace messages
