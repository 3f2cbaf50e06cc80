#include "platform/strtoint.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace {

struct Case {
  const char* text;
  std::optional<std::int32_t> value;  // nullopt: the conversion fails
};

const Case kCases[] = {
    {"12", 12},
    {" 12", 12},
    {"   007", 7},
    {"+12", 12},
    {"-12", -12},
    {"12 ", std::nullopt},
    {"1 2", std::nullopt},
    {"\t12", std::nullopt},
    {"12\t", std::nullopt},
    {"- 12", std::nullopt},
    {"+-12", std::nullopt},
    {"--12", std::nullopt},
    {"", std::nullopt},
    {" ", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"$", std::nullopt},
    {"x", std::nullopt},
    {"0x", std::nullopt},
    {"-$", std::nullopt},
    {"1.0", std::nullopt},
    {"1e3", std::nullopt},
    {"abc", std::nullopt},
    {"\xc2\xbd", std::nullopt},  // a byte above 0x7F
    {"\xc3\xaf\xc2\xbb\xc2\xbf" "1", std::nullopt},  // a UTF-8 mark read as ANSI is no blank
    // Decimal range, both ends.
    {"2147483647", 2147483647},
    {"2147483648", std::nullopt},
    {"-2147483648", INT32_MIN},
    {"-2147483649", std::nullopt},
    {"0000000000002147483647", 2147483647},
    {"99999999999999999999", std::nullopt},
    // Hexadecimal prefixes and digits in either case.
    {"$1F", 31},
    {"x1F", 31},
    {"X1f", 31},
    {"0x1f", 31},
    {"0X1f", 31},
    {" $a", 10},
    {"-$1", -1},
    {"+$10", 16},
    {"$1G", std::nullopt},
    {"$1F ", std::nullopt},
    {"$ 1", std::nullopt},
    {"$-1", std::nullopt},
    {"0$1", std::nullopt},
    {"$0x1", std::nullopt},
    // 32-bit patterns: wrap from 80000000, ninth significant digit fails.
    {"$7FFFFFFF", 2147483647},
    {"$80000000", INT32_MIN},
    {"$FFFFFFFF", -1},
    {"0xffffffff", -1},
    {"-$FFFFFFFF", 1},
    {"$100000000", std::nullopt},
    {"$000000001", 1},
    {"$0", 0},
};

// Both forms, the text and its ANSI bytes, follow the one rule.
TEST(StrToInt, TableOfCases) {
  for (const Case& c : kCases) {
    const QString text = QString::fromUtf8(c.text);
    const QByteArray ansi = platform::UnicodeToAnsi(text);
    SCOPED_TRACE(c.text);
    const std::function<std::int32_t()> forms[] = {[&] { return platform::StrToInt(text); },
                                                   [&] { return platform::StrToInt(QByteArrayView(ansi)); }};
    for (const auto& convert : forms) {
      if (c.value) {
        EXPECT_EQ(convert(), *c.value);
        continue;
      }
      try {
        convert();
        ADD_FAILURE() << "accepted";
      } catch (const platform::EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("''") + text + QStringLiteral("'' is not a valid integer value"));
      }
    }
  }
}

}  // namespace
