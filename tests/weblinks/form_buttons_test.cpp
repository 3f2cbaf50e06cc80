// The buttons "PDFPrinter" and "Uppdateringar" of the window.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/InstallU.h"
#include "platform/environment.h"
#include "tests/app/quiet_activation.h"
#include "tests/support/qt_print.h"
#include "tests/support/temp_layout.h"
#include "tests/weblinks/fake_opener.h"
#include "tests/support/win_names.h"

namespace {

using weblinks_test::AnyWindowShown;
using weblinks_test::FakeOpener;
using weblinks_test::OpenerCall;

// Everything of the window that a handler could change, one line per item.
QStringList WindowState(const app::TForm2& form) {
  // Collects the title, DBDir, the initialization flag and the current directory, then one line
  // per child widget with its name, visibility, enabled state, geometry and any text, list or
  // combo content. Equal lists before and after a click mean the handler changed none of these.
  QStringList state{form.windowTitle(), form.DBDir, form.DirInitialized ? "init" : "-",
                    testsupport::GetCurrentDir()};
  for (const QWidget* w : form.findChildren<QWidget*>()) {
    QString line = QStringLiteral("%1 %2 %3 %4,%5 %6x%7")
                       .arg(w->objectName())
                       .arg(w->isVisibleTo(&form))
                       .arg(w->isEnabled())
                       .arg(w->x())
                       .arg(w->y())
                       .arg(w->width())
                       .arg(w->height());
    if (auto* label = qobject_cast<const QLabel*>(w)) line += " " + label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) line += " " + edit->text();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(w)) line += " " + memo->toPlainText();
    if (auto* button = qobject_cast<const QPushButton*>(w)) line += " " + button->text();
    if (auto* box = qobject_cast<const QComboBox*>(w)) {
      line += QStringLiteral(" %1 %2").arg(box->count()).arg(box->currentText());
    }
    if (auto* list = qobject_cast<const QListWidget*>(w)) {
      for (int i = 0; i < list->count(); ++i) line += " " + list->item(i)->text();
    }
    state.append(line);
  }
  return state;
}

// Pairs a caption with a member pointer to its button in TForm2, so both tests reach the button
// through the same table.
struct ButtonCase {
  const char* caption;
  QPushButton* app::TForm2::*button;
  QString address;  // from the hosts this build was configured with
};

const ButtonCase kButtons[] = {
    {"PDFPrinter", &app::TForm2::Button3,
     QStringLiteral("http://" INSTALL_PDF_PRINTER_HOST "/products/pdf/download.php")},
    {"Uppdateringar", &app::TForm2::Button5,
     QStringLiteral("http://" INSTALL_UPDATES_HOST "/tornvik/html/komplett.html")},
};

// A layout where the first activation, which a click runs when it is still
// pending, finds everything in place and shows nothing.
void ActivateQuietly(const testsupport::TempLayout& layout, app::TForm2& form) {
  QFile logo(QStringLiteral(INSTALL_SOURCE_DIR "/demo-data/Logo.jpg"));
  // A failed ASSERT here returns from this helper only, and the test then goes on without
  // activation.
  ASSERT_TRUE(logo.open(QIODevice::ReadOnly));
  layout.WriteFile("Morvalla/Logo.jpg", logo.readAll());
  apptest::MakeSuiteFolders(layout);
  // Activating here means the clicks below no longer trigger the pending first activation, which
  // would change the window state.
  form.FormActivate();
}

TEST(FormWebButtonsTest, EachClickOpensThePageOnceAndChangesNothing) {
  testsupport::TempLayout layout;
  app::TForm2 form;
  ActivateQuietly(layout, form);
  for (const ButtonCase& c : kButtons) {
    SCOPED_TRACE(c.caption);
    QPushButton* button = form.*c.button;
    // Checking the caption catches a table entry that points at the wrong button.
    ASSERT_EQ(button->text(), QString::fromUtf8(c.caption));
    // A fresh opener for each button, so its record starts empty and the expected counts below are
    // 1 and 2.
    FakeOpener opener;
    const QStringList before = WindowState(form);

    button->click();
    std::vector<OpenerCall> calls = opener.CallsAfter(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arguments, QStringList{c.address});

    // A second click must open the page again, and waiting for two calls also catches a third.
    button->click();
    calls = opener.CallsAfter(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].arguments, QStringList{c.address});

    // Both clicks together must leave the window state exactly as it was snapshotted.
    EXPECT_EQ(WindowState(form), before);
    EXPECT_FALSE(AnyWindowShown());
  }
}

TEST(FormWebButtonsTest, WithAFailingOpenerAClickShowsNothing) {
  testsupport::TempLayout layout;
  app::TForm2 form;
  ActivateQuietly(layout, form);
  for (const ButtonCase& c : kButtons) {
    SCOPED_TRACE(c.caption);
    FakeOpener opener;
    opener.SetFailing(true);
    const QStringList before = WindowState(form);
    (form.*c.button)->click();
    EXPECT_EQ(opener.CallsAfter(1).size(), 1u);
    // Even with the opener failing, the click must leave every widget line as it was.
    EXPECT_EQ(WindowState(form), before);
    EXPECT_FALSE(AnyWindowShown());
  }
}

}  // namespace
