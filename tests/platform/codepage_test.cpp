#include "platform/codepage.h"

#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

TEST(AnsiCodePage, EveryByteSurvivesARoundTrip) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
  const QString text = platform::AnsiToUnicode(all);
  ASSERT_EQ(text.size(), 256);
  EXPECT_EQ(platform::UnicodeToAnsi(text), all);
  // The undefined bytes become the control characters of the same value.
  for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(text[b].unicode(), b);
  EXPECT_EQ(text[0x80].unicode(), 0x20AC);  // euro sign
  EXPECT_EQ(text[0xE5], QChar(u'å'));
}

TEST(AnsiCodePage, SubstitutesWhatItCannotHold) {
  const struct {
    const char16_t* text;
    const char* bytes;
  } cases[] = {
      {u"Ång", "\xC5ng"},
      {u"ăȘő", "aSo"},       // base letters of decomposable characters
      {u"Łódź", "L\xF3" "dz"},  // ó is in 1252, Ł and ź are not
      {u"日本", "??"},
      {u"\U0001F600", "?"},   // one substitute for a surrogate pair
      {u"−5", "-5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::UnicodeToAnsi(QString::fromUtf16(c.text)), QByteArray(c.bytes))
        << QString::fromUtf16(c.text).toStdString();
  }
}
