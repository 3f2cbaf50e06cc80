// The window as the operator first sees it, compared control by control with
// the window's description.
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include "app/InstallU.h"
#include "app/image_view.h"
#include "tests/support/temp_layout.h"

namespace {

// One row per child control of the window. Position, visibility and focus are always checked; the
// size is checked only when width is above 0, and the text only when text is not null. The tab
// value matters in two ways: its sign must match whether the control takes focus, and
// KeyboardOrderAndStacking sorts the rows with tab >= 0 by it to get the expected focus chain.
struct Expected {
  const char* name;
  // Controls built on a composite Qt class (Image1, DriveComboBox1, DirectoryListBox1,
  // FileListBox1, DBGrid1) are only required to be some QWidget, so inherits() passes for any
  // widget class.
  const char* qtBase;  // the Qt class the control is built on
  // A width of 0 turns off the size check, which is how the label rows leave their self-computed
  // size free.
  int left, top, width, height;
  const char* text;
  // The values 0 to 15 are all distinct, so sorting by tab gives one fixed expected order.
  int tab;  // -1: takes no focus
  // This is compared with !isHidden(), so it is the control's own hidden flag. The form itself is
  // never shown in these tests.
  bool visible;
};

// Labels size themselves to their text, so only their place is fixed.
constexpr Expected kControls[] = {
    {"Image1", "QWidget", 329, 8, 497, 89, nullptr, -1, true},
    {"Label1", "QLabel", 329, 120, 0, 0, "Databasbibliotek", -1, true},
    {"Label2", "QLabel", 581, 120, 0, 0, "1. Justera Dagrapport.ini", -1, true},
    {"Label3", "QLabel", 604, 162, 0, 0, "2. Ange kassatexter", -1, true},
    {"Label4", "QLabel", 328, 168, 0, 0, "Tangenttexter", -1, true},
    {"Label5", "QLabel", 531, 279, 0, 0, "4. Ladda ner och installera PDFPrint", -1, true},
    {"Label6", "QLabel", 549, 319, 0, 0, "5. Ladda ner nya uppdateringar", -1, true},
    {"Label7", "QLabel", 329, 495, 0, 0, "Label7", -1, true},
    {"Label8", "QLabel", 329, 237, 0, 0, "Byt DBDir, databibliotek", -1, true},
    {"Label9", "QLabel", 590, 199, 0, 0, "3. Skapa Tangenter.DB", -1, true},
    {"Label10", "QLabel", 537, 357, 0, 0, "Ändra Vara från  15  toll 20 tecken", -1, true},
    {"Edit1", "QLineEdit", 329, 139, 144, 21, "", 0, true},
    {"Memo1", "QPlainTextEdit", 8, 8, 315, 734, "", 1, false},
    {"Button1", "QPushButton", 716, 115, 114, 25, "Visa INI", 2, true},
    {"Button2", "QPushButton", 716, 154, 114, 25, "Visa tangenter", 3, true},
    {"ComboBox1", "QComboBox", 329, 184, 145, 21, nullptr, 4, false},
    {"Button3", "QPushButton", 716, 274, 114, 25, "PDFPrinter", 5, true},
    {"Button4", "QPushButton", 716, 392, 114, 25, "Avsluta", 6, true},
    {"Button5", "QPushButton", 716, 314, 114, 25, "Uppdateringar", 7, true},
    {"DriveComboBox1", "QWidget", 328, 264, 145, 19, nullptr, 8, true},
    {"DirectoryListBox1", "QWidget", 329, 289, 145, 97, nullptr, 9, true},
    {"FileListBox1", "QWidget", 328, 392, 145, 97, nullptr, 10, true},
    {"Button6", "QPushButton", 716, 194, 114, 25, "Skapa Tangenter", 11, true},
    {"Memo2", "QPlainTextEdit", 329, 514, 342, 97, "", 12, false},
    {"Button7", "QPushButton", 716, 234, 114, 25, "Visa Tangenter.DB", 13, true},
    {"DBGrid1", "QWidget", 8, 28, 315, 589, nullptr, 14, false},
    {"Button8", "QPushButton", 716, 352, 114, 25, "Restruct Kassa", 15, true},
};

// Returns the text only for labels, push buttons, line edits and plain-text edits; any other class
// yields an empty QString. Rows whose control is of another class (the combo box and the
// QWidget-based ones) set text to nullptr, so this is never asked about them.
QString TextOf(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* button = qobject_cast<QPushButton*>(w)) return button->text();
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) return memo->toPlainText();
  return QString();
}

// Members are built in declaration order, so the temporary layout exists before TForm2 is
// constructed and is destroyed after it.
class LayoutTest : public ::testing::Test {
 protected:
  testsupport::TempLayout layout_;
  app::TForm2 form_;
};

TEST_F(LayoutTest, WindowProperties) {
  EXPECT_EQ(form_.windowTitle(), QStringLiteral("Installationsparametrar för Morvalla"));
  EXPECT_EQ(form_.size(), QSize(838, 753));
  // The face the font system found for the window, not the family asked for.
  EXPECT_EQ(QFontInfo(form_.font()).family(), QStringLiteral("Tahoma"));
  // QFont::pixelSize() returns -1 when the size was given in points, so this also requires the
  // window font to be set in pixels.
  EXPECT_EQ(form_.font().pixelSize(), 11);
}

TEST_F(LayoutTest, EveryControlAtItsPlaceWithItsTextAndState) {
  for (const Expected& e : kControls) {
    // Tags every failure inside this iteration with the control's name.
    SCOPED_TRACE(e.name);
    auto* w = form_.findChild<QWidget*>(QString::fromUtf8(e.name));
    // ASSERT_NE ends the whole test at the first missing control, so later rows are not checked
    // until it exists.
    ASSERT_NE(w, nullptr);
    // pos() is relative to the parent, so the coordinates only mean window coordinates if the
    // control sits directly on the form.
    EXPECT_EQ(w->parentWidget(), &form_);
    EXPECT_TRUE(w->inherits(e.qtBase));
    EXPECT_EQ(w->pos(), QPoint(e.left, e.top));
    if (e.width > 0) {
      EXPECT_EQ(w->size(), QSize(e.width, e.height));
    }
    if (e.text != nullptr) {
      EXPECT_EQ(TextOf(w), QString::fromUtf8(e.text));
    }
    EXPECT_EQ(!w->isHidden(), e.visible);
    // For example, Image1 (tab -1) must have NoFocus. Memo1 (tab 1) must accept focus even though
    // it is hidden.
    EXPECT_EQ(w->focusPolicy() != Qt::NoFocus, e.tab >= 0);
  }
}

// Labels were built with width 0, so the only guarantee checked here is that each one is at least
// as wide as its size hint and so shows its whole text.
TEST_F(LayoutTest, LabelsShowTheirWholeText) {
  for (const Expected& e : kControls) {
    // qobject_cast on a null pointer gives null, so a missing control is skipped here rather than
    // failing. Its absence is reported by the control-by-control test instead.
    auto* label = qobject_cast<QLabel*>(form_.findChild<QWidget*>(QString::fromUtf8(e.name)));
    if (label == nullptr) continue;
    EXPECT_GE(label->width(), label->sizeHint().width()) << e.name;
  }
}

TEST_F(LayoutTest, KeyboardOrderAndStacking) {
  std::vector<const Expected*> tabbed;
  for (const Expected& e : kControls) {
    if (e.tab >= 0) tabbed.push_back(&e);
  }
  // Sorting by tab turns the table's declaration order into keyboard order. For example, Memo1 (1)
  // comes before Button1 (2).
  std::sort(tabbed.begin(), tabbed.end(), [](auto* a, auto* b) { return a->tab < b->tab; });
  QStringList expected;
  for (const Expected* e : tabbed) expected.append(QString::fromUtf8(e->name));
  // The focus chain, each control named once (composite controls bring
  // focusable parts of their own).
  QStringList chain;
  // The focus chain is circular, so walking from the form's successor until the form comes back
  // visits every widget once.
  for (QWidget* w = form_.nextInFocusChain(); w != &form_; w = w->nextInFocusChain()) {
    QWidget* control = w;
    while (control->parentWidget() != &form_) control = control->parentWidget();
    // Only the first appearance of a control fixes its place. Later inner parts of the same
    // control are dropped.
    if (control->focusPolicy() == Qt::NoFocus || chain.contains(control->objectName())) continue;
    chain.append(control->objectName());
  }
  // The expected list comes only from tab, so hidden controls such as Memo1, ComboBox1 and DBGrid1
  // must still stand in the chain.
  EXPECT_EQ(chain, expected);
  // Declaration order is stacking order: the grid lies above the pane.
  QList<QWidget*> order;
  // For widgets, children() runs from bottom to top of the stacking order. Unnamed children are
  // left out so that only the described controls are compared.
  for (QObject* child : form_.children()) {
    if (auto* w = qobject_cast<QWidget*>(child); w && !w->objectName().isEmpty()) order.append(w);
  }
  // Memo1 (8,8 315x734) and DBGrid1 (8,28 315x589) overlap; a lower index means Memo1 is drawn
  // beneath the grid.
  EXPECT_LT(order.indexOf(form_.Memo1), order.indexOf(form_.DBGrid1));
  // The first and last rows of kControls must also be the bottom and top of the stack.
  EXPECT_EQ(order.first(), static_cast<QWidget*>(form_.Image1));
  EXPECT_EQ(order.last(), form_.Button8);
}

}  // namespace
