/*
 * Decodes file bytes into pane text and encodes pane text back into bytes for a file. Decoding
 * chooses UTF-8, UTF-16 LE or UTF-16 BE by a leading byte-order mark and code page 1252 otherwise,
 * and turns every lone CR, lone LF and CR LF into CR LF. Invalid UTF-8 after a UTF-8 mark makes
 * DecodeFileBytes return false and leave its output as it was. Both encoders write code page 1252
 * with a best-fit letter or "?". Only the editor variant turns U+2028 and U+2029 into CR LF.
 */
#include "textfiles/text_codec.h"

#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

using textfiles::DecodeFileBytes;

namespace {

// Built from ints so that NUL bytes and bytes above 0x7F go in as given. A QByteArray made from a
// string literal would stop at the first zero, such as the high byte of UTF-16 'a'.
QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray bytes;
  for (int v : values) bytes.append(static_cast<char>(v));
  return bytes;
}

TEST(TextCodec, DecodesByMarkAndMakesBreaksCrLf) {
  // "LF CR" is two breaks because LF is a break of its own and the CR after it starts another. In
  // "CR CR LF" the first CR stands alone and the CR LF pair counts once, giving two breaks. Two
  // bytes EF BB are too short for the UTF-8 mark, so they decode as code page 1252.
  const struct {
    const char* what;
    QByteArray bytes;
    QString text;
  } cases[] = {
      {"empty file", "", u""_qs},
      {"ANSI, CR LF kept", "a\r\nb\r\n", u"a\r\nb\r\n"_qs},
      {"no final break", "a\r\nb", u"a\r\nb"_qs},
      {"LF only", "a\nb\n", u"a\r\nb\r\n"_qs},
      {"CR only", "a\rb\r", u"a\r\nb\r\n"_qs},
      {"LF CR is two breaks", "a\n\rb", u"a\r\n\r\nb"_qs},
      {"CR CR LF", "\r\r\n", u"\r\n\r\n"_qs},
      {"mixed", "\n\r\n\r", u"\r\n\r\n\r\n"_qs},
      {"ANSI letters and euro", Bytes({'k', 0xE5, 0xE4, 0xF6, 0x80}), u"kåäö€"_qs},
      {"the five undefined 1252 bytes", Bytes({0x81, 0x8D, 0x8F, 0x90, 0x9D}),
       u"\u0081\u008D\u008F\u0090\u009D"_qs},
      {"shorter than a mark", Bytes({0xEF, 0xBB}), u"ï»"_qs},
      {"lone FF", Bytes({0xFF}), u"ÿ"_qs},
      {"UTF-16 LE", Bytes({0xFF, 0xFE, 'a', 0, 0xE5, 0, '\n', 0}), u"aå\r\n"_qs},
      {"UTF-16 LE mark only", Bytes({0xFF, 0xFE}), u""_qs},
      {"UTF-16 LE odd last byte dropped", Bytes({0xFF, 0xFE, 'a', 0, 'b'}), u"a"_qs},
      {"UTF-16 LE surrogate pair", Bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}), u"\U0001F600"_qs},
      {"UTF-16 BE", Bytes({0xFE, 0xFF, 0, 'a', 0, 0xF6, 0, '\r'}), u"aö\r\n"_qs},
      {"UTF-16 BE odd last byte dropped", Bytes({0xFE, 0xFF, 0, 'a', 0}), u"a"_qs},
      {"UTF-8", Bytes({0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA5, '\n', 0xE2, 0x82, 0xAC}), u"aå\r\n€"_qs},
      {"UTF-8 second mark is text", Bytes({0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF, 'a'}), u"\uFEFFa"_qs},
      {"UTF-8 mark only", Bytes({0xEF, 0xBB, 0xBF}), u""_qs},
  };
  for (const auto& c : cases) {
    // The output is preset, so cases that expect an empty result still show that the decoder
    // overwrote it.
    QString text = u"untouched"_qs;
    EXPECT_TRUE(DecodeFileBytes(c.bytes, &text)) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
  }
}

TEST(TextCodec, InvalidUtf8AfterTheMarkFailsAndLeavesTheText) {
  const struct {
    const char* what;
    QByteArray rest;
  } cases[] = {
      {"cut-off sequence", Bytes({'a', 0xC3})},
      {"overlong form", Bytes({0xC0, 0xAF})},
      {"surrogate", Bytes({0xED, 0xA0, 0x80})},
      {"above U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80})},
      {"stray continuation byte", Bytes({'a', 0x80, 'b'})},
      {"ANSI letter", Bytes({'k', 0xE5})},
  };
  for (const auto& c : cases) {
    QString text = u"before"_qs;
    // Each case starts with the UTF-8 mark, which commits decoding to UTF-8. In "ANSI letter",
    // 0xE5 is a lead byte with no continuation bytes after it.
    EXPECT_FALSE(DecodeFileBytes(Bytes({0xEF, 0xBB, 0xBF}) + c.rest, &text)) << c.what;
    EXPECT_EQ(text, u"before"_qs) << c.what;
  }
}

TEST(TextCodec, EncodesAnsiWithSubstitutes) {
  const struct {
    QString text;
    QByteArray bytes;
  } cases[] = {
      {u"kåäö€\r\n"_qs, Bytes({'k', 0xE5, 0xE4, 0xF6, 0x80, '\r', '\n'})},
      {u"\u0081\u008D\u008F\u0090\u009D"_qs, Bytes({0x81, 0x8D, 0x8F, 0x90, 0x9D})},
      {u"ăŐ"_qs, "aO"},                  // best fit: the base letter
      {u"\u2212"_qs, "-"},               // best fit without decomposition
      {u"\u4E2D\U0001F600"_qs, "??"},    // none: one "?" per character
      {u"a\nb"_qs, "a\nb"},              // breaks as held
  };
  for (const auto& c : cases) {
    // Text without U+2028 or U+2029 must give the same bytes from both encoders.
    EXPECT_EQ(textfiles::EncodeForFile(c.text), c.bytes) << c.text.toStdString();
    // An editor's text without separators encodes the same.
    EXPECT_EQ(textfiles::EncodeEditorTextForFile(c.text), c.bytes) << c.text.toStdString();
  }
}

TEST(TextCodec, EditorSeparatorsAreWrittenAsCrLf) {
  // Traced: å becomes 0xE5, each U+2029 becomes CR LF, b stays b, U+2028 becomes CR LF, ă takes
  // its best fit "a", and the final U+2029 becomes CR LF.
  EXPECT_EQ(textfiles::EncodeEditorTextForFile(u"å\u2029\u2029b\u2028ă\u2029"_qs),
            QByteArray("\xE5\r\n\r\nb\r\na\r\n"));
  EXPECT_EQ(textfiles::EncodeEditorTextForFile(u"\u2029\u2028"_qs), QByteArray("\r\n\r\n"));
  // The plain encoder has no separator rule, so U+2029 gets the "?" of a character that has no
  // best fit.
  EXPECT_EQ(textfiles::EncodeForFile(u"\u2029"_qs), QByteArray("?")) << "only for an editor's text";
}

}  // namespace
