#include "textfiles/pane_widgets.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "tests/support/qt_print.h"
#include "textfiles/text_codec.h"

using textfiles::KeyFileComboBox;
using textfiles::TextPaneEdit;

namespace {

TEST(TextPaneEdit, StartsHiddenAndWrapsWithoutScrollBars) {
  TextPaneEdit pane;
  EXPECT_FALSE(pane.isVisibleTo(nullptr));
  EXPECT_EQ(pane.geometry(), QRect(8, 8, 315, 734));
  EXPECT_EQ(pane.lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(pane.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(pane.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(pane.Text(), u""_qs);
}

// What goes in comes out, every character kept, breaks as CR LF.
TEST(TextPaneEdit, TextComesBackAsPutIn) {
  TextPaneEdit pane;
  pane.show();
  for (const QString& text : {u""_qs, u"a"_qs, u"a\r\n"_qs, u"\r\n\r\nb"_qs,
                              u"no\u00A0break\tand \u0081\u008D\u008F\u0090\u009D\r\nåäö"_qs,
                              QString(2000, u'x') + u"\r\nwrapped, not broken"_qs,
                              u"kort\r\n"_qs + QString(1999, u'y') + u"\U0001F600"_qs +
                                  QString(4000, u'z') + u"\u00A0\r\n\r\n"_qs +
                                  QString(6001, u'w')}) {
    pane.SetText(text);
    EXPECT_EQ(pane.Text(), text);
    EXPECT_EQ(pane.FileBytes(), textfiles::EncodeForFile(text));
  }
}

// A long line is laid out only as far as the pane shows it, and edits at
// the edges of its pieces act on the line as one.
TEST(TextPaneEdit, LongLinesAreLaidOutAsFarAsShown) {
  TextPaneEdit pane;
  pane.show();
  QString line;
  while (line.size() < 200000) line += u"Kaffe stor "_qs;
  pane.SetText(line + u"\r\nsist"_qs);
  pane.viewport()->repaint();
  // A piece of the line fills dozens of rows once laid out; one not yet laid
  // out counts a single row.
  const int firstRows = pane.document()->firstBlock().layout()->lineCount();
  EXPECT_GT(firstRows, 10);
  EXPECT_LT(firstRows, 200) << "the whole line was laid out at once";
  const QTextBlock middle = pane.document()->findBlockByNumber(pane.document()->blockCount() / 2);
  EXPECT_LE(middle.layout()->lineCount(), 1) << "the line far below the pane was laid out";
  EXPECT_EQ(pane.Text(), line + u"\r\nsist"_qs);

  // Where the second piece begins in the line; the pieces are alike.
  const qsizetype cut = pane.document()->firstBlock().length() - 1;
  ASSERT_GE(cut, TextPaneEdit::kPieceChars);
  EXPECT_EQ(line[cut - 1], u' ') << "cut after a blank";
  auto keyAt = [&](qsizetype documentPosition, Qt::Key key) {
    QTextCursor cursor = pane.textCursor();
    cursor.setPosition(static_cast<int>(documentPosition));
    pane.setTextCursor(cursor);
    QTest::keyClick(&pane, key);
  };
  QString expected = line;
  keyAt(cut + 1, Qt::Key_Backspace);  // the second piece's start
  expected.remove(cut - 1, 1);
  EXPECT_EQ(pane.Text(), expected + u"\r\nsist"_qs);
  keyAt(2 * cut - 1, Qt::Key_Delete);  // the end of the joined first two pieces
  expected.remove(2 * cut - 1, 1);
  EXPECT_EQ(pane.Text(), expected + u"\r\nsist"_qs);
  expected = pane.Text();
  keyAt(10, Qt::Key_Return);
  expected.insert(10, u"\r\n"_qs);
  EXPECT_EQ(pane.Text(), expected);
  // Inside a later piece: where that is in the text, counted over the
  // paragraphs before it (a continuing one adds no break).
  const int at = static_cast<int>(3 * cut + 50);
  qsizetype inText = 0;
  for (QTextBlock block = pane.document()->firstBlock(); !block.contains(at); block = block.next()) {
    inText += block.length() - 1;
    if (!block.next().blockFormat().boolProperty(TextPaneEdit::kContinuesLine)) inText += 2;
  }
  inText += at - pane.document()->findBlock(at).position();
  keyAt(at, Qt::Key_Return);
  expected.insert(inText, u"\r\n"_qs);
  EXPECT_EQ(pane.Text(), expected);
  EXPECT_EQ(pane.FileBytes(), textfiles::EncodeForFile(expected));
}

TEST(TextPaneEdit, EnterAndShiftEnterInsertALineBreak) {
  TextPaneEdit pane;
  pane.show();
  pane.setFocus();
  QTest::keyClicks(&pane, u"a"_qs);
  QTest::keyClick(&pane, Qt::Key_Return);
  QTest::keyClicks(&pane, u"b"_qs);
  QTest::keyClick(&pane, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(&pane, u"c"_qs);
  EXPECT_EQ(pane.Text(), u"a\r\nb\r\nc"_qs);
  EXPECT_EQ(pane.FileBytes(), "a\r\nb\r\nc");
}

class KeyFileComboBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_.addItems({u"Tangenter.txt"_qs, u"Tangenter260.txt"_qs, u"Tangenter280.txt"_qs});
    list_.setCurrentIndex(0);
    list_.show();
    list_.lineEdit()->setFocus();
  }
  void Type(const QString& keys) { QTest::keyClicks(&list_, keys); }

  KeyFileComboBox list_;
  QSignalSpy chosen_{&list_, &KeyFileComboBox::EntryChosen};
};

TEST_F(KeyFileComboBoxTest, SelectingFromCodeRunsNothing) {
  list_.setCurrentIndex(2);
  list_.setCurrentIndex(1);
  EXPECT_EQ(chosen_.count(), 0);
  EXPECT_EQ(list_.SelectedText(), u"Tangenter260.txt"_qs);
}

TEST_F(KeyFileComboBoxTest, TypingABeginningSelectsTheFirstSuchEntry) {
  list_.lineEdit()->selectAll();
  Type(u"tANGENTER"_qs);  // through the list, which hands the keys to its field  // the selected entry begins so: no change
  EXPECT_EQ(chosen_.count(), 0);
  EXPECT_EQ(list_.currentIndex(), 0);
  EXPECT_EQ(list_.lineEdit()->text(), u"Tangenter.txt"_qs);
  EXPECT_EQ(list_.lineEdit()->selectedText(), u".txt"_qs);

  Type(u"2"_qs);
  EXPECT_EQ(chosen_.count(), 1);
  EXPECT_EQ(list_.SelectedText(), u"Tangenter260.txt"_qs);
  EXPECT_EQ(list_.lineEdit()->text(), u"Tangenter260.txt"_qs);

  Type(u"8"_qs);
  EXPECT_EQ(chosen_.count(), 2);
  EXPECT_EQ(list_.SelectedText(), u"Tangenter280.txt"_qs);

  Type(u"x"_qs);  // no entry begins so: the selection stays
  EXPECT_EQ(chosen_.count(), 2);
  EXPECT_EQ(list_.SelectedText(), u"Tangenter280.txt"_qs);
  EXPECT_EQ(list_.lineEdit()->text(), u"Tangenter28x"_qs);
}

// Keys come through the list (which has the focus) or straight to its field.
TEST_F(KeyFileComboBoxTest, BackspaceLeavesNoEntrySelected) {
  for (QWidget* target : {static_cast<QWidget*>(&list_), static_cast<QWidget*>(list_.lineEdit())}) {
    list_.setCurrentIndex(0);
    list_.lineEdit()->end(false);
    QTest::keyClick(target, Qt::Key_Backspace);
    EXPECT_EQ(chosen_.count(), 0);
    EXPECT_EQ(list_.currentIndex(), -1);
    EXPECT_EQ(list_.SelectedText(), u""_qs);
    EXPECT_EQ(list_.lineEdit()->text(), u"Tangenter.tx"_qs);
  }
}

TEST_F(KeyFileComboBoxTest, DeleteErasesTheCompletion) {
  list_.lineEdit()->selectAll();
  QTest::keyClicks(&list_, u"tangenter2"_qs);
  ASSERT_EQ(list_.lineEdit()->text(), u"Tangenter260.txt"_qs);
  QTest::keyClick(&list_, Qt::Key_Delete);
  EXPECT_EQ(list_.lineEdit()->text(), u"Tangenter2"_qs);
  EXPECT_EQ(list_.SelectedText(), u"Tangenter260.txt"_qs);
  EXPECT_EQ(chosen_.count(), 1);
}

TEST_F(KeyFileComboBoxTest, ArrowKeysChangeTheEntry) {
  QTest::keyClick(&list_, Qt::Key_Down);
  EXPECT_EQ(chosen_.count(), 1);
  EXPECT_EQ(list_.SelectedText(), u"Tangenter260.txt"_qs);
  QTest::keyClick(&list_, Qt::Key_Down);
  QTest::keyClick(&list_, Qt::Key_Down);  // already the last: no change
  EXPECT_EQ(chosen_.count(), 2);
  QTest::keyClick(&list_, Qt::Key_Return);  // the edit field names the selected entry
  EXPECT_EQ(chosen_.count(), 2);
}

TEST_F(KeyFileComboBoxTest, ChoosingFromTheDroppedListCountsOnlyAChange) {
  list_.showPopup();
  QTest::keyClick(list_.view(), Qt::Key_Return);  // the entry already selected
  EXPECT_EQ(chosen_.count(), 0);
  list_.showPopup();
  QTest::keyClick(list_.view(), Qt::Key_Down);
  QTest::keyClick(list_.view(), Qt::Key_Return);
  EXPECT_EQ(chosen_.count(), 1);
  EXPECT_EQ(list_.SelectedText(), u"Tangenter260.txt"_qs);
}

}  // namespace
