/*
 * Checks the texts of the platform exception types and the inner cause an Exception carries. File
 * errors put the quoted file name before the text of a system error code, a conversion error
 * quotes the value given, and EInOutError turns an I/O code into a fixed text or a numbered
 * fallback.
 */
#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

namespace {

TEST(Catalogue, TextsOfEachKind) {
  // Code 2 gives "The file cannot be found" and code 5 below gives "Access is denied", each after
  // the quoted name.
  EXPECT_EQ(platform::EFOpenError::ForFile(QStringLiteral("C:\\M\\Logo0.jpg"), 2).Message(),
            QStringLiteral("Cannot open file \"C:\\M\\Logo0.jpg\". The file cannot be found"));
  EXPECT_EQ(platform::EFCreateError::ForFile(QStringLiteral("C:\\x"), 5).Message(),
            QStringLiteral("Cannot create file \"C:\\x\". Access is denied"));
  EXPECT_EQ(platform::EConvertError::InvalidInteger(QStringLiteral("1x")).Message(),
            QStringLiteral("''1x'' is not a valid integer value"));
  // Codes 3, 21 and 32 have no text of their own and fall back to "I/O error" with the number;
  // ErrorCode returns the code given.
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

TEST(Exception, CarriesItsInnerCause) {
  platform::Exception outer(QStringLiteral("outer"));
  // The inner cause is held as an exception_ptr, so rethrowing it recovers its own type and
  // message.
  outer.SetInner(std::make_exception_ptr(platform::EWriteError()));
  try {
    std::rethrow_exception(outer.Inner());
  } catch (const platform::EWriteError& inner) {
    EXPECT_EQ(inner.Message(), QStringLiteral("Stream write error"));
  }
  // what() gives the outer message, not the inner one.
  EXPECT_STREQ(outer.what(), "outer");
}

}  // namespace
