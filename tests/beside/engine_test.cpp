// DROP TABLE and emptying through the engine beside another program that
// holds the table: refused with the busy failure, every file of the table
// keeps its bytes; once the holder has ended both go through.
#include <gtest/gtest.h>

#include <functional>

#include "tables/engine/engine_errors.h"
#include "tables/engine/executor.h"
#include "tables/engine/table.h"
#include "tests/beside/holder_fixture.h"
#include "tests/support/win_names.h"

namespace besidetest {
namespace {

namespace te = tables::engine;

// The folder and table file as the engine names them; as namespace constants the lambdas below use
// them without capturing anything.
const QString kDir = QStringLiteral("C:\\Morvalla");
const QString kKassa = QStringLiteral("C:\\Morvalla\\Kassa.DB");

// Runs `action` and returns the message of the EDatabaseError it throws, or "(no failure)" when it
// returns normally, so a refusal becomes text for startsWith; any other exception still escapes
// and fails the test.
QString FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const te::EDatabaseError& e) {
    return e.Message();
  }
  return QStringLiteral("(no failure)");
}

// One holder set-up and the file that the busy failure must name.
struct EngineCase {
  const char* name;
  Hold hold;
  const char* heldFile;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const EngineCase& c, std::ostream* os) { *os << c.name; }

// In the lock case "0:1" contains ':' and so stays an option, so only Kassa.DB becomes a path; the
// Kassa.PX case checks that holding the index file alone blocks both steps.
const EngineCase kEngineCases[] = {
    {"WindowsHoldsKassaDB", {true, {"Kassa.DB"}}, "Kassa.DB"},
    {"WindowsHoldsOnlyKassaPX", {true, {"Kassa.PX"}}, "Kassa.PX"},
    {"WindowsLocksKassaDB", {true, {"--lock", "0:1", "Kassa.DB"}}, "Kassa.DB"},
    {"NativeChildHoldsKassaDB", {false, {"Kassa.DB"}}, "Kassa.DB"},
};

class EngineBesideTest : public BesideSuite, public ::testing::WithParamInterface<EngineCase> {
 protected:
  // A fresh keyed table with one row for every case, so that emptying has a record to remove and
  // the snapshot has Kassa files to compare.
  void SetUp() override {
    te::Execute(testsupport::WinFolder(kDir),
                QStringLiteral("create table Kassa (Kassanr Integer, Vara Char(20), primary key (Kassanr))"));
    te::Execute(testsupport::WinFolder(kDir),
                QStringLiteral("insert into Kassa (Kassanr, Vara) values (1, 'Kaffe')"));
  }
};

TEST_P(EngineBesideTest, HeldTableIsNeitherEmptiedNorDropped) {
  REQUIRE_WINE_PEER();
  const EngineCase& c = GetParam();
  // Only files starting with "Kassa." are compared, so other files in the folder may change
  // without failing the test.
  const faulttest::Snapshot before = Only(Files(), {"Kassa."});
  std::unique_ptr<testsupport::ChildProcess> holder = StartHolder(c.hold);

  const QString busy = QStringLiteral("Table is busy.\r\nFile: C:\\Morvalla\\") + QString::fromLatin1(c.heldFile);
  // Both steps are tried while the holder runs; the drop is tried even after the emptying was
  // refused.
  const QString emptied = FailureOf([] { te::EmptyTableFiles(testsupport::WinFile(kKassa)); });
  EXPECT_TRUE(emptied.startsWith(busy)) << emptied.toStdString();
  const QString dropped =
      FailureOf([] { te::Execute(testsupport::WinFolder(kDir), QStringLiteral("drop table Kassa")); });
  EXPECT_TRUE(dropped.startsWith(busy)) << dropped.toStdString();
  const faulttest::Snapshot after = Only(Files(), {"Kassa."});
  EXPECT_EQ(before, after) << faulttest::DescribeDifference(before, after);

  // Once the holder has exited with 0, neither step may throw: an escaping EDatabaseError fails
  // the test.
  Release(*holder);
  te::EmptyTableFiles(testsupport::WinFile(kKassa));
  // Emptying keeps the table: it still opens, with no records.
  EXPECT_EQ(0u, te::Table::Open(testsupport::WinFile(kKassa), {})->RecordCount());
  te::Execute(testsupport::WinFolder(kDir), QStringLiteral("drop table Kassa"));
  EXPECT_FALSE(layout_.Exists("Morvalla/Kassa.DB"));
}

INSTANTIATE_TEST_SUITE_P(Holders, EngineBesideTest, ::testing::ValuesIn(kEngineCases),
                         [](const ::testing::TestParamInfo<EngineCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace besidetest
