// The dialog "Enter password", asked when a table needs a password that the
// engine does not know.
//
// Masked input; "&OK" is enabled once something is typed or a password was
// added; "&Add" adds the typed password to the engine's passwords, "&Remove"
// removes it, "Re&move all" removes them all; "&OK" adds the typed password
// and accepts, so the operation is tried again; "Cancel" rejects, and the
// operation fails with the engine's error. The passwords are the engine
// session's and last for the run.
#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace app {

class PasswordDialog : public QDialog {
 public:
  // `table` is the file of the table that asks.
  explicit PasswordDialog(const QString& table, QWidget* parent = nullptr);

  QLineEdit* Edit() const { return edit_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* RemoveButton() const { return remove_; }
  QPushButton* RemoveAllButton() const { return removeAll_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  void UpdateButtons();

  QLineEdit* edit_;
  QPushButton* ok_;
  QPushButton* add_;
  QPushButton* remove_;
  QPushButton* removeAll_;
  QPushButton* cancel_;
  bool added_ = false;
};

// How the dialog is run: by default modally (exec); a test installs a hook
// that works the dialog's controls and returns the result. Returns the
// previous hook.
using PasswordDialogHook = std::function<int(PasswordDialog&)>;
PasswordDialogHook SetPasswordDialogHook(PasswordDialogHook hook);

// The engine's password prompt: shows the dialog for `table`; true when the
// operation should be tried again. The application installs it at start.
bool AskPassword(const QString& table);

}  // namespace app
