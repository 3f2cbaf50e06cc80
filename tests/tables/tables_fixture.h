// A data directory C:\Morvalla on a throw-away drive layout, with a fresh
// engine session, for the tests of the statements and data-access classes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "tables/engine/engine_errors.h"
#include "tables/engine/executor.h"
#include "tables/engine/session.h"
#include "tables/engine/table.h"
#include "tests/support/qt_print.h"
#include "tests/support/temp_layout.h"
#include "tests/support/win_names.h"
#include "tests/tables/engine/engine_test_util.h"  // PrintTo for values, BuildIndex

namespace tablestest {

namespace te = tables::engine;

inline const QString kDir = QStringLiteral("C:\\Morvalla");

class TablesTest : public ::testing::Test {
 protected:
  TablesTest() {
    layout_.MakeDir("Morvalla");
    te::Session::Get().ResetForTest();
  }
  ~TablesTest() override { te::Session::Get().ResetForTest(); }

  // Runs statement text in C:\Morvalla.
  static void Sql(const QString& text) { te::Execute(testsupport::WinFolder(kDir), text); }

  static QString Path(const char* file) { return kDir + u'\\' + QString::fromUtf8(file); }

  static std::vector<te::Record> ReadAll(const QString& name, const QString& password = QString()) {
    te::OpenOptions options;
    options.password = password;
    std::unique_ptr<te::Table> table = te::Table::Open(testsupport::WinFile(name), options);
    std::vector<te::Record> out;
    std::unique_ptr<te::Cursor> cursor = table->Scan();
    te::Record r;
    while (cursor->Next(&r)) out.push_back(r);
    return out;
  }

  // The message of the EDBEngineError or EDatabaseError `action` throws, or
  // "(no failure)".
  static QString FailureOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const te::EDatabaseError& e) {
      return e.Message();
    }
    return QStringLiteral("(no failure)");
  }

  testsupport::TempLayout layout_;
};

}  // namespace tablestest
