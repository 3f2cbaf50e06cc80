// tabledump's output format, run as its own process.
#include <gtest/gtest.h>

#include <string>

#include "tables/engine/table.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_layout.h"
#include "tests/tables/engine/engine_test_util.h"
#include "tests/support/win_names.h"

namespace te = tables::engine;
using enginetest::Field;
using te::FieldType;
using te::Value;
using testsupport::ToolResult;

namespace {

// Runs the built tabledump binary as a child process with args as its command line and returns the
// status and output RunTool collects.
ToolResult Dump(const std::string& args) { return testsupport::RunTool(TABLEDUMP_PATH, args); }

TEST(TabledumpTest, PrintsFieldsAndRecordsInItsFormat) {
  testsupport::TempLayout layout;
  te::TableDef def;
  // One field of every type, so the header line shows each type code, such as A12 for a
  // 12-character alpha field or #2 for a BCD field with 2 decimals.
  def.fields = {Field("Id", FieldType::kAutoInc), Field("Name", FieldType::kAlpha, 12),
                 Field("Day", FieldType::kDate), Field("S", FieldType::kShort),
                 Field("I", FieldType::kLong), Field("N", FieldType::kNumber),
                 Field("M", FieldType::kMoney), Field("L", FieldType::kLogical),
                 Field("T", FieldType::kTime), Field("At", FieldType::kTimestamp),
                 Field("Dec", FieldType::kBcd, 2), Field("Y", FieldType::kBytes, 2),
                 Field("Memo", FieldType::kMemo, 15), Field("G", FieldType::kGraphic, 10)};
  def.keyFields = 1;
  te::Table::Create(testsupport::WinFile(QStringLiteral("C:\\Dump.DB")), def);
  {
    std::unique_ptr<te::Table> t =
        te::Table::Open(testsupport::WinFile(QStringLiteral("C:\\Dump.DB")), te::OpenOptions{true, {}});
    // Gives 12 values for 14 fields, so Memo and G stay empty. The expected line shows the output
    // rules: commas and quotes force quoting with doubled quotes, 1e20 prints as 1e+20, -3.5 pads
    // to -3.50, bytes print as hex, and the UTC timestamp has no zone suffix.
    t->Add({2, QString::fromUtf8("a,b \"q\" Så"), QDate(2024, 3, 9), -7, 123456, 0.1, 1e20, true,
            QTime(13, 5, 9, 45), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
            te::Decimal{QStringLiteral("-3.5")}, QByteArray("\xab\x01", 2)});
    // Added after Id 2 but dumped first, so rows come out in key order; only Id is set, giving "1"
    // followed by 13 empty fields.
    t->Add({1});
    // Closed before the separate tool process reads the file.
    t->Close();
  }
  const ToolResult r = Dump(layout.Host("Dump.DB"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Id:+,Name:A12,Day:D,S:S,I:I,N:N,M:$,L:L,T:T,At:@,Dec:#2,Y:Y2,Memo:M15,G:G10\n"
            "1,,,,,,,,,,,,,\n"
            "2,\"a,b \"\"q\"\" Så\",2024-03-09,-7,123456,0.1,1e+20,true,13:05:09.045,"
            "1999-12-31T23:59:59.999,-3.50,ab01,,\n");
}

TEST(TabledumpTest, ReportsEngineErrorsWithStatusOne) {
  testsupport::TempLayout layout;
  // 100 bytes of 0x01 do not form a valid header.
  layout.WriteFile("Bad.DB", QByteArray(100, '\x01'));
  const ToolResult bad = Dump(layout.Host("Bad.DB"));
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("Corrupt table/index header."), std::string::npos) << bad.out;
  const ToolResult missing = Dump(layout.Host("Nothing.DB"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("Table does not exist."), std::string::npos) << missing.out;
}

TEST(TabledumpTest, ARelativeNameWithoutAWorkingFolderIsReportedWithStatusOne) {
  testsupport::TempLayout layout;
  layout.MakeDir("Gone");
  const std::string gone = layout.Host("Gone");
  const ToolResult r =
      testsupport::RunTool("cd '" + gone + "' && rmdir '" + gone + "' && " TABLEDUMP_PATH, "Kassa.DB");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("\"Kassa.DB\": "), std::string::npos) << r.out;
}

}  // namespace
