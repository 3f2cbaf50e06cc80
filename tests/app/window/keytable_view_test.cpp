// "Visa Tangenter.DB" through the window, and the grid that shows the result:
// the caption as the state, fresh rows at each show, the failures, the
// columns and their default widths, the grid's read-only behaviour.
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>

#include <paradox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "tables/engine/executor.h"
#include "tables/engine/format.h"
#include "tables/engine/result_set.h"
#include "tests/tables/engine/pxpeer.h"
#include "tests/app/window/keytable_fixture.h"
#include "tests/support/win_names.h"

namespace {

namespace te = tables::engine;
using keytabletest::KeyTableWindow;

const QString kShow = QStringLiteral("Visa Tangenter.DB");
const QString kHide = QStringLiteral("D\u00F6lj Tangenter.DB");

class KeyTableView : public KeyTableWindow {
 protected:
  QAbstractItemModel* Model() { return form_->DBGrid1->model(); }
  QString Cell(int row, int column) { return Model()->index(row, column).data().toString(); }
  QStringList Titles() {
    QStringList titles;
    for (int i = 0; i < Model()->columnCount(); ++i) {
      titles << Model()->headerData(i, Qt::Horizontal).toString();
    }
    return titles;
  }
  // Shown on the window (the window itself is not on screen in the tests).
  bool Shown() { return form_->DBGrid1->isVisibleTo(form_.get()); }
  void Sql(const QString& text) { te::Execute(testsupport::WinFolder(QStringLiteral("C:\\Morvalla")), text); }
};

TEST_F(KeyTableView, ShowHideShowReadsAfresh) {
  WriteKeys("1,12,Kaffe\n2,3,Te\n");
  Click6();
  EXPECT_FALSE(Shown());
  Click7();
  EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  EXPECT_EQ(form_->Button7->text(), kHide);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Titles(), (QStringList{"Kassanr", "Tangent", "Vara"}));
  ASSERT_EQ(Model()->rowCount(), 2);
  EXPECT_EQ(Cell(0, 0), QStringLiteral("1"));
  EXPECT_EQ(Cell(0, 2), QStringLiteral("Kaffe"));
  EXPECT_EQ(Cell(1, 1), QStringLiteral("3"));

  Click7();
  EXPECT_EQ(form_->Button7->text(), kShow);
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(form_->Query1.Active()) << "the query keeps its result";

  // A record added meanwhile through Table1, which the build left open.
  form_->Table1.Append();
  form_->Table1.Fields(0).SetAsInteger(7);
  form_->Table1.Fields(1).SetAsInteger(7);
  form_->Table1.Fields(2).SetAsString(QStringLiteral("Mj\u00F6lk"));
  form_->Table1.Post();
  Click7();
  EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  EXPECT_TRUE(Shown());
  ASSERT_EQ(Model()->rowCount(), 3);
  EXPECT_EQ(Cell(2, 2), QStringLiteral("Mj\u00F6lk"));
}

TEST_F(KeyTableView, AShownResultIsClosedAndTheTableRebuilt) {
  // Query1's result reads the table; giving Query1 the creating statement
  // closes it before the old table is replaced, so the grid shows nothing
  // and the table is built anew.
  WriteKeys("1,12,Kaffe\n");
  Click6();
  Click7();
  WriteKeys("2,13,Te\n");
  messages_.clear();
  Click6();
  EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  EXPECT_EQ(messages_, QStringList{QStringLiteral("Tangent.DB skapad")});
  EXPECT_FALSE(form_->Query1.Active());
  EXPECT_EQ(Model()->columnCount(), 0);
  Click7();
  Click7();
  ASSERT_EQ(Model()->rowCount(), 1);
  EXPECT_EQ(Cell(0, 2), QStringLiteral("Te"));
}

TEST_F(KeyTableView, EmptyTableShowsTitlesOnly) {
  Click6();
  Click7();
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Titles(), (QStringList{"Kassanr", "Tangent", "Vara"}));
  EXPECT_EQ(Model()->rowCount(), 0);
  EXPECT_EQ(form_->DBGrid1->CurrentRow(), -1);
}

TEST_F(KeyTableView, FieldNamedInOtherCaseIsShown) {
  Sql(QStringLiteral("CREATE TABLE Tangenter ( Kassanr Integer, VARA Char(20))"));
  Click7();
  EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Titles(), (QStringList{"Kassanr", "VARA"}));
}

TEST_F(KeyTableView, MissingTableFailsAfterTheCaptionChanged) {
  Click7();
  ASSERT_EQ(failures_.size(), 1);
  EXPECT_EQ(form_->Button7->text(), kHide);
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(form_->Query1.Active());
  // The next click only hides; the one after runs the query again.
  Click7();
  EXPECT_EQ(failures_.size(), 1);
  EXPECT_EQ(form_->Button7->text(), kShow);
  Click6();
  Click7();
  EXPECT_EQ(failures_.size(), 1);
  EXPECT_TRUE(Shown());
}

TEST_F(KeyTableView, FailureKeepsAVisibleGridVisibleWithoutRows) {
  WriteKeys("1,1,A\n");
  Click6();
  Click7();
  ASSERT_TRUE(Shown());
  ASSERT_EQ(Model()->rowCount(), 1);
  // Another action (the sales table's) leaves the caption at "Visa" with the
  // grid shown; the table is gone meanwhile.
  form_->Button7->setText(kShow);
  form_->Query1.Close();
  ASSERT_EQ(platform::DeleteFile(testsupport::WinFile(QStringLiteral("C:\\Morvalla\\Tangenter.DB"))),
            platform::kOk);
  form_->Table1.Close();
  Click7();
  ASSERT_EQ(failures_.size(), 1);
  EXPECT_EQ(form_->Button7->text(), kHide);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Model()->rowCount(), 0);
}

TEST_F(KeyTableView, ResultWithoutVaraFails) {
  Sql(QStringLiteral("CREATE TABLE Tangenter ( Kassanr Integer, Text Char(20))"));
  Click7();
  EXPECT_EQ(failures_, QStringList{QStringLiteral("Query1: Field 'Vara' not found.")});
  EXPECT_EQ(form_->Button7->text(), kHide);
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(form_->Query1.Active());
}

TEST_F(KeyTableView, ValuesAsText) {
  // Another program's key table with a date field and blank values.
  std::string error;
  ASSERT_TRUE(pxpeer::Write(layout_.Host("Morvalla/Tangenter.DB"),
                            {{"Kassanr", pxfLong, 4}, {"Datum", pxfDate, 4}, {"Vara", pxfAlpha, 20}},
                            {{"-7", "2024-03-05", "Kaffe"}, {"~", "~", "~"}}, &error))
      << error;
  Click7();
  ASSERT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  ASSERT_EQ(Model()->rowCount(), 2);
  EXPECT_EQ(Cell(0, 0), QStringLiteral("-7"));
  EXPECT_EQ(Cell(0, 1), QLocale().toString(QDate(2024, 3, 5), QLocale::ShortFormat));
  EXPECT_EQ(Cell(0, 2), QStringLiteral("Kaffe"));
  for (int column = 0; column < 3; ++column) EXPECT_EQ(Cell(1, column), QString()) << column;
  const auto align = [&](int column) {
    return Model()->index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
  };
  EXPECT_EQ(align(0), Qt::AlignRight);
  EXPECT_EQ(align(1), Qt::AlignLeft);
  EXPECT_EQ(align(2), Qt::AlignLeft);
}

TEST_F(KeyTableView, ColumnWidthsFromTheFont) {
  Click6();
  Click7();
  dbgrid::TDBGrid* grid = form_->DBGrid1;
  EXPECT_EQ(grid->TitleFont().family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(grid->TitleFont().pixelSize(), 11);
  const int digit = QFontMetrics(grid->font()).horizontalAdvance(QLatin1Char('0'));
  ASSERT_GT(digit, 0);
  EXPECT_EQ(grid->columnWidth(0), digit * 10 + 4);
  EXPECT_EQ(grid->columnWidth(1), digit * 10 + 4);
  EXPECT_EQ(grid->columnWidth(2), digit * 20 + 4);

  // A title wider than the values: the title's width + 4.
  QFont bold = grid->font();
  bold.setBold(true);
  const QString title = QStringLiteral("Ett mycket l\u00E5ngt f\u00E4ltnamn");
  EXPECT_EQ(dbgrid::TDBGrid::DefaultColumnWidth(grid->font(), bold, title, 2),
            QFontMetrics(bold).horizontalAdvance(title) + 4);
  EXPECT_EQ(dbgrid::TDBGrid::DefaultColumnWidth(grid->font(), bold, QStringLiteral("V"), 20), digit * 20 + 4);
}

TEST_F(KeyTableView, GridIsReadOnlyAndTabMovesBetweenCells) {
  WriteKeys("1,1,A\n2,2,B\n");
  Click6();
  Click7();
  dbgrid::TDBGrid* grid = form_->DBGrid1;
  EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_FALSE(Model()->flags(Model()->index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_FALSE(Model()->setData(Model()->index(0, 0), QStringLiteral("9")));
  EXPECT_FALSE(Model()->insertRows(2, 1));
  EXPECT_FALSE(Model()->removeRows(0, 1));
  EXPECT_TRUE(grid->horizontalHeader()->sectionsMovable());
  EXPECT_EQ(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
  EXPECT_TRUE(grid->showGrid());

  EXPECT_EQ(grid->CurrentRow(), 0);
  EXPECT_EQ(grid->currentIndex().column(), 0);
  grid->setFocus();
  for (int column : {1, 2}) {
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(grid, &tab);
    EXPECT_EQ(grid->currentIndex().column(), column);
  }
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(grid, &down);
  EXPECT_EQ(grid->CurrentRow(), 1);
  EXPECT_EQ(Model()->headerData(1, Qt::Vertical).toString().isEmpty(), false) << "indicator on row 1";
  EXPECT_TRUE(Model()->headerData(0, Qt::Vertical).toString().isEmpty());
  // Moving below the last row adds none.
  QApplication::sendEvent(grid, &down);
  EXPECT_EQ(Model()->rowCount(), 2);
}

TEST_F(KeyTableView, RowsAreReadOnlyWhenShown) {
  QByteArray keys;
  for (int i = 0; i < 5000; ++i) keys += QByteArray::number(i) + ",1,Vara\n";
  WriteKeys(keys);
  Click6();
  Click7();
  form_->DBGrid1->grab();
  EXPECT_LT(form_->Query1.Result()->RowsRead(), 1000);
  // The view learns of more rows as it scrolls to the end, up to all.
  EXPECT_LT(Model()->rowCount(), 5000);
  while (Model()->canFetchMore(QModelIndex())) Model()->fetchMore(QModelIndex());
  ASSERT_EQ(Model()->rowCount(), 5000);
  EXPECT_EQ(Cell(4999, 0), QStringLiteral("4999"));
  form_->DBGrid1->scrollToBottom();
  form_->DBGrid1->grab();
  EXPECT_EQ(form_->Query1.Result()->RowsRead(), 5000);
}

// The table is damaged under the open result beyond the rows it has read
// (its first 256): the grid's next paint reads there and fails. The failure
// is shown once, after the paint, not at every repaint nor again while its
// box is open; the grid then shows the rows it has.
TEST_F(KeyTableView, ReadFailureWhilePaintingIsShownOnceAndTheRowsReadStay) {
  QByteArray keys;
  for (int i = 0; i < 600; ++i) keys += QByteArray::number(i) + ",1,Vara\n";
  WriteKeys(keys);
  Click6();
  Click7();
  dbgrid::TDBGrid* grid = form_->DBGrid1;
  grid->grab();
  ASSERT_EQ(form_->Query1.Result()->RowsRead(), 256);
  QByteArray table = layout_.ReadFile("Morvalla/Tangenter.DB");
  const auto* header = reinterpret_cast<const std::uint8_t*>(table.constData());
  const int headerSize = header[te::format::kHeaderSize] | header[te::format::kHeaderSize + 1] << 8;
  const int blockSize = 1024 * header[te::format::kBlockSizeCode];
  table.truncate(headerSize + 4 * blockSize);  // 72 rows a block: rows from 288 on are gone
  layout_.WriteFile("Morvalla/Tangenter.DB", table);

  // While the box is open the grid keeps painting.
  int openBoxes = 0;
  int deepest = 0;
  messages::ScopedMessageBoxHook hook([&](const messages::BoxRequest& request) {
    if (request.failure_box) failures_.append(request.text);
    ++openBoxes;
    deepest = std::max(deepest, openBoxes);
    grid->grab();
    QApplication::processEvents();
    --openBoxes;
    return 1;
  });
  grid->scrollToBottom();
  grid->grab();
  EXPECT_TRUE(failures_.isEmpty()) << "no box from inside the paint";
  grid->grab();
  QApplication::processEvents();
  ASSERT_EQ(failures_.size(), 1) << failures_.join(u'|').toStdString();
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(Model()->rowCount(), 256);
  EXPECT_EQ(Cell(255, 0), QStringLiteral("255"));
  grid->scrollToTop();
  grid->grab();
  grid->scrollToBottom();
  grid->grab();
  QApplication::processEvents();
  EXPECT_EQ(failures_.size(), 1);
}

}  // namespace
