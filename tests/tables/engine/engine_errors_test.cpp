// The engine's failures: the text of a component's failed check and the
// rules by which an engine error's text is built from its entries.
#include "tables/engine/engine_errors.h"

#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

using tables::engine::EDBEngineError;
using tables::engine::EngineErrorEntry;

namespace {

// The text lookup handed to BuildMessage: text for four codes, and an empty string for any other,
// as for 0x12AB and 0x2F01 below.
QString EngineText(std::uint16_t code) {
  switch (code) {
    case 0x2701: return QStringLiteral("Table does not exist.");
    case 0x2601: return QStringLiteral("Key violation.");
    case 0x2EC4: return QStringLiteral("Not shown.");
    case 0x3303: return QStringLiteral("Table is busy.");
    default: return QString();
  }
}

// The component's name comes first, then a colon and a space, then the text.
TEST(EngineFailures, DatabaseErrorNamesItsComponent) {
  EXPECT_EQ(tables::engine::EDatabaseError::ForComponent(QStringLiteral("Query1"),
                                                         QStringLiteral("Field 'Vara' not found"))
                .Message(),
            QStringLiteral("Query1: Field 'Vara' not found"));
}

TEST(EngineErrorMessage, BuildingRules) {
  const struct {
    const char* name;
    std::uint16_t code;
    std::vector<EngineErrorEntry> entries;
    // With started false the message is the initialization failure with the code in four hex
    // digits, except for 0x2F01.
    bool started;
    const char* expected;
  } cases[] = {
      {"code text then context", 0x2701, {{0x2701, 0, QStringLiteral("  C:\\M\\Kassa.DB ")}}, true,
       "Table does not exist.\r\nC:\\M\\Kassa.DB"},
      {"duplicates ignore case", 0x2701,
       {{0x2701, 0, QStringLiteral("TABLE DOES NOT EXIST.")}, {0x3303, 0, QString()}}, true,
       "Table does not exist.\r\nTable is busy."},
      {"native entries give no code text", 0x2601, {{0x3303, 7, QStringLiteral("ctx")}}, true,
       "Key violation.\r\nctx"},
      {"0x2EC4 shows only contexts", 0x2EC4, {{0x2701, 0, QStringLiteral("only this")}}, true,
       "only this"},
      {"no line at all", 0x12AB, {}, true, "BDE error $12AB"},
      {"not started", 0x0002, {}, false,
       "An error occurred while attempting to initialize the Borland Database Engine (error "
       "$0002)"},
      {"0x2F01 keeps its own text", 0x2F01, {}, false, "BDE error $2F01"},
  };
  // Worked rules: a context is trimmed, an entry whose text equals an earlier line ignoring case
  // is dropped, an entry with a nonzero second field adds only its context, 0x2EC4 leaves out its
  // own text, and a code with no text and no entries falls back to "BDE error $12AB".
  for (const auto& c : cases) {
    EXPECT_EQ(EDBEngineError::BuildMessage(c.code, c.entries, EngineText, c.started),
              QString::fromUtf8(c.expected))
        << c.name;
  }
}

}  // namespace
