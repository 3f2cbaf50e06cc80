/*
 * Builds the password prompt and ties its buttons directly to the engine session's password list.
 * Every Add, Remove or OK changes the session at once, and Cancel keeps what was already changed.
 * AskPassword runs the dialog modally over the active window, or hands it to an installed hook,
 * and reports acceptance.
 */
#include "app/password_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "tables/engine/session.h"

namespace app {

namespace {
PasswordDialogHook& Hook() {
  static PasswordDialogHook hook;
  return hook;
}
}  // namespace

PasswordDialog::PasswordDialog(const QString& table, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Enter password"));
  setModal(true);
  auto* label = new QLabel(QStringLiteral("Password:"), this);
  label->setToolTip(table);
  edit_ = new QLineEdit(this);
  edit_->setEchoMode(QLineEdit::Password);
  label->setBuddy(edit_);
  ok_ = new QPushButton(QStringLiteral("&OK"), this);
  add_ = new QPushButton(QStringLiteral("&Add"), this);
  remove_ = new QPushButton(QStringLiteral("&Remove"), this);
  removeAll_ = new QPushButton(QStringLiteral("Re&move all"), this);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  ok_->setDefault(true);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {ok_, add_, remove_, removeAll_, cancel_}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(edit_);
  layout->addLayout(buttons);

  tables::engine::Session& session = tables::engine::Session::Get();
  // clear() also emits textChanged, so the Remove handlers need no explicit UpdateButtons call.
  connect(edit_, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  connect(add_, &QPushButton::clicked, this, [this, &session] {
    if (edit_->text().isEmpty()) return;
    session.AddPassword(edit_->text());
    // Keeps OK enabled after the edit is emptied; nothing resets it, not even Remove.
    added_ = true;
    edit_->clear();
    UpdateButtons();
  });
  connect(remove_, &QPushButton::clicked, this, [this, &session] {
    session.RemovePassword(edit_->text());
    edit_->clear();
  });
  connect(removeAll_, &QPushButton::clicked, this, [this, &session] {
    session.RemoveAllPasswords();
    edit_->clear();
  });
  connect(ok_, &QPushButton::clicked, this, [this, &session] {
    // Adds the edit's current text, whatever it holds, before accepting.
    session.AddPassword(edit_->text());
    accept();
  });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  UpdateButtons();
}

void PasswordDialog::UpdateButtons() { ok_->setEnabled(added_ || !edit_->text().isEmpty()); }

PasswordDialogHook SetPasswordDialogHook(PasswordDialogHook hook) {
  PasswordDialogHook old = std::move(Hook());
  Hook() = std::move(hook);
  return old;
}

bool AskPassword(const QString& table) {
  PasswordDialog dialog(table, QApplication::activeWindow());
  // A hook gets the built dialog instead of exec, and its return is judged the same way: only
  // QDialog::Accepted means try again.
  const int result = Hook() ? Hook()(dialog) : dialog.exec();
  return result == QDialog::Accepted;
}

}  // namespace app
