#include "tables/dataset.h"

#include <gtest/gtest.h>

#include "platform/exceptions.h"
#include "tests/support/qt_print.h"

namespace {

// A data set that a test can open without a table behind it.
class OpenableQuery : public tables::TQuery {
 public:
  using TQuery::TQuery;
  void OpenForTest() { SetActive(true); }
};

TEST(DataSet, DatabaseNameOnlyWhileClosed) {
  OpenableQuery query(QStringLiteral("Query1"));
  query.SetDatabaseName(QStringLiteral("C:\\Morvalla"));
  query.OpenForTest();
  query.SetDatabaseName(QStringLiteral("C:\\Morvalla"));  // the same name is always accepted
  try {
    query.SetDatabaseName(QStringLiteral("C:\\Other"));
    ADD_FAILURE() << "accepted while open";
  } catch (const platform::EDatabaseError& e) {
    EXPECT_EQ(e.Message(),
              QStringLiteral("Query1: Cannot perform this operation on an open dataset"));
  }
  EXPECT_EQ(query.DatabaseName(), QStringLiteral("C:\\Morvalla"));
  // Replacing the statement closes the result, and then the name is taken.
  query.SetSQL({QStringLiteral("select * from Tangenter")});
  EXPECT_FALSE(query.Active());
  query.SetDatabaseName(QStringLiteral("C:\\Other"));
  EXPECT_EQ(query.DatabaseName(), QStringLiteral("C:\\Other"));
}

}  // namespace
