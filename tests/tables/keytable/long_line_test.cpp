// Over-long key text lines: cut down to a few hundred bytes, they store the
// same record as the whole line, or fail on the same field.
#include "tables/keytable/long_line.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/exceptions.h"
#include "tables/keytable/key_line.h"
#include "tables/keytable/key_text_reader.h"
#include "tests/tables/tables_fixture.h"
#include "tests/support/win_names.h"

namespace {

namespace kt = tables::keytable;

// Returns a run of n copies of c, used to build lines far longer than the cut keeps.
QByteArray Many(char c, int n) { return QByteArray(n, c); }

// Split fills key when the line splits and failure when SplitKeyLine throws EConvertError, so a
// whole line and its cut form can be compared by value.
struct Outcome {
  std::optional<kt::KeyLine> key;
  QString failure;
};

// Only EConvertError is caught; any other exception still ends the test, so a cut line that fails
// in a different way is not hidden.
Outcome Split(QByteArrayView line) {
  try {
    return {kt::SplitKeyLine(line), {}};
  } catch (const platform::EConvertError& e) {
    return {std::nullopt, e.Message()};
  }
}

// One input line with a label for SCOPED_TRACE; what names the case in a failure report.
struct LineCase {
  const char* what;
  QByteArray line;
  // The failure's text when it differs from the whole line's (a field too
  // long to be named whole); empty otherwise.
  QByteArray cutFailure;
};

// z puts 5000 zeros inside or before a number. That is far more than the cut line keeps, so each
// case checks that dropped leading characters change neither the value nor the failure.
std::vector<LineCase> Cases() {
  const QByteArray z = Many('0', 5000);
  return {
      {"short line", "1,12,Kaffe, stor", {}},
      {"blanks before a number", Many(' ', 100000) + "1,2,V", {}},
      {"sign and zeros", "+" + z + "7,-" + z + "2147483648,V", {}},
      {"zeros after 0x", "0x" + z + "1F," + Many(' ', 70) + "$" + z + "FFFFFFFF,V", {}},
      {"zeros before x are no prefix", "00" + z + "x1,2,V", "''" + Many('0', 64) + "...''"},
      {"nine hex digits", "$" + z + "1FFFFFFFF,2,V", "''$" + Many('0', 63) + "...''"},
      {"decimal out of range", z + "2147483648,2,V", "''" + Many('0', 64) + "...''"},
      {"blank after a long number", Many(' ', 1000) + "1 ,2,V", "''" + Many(' ', 64) + "...''"},
      {"digits without end", Many('9', 100000) + ",2,V", "''" + Many('9', 64) + "...''"},
      {"long second field", "1," + Many(' ', 1000) + "5,V", {}},
      {"bad long second field", "1," + Many('x', 1000) + ",V", "''" + Many('x', 64) + "...''"},
      {"long Vara", "1,2," + Many('x', 100000), {}},
      {"long Vara with commas", "1,2,Kaffe, stor" + Many(',', 100000), {}},
      {"long Vara in UTF-8", "1,2," + QByteArray("\xC3\xA5").repeated(50000), {}},
      {"one comma", "1," + Many('9', 100000), {}},
      {"no comma", Many('9', 100000), {}},
  };
}

// For each case the whole line's Split outcome is the reference. The line is fed to LongLine in
// pieces of 1, 7 and 4096 bytes and then all at once, so the result must not depend on where the
// Feed calls break the input.
TEST(LongLine, CutLinesSplitAsTheWholeLine) {
  for (const LineCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    const Outcome whole = Split(c.line);
    for (qsizetype piece : {qsizetype{1}, qsizetype{7}, qsizetype{4096}, c.line.size()}) {
      SCOPED_TRACE(piece);
      kt::LongLine cut;
      cut.Reset();
      // The last piece is shorter. For example, a 16-byte line in pieces of 7 is fed as 7, 7 and 2
      // bytes.
      for (qsizetype at = 0; at < c.line.size(); at += piece) {
        cut.Feed(QByteArrayView(c.line).sliced(at, std::min(piece, c.line.size() - at)));
      }
      const QByteArrayView line = cut.Finish();
      // The cut line is bounded whatever the input length: twice kShownBytes plus 3 for the two
      // number fields, 2 for the commas, and kVaraBytes plus 3 for Vara.
      EXPECT_LE(line.size(), 2 * (kt::LongLine::kShownBytes + 3) + 2 + kt::LongLine::kVaraBytes + 3);
      const Outcome got = Split(line);
      // If one side splits and the other fails, the rest of this piece size is skipped, and the
      // cut line's failure text is printed.
      ASSERT_EQ(got.key.has_value(), whole.key.has_value()) << got.failure.toStdString();
      if (whole.key) {
        EXPECT_EQ(got.key->kassanr, whole.key->kassanr);
        EXPECT_EQ(got.key->tangent, whole.key->tangent);
        // Beyond its first 20 characters, the cut Vara may differ from the whole one.
        EXPECT_EQ(got.key->vara.left(20), whole.key->vara.left(20)) << "the field keeps 20";
      } else {
        // Where the failing field was too long to quote whole, the message quotes its cut form: 64
        // characters, then "...", inside doubled quotes.
        EXPECT_EQ(got.failure, c.cutFailure.isEmpty()
                                   ? whole.failure
                                   : QString::fromLatin1(c.cutFailure) +
                                         QStringLiteral(" is not a valid integer value"));
      }
    }
  }
}

class LongLineReader : public tablestest::TablesTest {};

// The reader hands an over-long line over cut down, and goes on with the
// next line after it; CR and Ctrl-Z keep their rules inside it.
TEST_F(LongLineReader, OverLongLinesComeBackCutDown) {
  const QByteArray vara = Many('x', 3 * 1024 * 1024);
  layout_.WriteFile("Morvalla/Lines.txt", "1,2," + vara + "\r\n" + Many(' ', 200000) +
                                              "3,4,Te\ra\x1a" + vara + "\n5,6,C");
  kt::KeyTextReader reader;
  reader.Open(testsupport::WinFile(tablestest::kDir + QStringLiteral("\\Lines.txt")));
  QList<QByteArray> lines;
  QByteArrayView line;
  while (reader.ReadLine(&line)) lines << line.toByteArray();
  reader.Close();
  ASSERT_EQ(lines.size(), 3);
  for (const QByteArray& l : lines) EXPECT_LT(l.size(), 300);
  const kt::KeyLine first = kt::SplitKeyLine(lines[0]);
  EXPECT_EQ(first.vara.left(20), QString(20, u'x'));
  const kt::KeyLine second = kt::SplitKeyLine(lines[1]);
  EXPECT_EQ(std::make_pair(second.kassanr, second.tangent), std::make_pair(3, 4));
  EXPECT_EQ(second.vara, QStringLiteral("Tea"));
  EXPECT_EQ(lines[2], "5,6,C");
}

}  // namespace
