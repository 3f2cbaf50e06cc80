#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

using platform::EDBEngineError;
using platform::EngineErrorEntry;

namespace {

QString EngineText(std::uint16_t code) {
  switch (code) {
    case 0x2701: return QStringLiteral("Table does not exist.");
    case 0x2601: return QStringLiteral("Key violation.");
    case 0x2EC4: return QStringLiteral("Not shown.");
    case 0x3303: return QStringLiteral("Table is busy.");
    default: return QString();
  }
}

TEST(Catalogue, TextsOfEachKind) {
  EXPECT_EQ(platform::EFOpenError::ForFile(QStringLiteral("C:\\M\\Logo0.jpg"), 2).Message(),
            QStringLiteral("Cannot open file \"C:\\M\\Logo0.jpg\". The file cannot be found"));
  EXPECT_EQ(platform::EFCreateError::ForFile(QStringLiteral("C:\\x"), 5).Message(),
            QStringLiteral("Cannot create file \"C:\\x\". Access is denied"));
  EXPECT_EQ(platform::EConvertError::InvalidInteger(QStringLiteral("1x")).Message(),
            QStringLiteral("''1x'' is not a valid integer value"));
  EXPECT_EQ(platform::EJPEG(42).Message(), QStringLiteral("JPEG error #42"));
  EXPECT_EQ(platform::EInvalidGraphic::UnknownExtension(QStringLiteral("gif")).Message(),
            QStringLiteral("Unknown picture file extension (.gif)"));
  EXPECT_EQ(platform::EDatabaseError::ForComponent(QStringLiteral("Query1"),
                                                   QStringLiteral("Field 'Vara' not found"))
                .Message(),
            QStringLiteral("Query1: Field 'Vara' not found"));
  const struct {
    int code;
    const char* text;
  } io[] = {{2, "File not found"}, {3, "I/O error 3"}, {4, "Too many open files"},
            {5, "File access denied"}, {21, "I/O error 21"}, {32, "I/O error 32"},
            {100, "Read beyond end of file"}, {101, "Disk full"}, {106, "Invalid numeric input"}};
  for (const auto& c : io) {
    platform::EInOutError error(c.code);
    EXPECT_EQ(error.Message(), QString::fromUtf8(c.text));
    EXPECT_EQ(error.ErrorCode(), c.code);
  }
}

TEST(EngineErrorMessage, BuildingRules) {
  const struct {
    const char* name;
    std::uint16_t code;
    std::vector<EngineErrorEntry> entries;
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
  for (const auto& c : cases) {
    EXPECT_EQ(EDBEngineError::BuildMessage(c.code, c.entries, EngineText, c.started),
              QString::fromUtf8(c.expected))
        << c.name;
  }
}

TEST(Exception, CarriesItsInnerCause) {
  platform::Exception outer(QStringLiteral("outer"));
  outer.SetInner(std::make_exception_ptr(platform::EWriteError()));
  try {
    std::rethrow_exception(outer.Inner());
  } catch (const platform::EWriteError& inner) {
    EXPECT_EQ(inner.Message(), QStringLiteral("Stream write error"));
  }
  EXPECT_STREQ(outer.what(), "outer");
}

}  // namespace
