// Keys in sort orders that may order text otherwise than by its bytes: what
// each rule does, and that the keyed writer and the index build write an
// order only where every rule of the table's sort order gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "tables/engine/charset.h"
#include "tables/engine/key_collation.h"
#include "tables/engine/key_order.h"
#include "tables/engine/sort_orders.h"
#include "tables/engine/table.h"
#include "tables/engine/table_check.h"
#include "tests/support/temp_layout.h"
#include "tests/tables/engine/engine_test_util.h"
#include "tests/support/win_names.h"

namespace te = tables::engine;
using enginetest::Field;
using te::FieldType;
using te::KeyCollation;
using te::TextOrder;
using te::TextRule;
using Order = te::KeyCollation::Order;

namespace {

std::shared_ptr<const te::Charset> Cp1252() { return te::Charset::For(1252, 0x4C); }

// Keys of one Alpha 12 field and, when `second` is given, a Long after it.
std::vector<std::uint8_t> Key(const char* text, std::optional<int> second = std::nullopt) {
  std::vector<std::uint8_t> key(second ? 16 : 12, 0);
  const QByteArray bytes = Cp1252()->Encode(QString::fromUtf8(text), 12);
  std::copy(bytes.begin(), bytes.end(), key.begin());
  if (second) {
    const auto v = static_cast<std::uint32_t>(*second) ^ 0x80000000U;
    for (int i = 0; i < 4; ++i) key[12 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  }
  return key;
}

TextRule Folded(TextOrder order, bool toUpper, bool upperFirst, bool afterKey = false) {
  return {order, toUpper, upperFirst, afterKey, false, ""};
}
TextRule Icu(const char* locale, bool upperFirst = false, bool ignorePunctuation = false) {
  return {TextOrder::kCollator, false, upperFirst, false, ignorePunctuation, locale};
}

TEST(TextRuleTest, EachRuleOrdersTextAsItsNameSays) {
  const TextRule bytes{};
  const TextRule in850{TextOrder::kBytesIn850, false, false, false, false, ""};
  struct Case {
    TextRule rule;
    const char* a;
    const char* b;
    Order expected;
  };
  const Case cases[] = {
      {bytes, "C", "b", Order::kLess},
      {bytes, "Äpple", "Banan", Order::kGreater},
      {Folded(TextOrder::kCaseFolded, true, true), "b", "C", Order::kLess},
      {Folded(TextOrder::kCaseFolded, true, true), "A", "a", Order::kLess},
      {Folded(TextOrder::kCaseFolded, true, false), "A", "a", Order::kGreater},
      {Folded(TextOrder::kCaseFolded, true, true), "Ärla", "ärla", Order::kLess},
      // "_" lies between the upper and the lower case letters.
      {Folded(TextOrder::kCaseFolded, true, true), "a_", "aB", Order::kGreater},
      {Folded(TextOrder::kCaseFolded, false, true), "a_", "aB", Order::kLess},
      // Accents kept: "á" is a letter after "z"; folded: an "a".
      {Folded(TextOrder::kCaseFolded, true, true), "á", "b", Order::kGreater},
      {Folded(TextOrder::kAccentsFolded, true, true), "á", "b", Order::kLess},
      {Folded(TextOrder::kAccentsFolded, true, true), "a", "á", Order::kLess},
      {Folded(TextOrder::kAccentsFolded, true, false), "á", "A", Order::kGreater},
      {Folded(TextOrder::kAccentsFolded, false, false), "Ab", "áa", Order::kGreater},
      {Icu(""), "Ärla", "Åsa", Order::kLess},
      {Icu("sv"), "Ärla", "Åsa", Order::kGreater},
      {Icu(""), "a", "A", Order::kLess},
      {Icu("", true), "a", "A", Order::kGreater},
      {Icu("", false, true), "K-100", "K100", Order::kEqual},
      {Icu(""), "K-100", "K100", Order::kLess},
      {in850, "ä", "å", Order::kLess},
      {in850, "Å", "ä", Order::kGreater},
      {bytes, "Å", "ä", Order::kLess},
      // Code page 850 has no "€": this rule cannot place it.
      {in850, "€", "a", Order::kUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(te::RuleName(c.rule).toStdString() + ": " + c.a + " / " + c.b);
    const KeyCollation collation({Field("Name", FieldType::kAlpha, 12)}, {c.rule}, QStringLiteral("T"), Cp1252());
    EXPECT_EQ(collation.Agree(Key(c.a).data(), Key(c.b).data()), c.expected);
  }
}

// Equal but for letter case: ties broken within the field, or only once the
// whole key is equal so.
TEST(TextRuleTest, TiesAreBrokenWithinTheFieldOrAfterTheKey) {
  const std::vector<te::FieldDef> fields = {Field("Name", FieldType::kAlpha, 12), Field("N", FieldType::kLong)};
  const std::vector<std::uint8_t> a = Key("A", 2), b = Key("a", 1);
  for (TextOrder order : {TextOrder::kCaseFolded, TextOrder::kAccentsFolded}) {
    const KeyCollation within(fields, {Folded(order, true, true, false)}, QStringLiteral("T"), Cp1252());
    const KeyCollation after(fields, {Folded(order, true, true, true)}, QStringLiteral("T"), Cp1252());
    EXPECT_EQ(within.Agree(a.data(), b.data()), Order::kLess);
    EXPECT_EQ(after.Agree(a.data(), b.data()), Order::kGreater);
  }
}

// The order of two keys is known only where every rule gives it; keys that
// differ first outside their text are ordered by their bytes under any rule,
// even in a sort order of which nothing is known.
TEST(KeyCollationTest, KnowsAnOrderOnlyWhereEveryRuleGivesIt) {
  const std::vector<te::FieldDef> fields = {Field("Name", FieldType::kAlpha, 12), Field("N", FieldType::kLong)};
  const KeyCollation both(fields, {TextRule{}, Icu("")}, QStringLiteral("T"), Cp1252());
  const KeyCollation none(fields, {}, QStringLiteral("T"), Cp1252());
  struct Case {
    std::vector<std::uint8_t> a, b;
    Order both, none;
  };
  const Case cases[] = {
      {Key("Berg", 1), Key("Lind", 1), Order::kLess, Order::kUnknown},
      {Key("Lind", 1), Key("Berg", 1), Order::kGreater, Order::kUnknown},
      {Key("b", 1), Key("C", 1), Order::kUnknown, Order::kUnknown},
      {Key("b", 1), Key("b", 2), Order::kLess, Order::kLess},
      {Key("b", 1), Key("b", 1), Order::kEqual, Order::kEqual},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(both.Agree(c.a.data(), c.b.data()), c.both);
    EXPECT_EQ(none.Agree(c.a.data(), c.b.data()), c.none);
  }
  EXPECT_EQ(both.KeyText(Key("Åsa", 7).data()), QStringLiteral("(\"Åsa\", 7)"));
  // 'ascii' and keys without text are ordered by their bytes: no collation.
  EXPECT_EQ(KeyCollation::For(fields, 0x00, QStringLiteral("ascii"), Cp1252()), nullptr);
  EXPECT_EQ(KeyCollation::For({Field("N", FieldType::kLong)}, 0x40, QStringLiteral("DBWINWE0"), Cp1252()), nullptr);
  EXPECT_NE(KeyCollation::For(fields, 0x40, QStringLiteral("DBWINWE0"), Cp1252()), nullptr);
}

// ------------------------------------------------------------------ writing

struct SortOrderCase {
  std::uint8_t id;
  const char* name;
  unsigned codePage;
};
const SortOrderCase kSortOrders[] = {
    {0x00, "ascii", 437}, {0x11, "ANSII850", 1252}, {0x40, "DBWINWE0", 1252}, {0x4C, "DBWINUS0", 1252}};

te::TableDef DefIn(const SortOrderCase& s, std::vector<te::FieldDef> fields) {
  te::TableDef def;
  def.fields = std::move(fields);
  def.keyFields = 1;
  def.codePage = s.codePage;
  def.sortOrder = s.id;
  def.sortName = QString::fromLatin1(s.name);
  return def;
}

QStringList Texts(const std::vector<const char*>& texts) {
  QStringList out;
  for (const char* t : texts) out << QString::fromUtf8(t);
  return out;
}

// What a write or an index build did: the texts in the order written, or
// the failure's code and message.
struct Outcome {
  QStringList order;
  std::uint16_t error = 0;
  QString message;
};

Outcome Try(const std::function<QStringList()>& action) {
  Outcome out;
  try {
    out.order = action();
  } catch (const te::EDBEngineError& e) {
    out.error = e.ErrorCode();
    out.message = e.Message();
  }
  return out;
}

QStringList Column(const platform::FilePath& table, std::size_t field) {
  QStringList out;
  for (const te::Record& r : enginetest::ReadAll(table)) out << r[field].As<QString>();
  return out;
}

class SortOrderWriteTest : public ::testing::Test {
 protected:
  // A table keyed on Name (Alpha 12) in `s` holding `texts`: stored in one
  // flush, or one flush each (merged into the stored records).
  Outcome WriteKeyed(const SortOrderCase& s, const QStringList& texts, bool oneByOne) {
    Reset();
    te::Table::Create(kTable, DefIn(s, {Field("Name", FieldType::kAlpha, 12), Field("Qty", FieldType::kLong)}));
    return Try([&] {
      std::unique_ptr<te::Table> t = te::Table::Open(kTable, te::OpenOptions{true, {}});
      for (const QString& text : texts) {
        t->Add({text, 1});
        if (oneByOne) t->Flush();
      }
      t->Close();
      enginetest::ExpectIndexMatchesChain(*te::Table::Open(kTable));
      return Column(kTable, 0);
    });
  }

  // A table keyed on Id holding `texts` in Name, and its index over Name.
  Outcome BuildNameIndex(const SortOrderCase& s, const QStringList& texts) {
    Reset();
    te::Table::Create(kTable, DefIn(s, {Field("Id", FieldType::kLong), Field("Name", FieldType::kAlpha, 12)}));
    {
      std::unique_ptr<te::Table> t = te::Table::Open(kTable, te::OpenOptions{true, {}});
      for (int i = 0; i < texts.size(); ++i) t->Add({i + 1, texts[i]});
      t->Close();
    }
    return Try([&] {
      std::unique_ptr<te::Table> t = te::Table::Open(kTable);
      enginetest::BuildIndex(*t, QStringLiteral("C:\\S.X02"), QStringLiteral("Name"), {1});
      const std::vector<te::SecondaryIndexDef> defs = te::ListSecondaryIndexes(*t);
      EXPECT_EQ(te::CheckSecondaryIndex(*t, defs.at(0)), QStringList());
      return Column(testsupport::WinFile(QStringLiteral("C:\\S.X02")), 0);
    });
  }

  void Reset() {
    for (const char* file : {"S.DB", "S.PX", "S.X02", "S.Y02"}) std::filesystem::remove(layout_.Host(file));
  }

  testsupport::TempLayout layout_;
  const platform::FilePath kTable = testsupport::WinFile(QStringLiteral("C:\\S.DB"));
};

// Every sort order: keys that all its rules order alike are written in that
// order, by the keyed writer (in one flush and merged one by one) and by the
// index build; keys they order differently, ties included, are refused with
// the first two named. 'ascii' orders by bytes, as the vendor's files do.
TEST_F(SortOrderWriteTest, KeysAreWrittenWhereEveryRuleOrdersThemAlike) {
  struct Case {
    const char* what;
    std::vector<const char*> given;
    // ascii's order, and the Windows sort orders' (empty: refused, naming
    // `first` and `second`)
    std::vector<const char*> ascii, windows;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"capitalised names and codes", {"Lind", "K200", "Berg", "A12", "Björk", "Andersson", "K100"},
       {"A12", "Andersson", "Berg", "Björk", "K100", "K200", "Lind"},
       {"A12", "Andersson", "Berg", "Björk", "K100", "K200", "Lind"}, nullptr, nullptr},
      {"a text and a longer one it begins", {"Kaffe stor", "Kaffe"}, {"Kaffe", "Kaffe stor"},
       {"Kaffe", "Kaffe stor"}, nullptr, nullptr},
      {"a small letter after a capital", {"b", "C"}, {"C", "b"}, {}, "C", "b"},
      {"equal but for letter case", {"abc", "ABC"}, {"ABC", "abc"}, {}, "ABC", "abc"},
      {"a Swedish letter first", {"Äpple", "Banan"}, {"Banan", "Äpple"}, {}, "Banan", "Äpple"},
      {"equal but for a space", {"Kaffe2", "Kaffe 2"}, {"Kaffe 2", "Kaffe2"}, {}, "Kaffe 2", "Kaffe2"},
  };
  for (const SortOrderCase& s : kSortOrders) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(s.name) + ": " + c.what);
      const bool ascii = s.id == 0x00;
      const QStringList expected = Texts(ascii ? c.ascii : c.windows);
      const Outcome outcomes[] = {WriteKeyed(s, Texts(c.given), false), WriteKeyed(s, Texts(c.given), true),
                                  BuildNameIndex(s, Texts(c.given))};
      for (const Outcome& o : outcomes) {
        if (!expected.isEmpty()) {
          EXPECT_EQ(o.error, 0) << o.message.toStdString();
          EXPECT_EQ(o.order, expected);
          continue;
        }
        EXPECT_EQ(o.error, te::kNotSupported);
        EXPECT_TRUE(o.message.contains(QStringLiteral("The order of Alpha values in sort order %1 is not known")
                                           .arg(QString::fromLatin1(s.name))))
            << o.message.toStdString();
        const QString a = u'"' + QString::fromUtf8(c.first) + u'"', b = u'"' + QString::fromUtf8(c.second) + u'"';
        EXPECT_TRUE(o.message.contains(a) && o.message.contains(b) && o.message.indexOf(a) < o.message.indexOf(b))
            << o.message.toStdString();
      }
    }
  }
}

// Byte-identical keys are one key in every sort order.
TEST_F(SortOrderWriteTest, EqualKeysAreAKeyViolationInEverySortOrder) {
  for (const SortOrderCase& s : kSortOrders) {
    SCOPED_TRACE(s.name);
    for (bool oneByOne : {false, true}) {
      EXPECT_EQ(WriteKeyed(s, {QStringLiteral("Kaffe"), QStringLiteral("Te"), QStringLiteral("Kaffe")}, oneByOne).error,
                te::kKeyViolation);
    }
  }
}

// Where the first rule is not byte order, records go in its order: "b"
// before "C" with letter case folded; and a write that fails leaves the
// table as it was.
TEST_F(SortOrderWriteTest, RecordsGoInTheOrderOfTheFirstRuleNotByBytes) {
  const SortOrderCase us = kSortOrders[3];
  {
    te::ScopedSortOrderRules folded(us.id, {Folded(TextOrder::kCaseFolded, true, true)});
    const QStringList given = {QStringLiteral("b"), QStringLiteral("C"), QStringLiteral("a"), QStringLiteral("B")};
    const QStringList expected = {QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("C")};
    EXPECT_EQ(WriteKeyed(us, given, false).order, expected);
    EXPECT_EQ(WriteKeyed(us, given, true).order, expected);
    EXPECT_EQ(BuildNameIndex(us, given).order, expected);
    EXPECT_TRUE(te::CheckTable(kTable).findings.isEmpty());
    // Many records in random order, through a sort and block splits.
    QStringList many;
    for (int i = 0; i < 400; ++i) many << QStringLiteral("%1%2").arg(QChar(i % 2 == 0 ? u'k' : u'K')).arg((i * 7919) % 1000);
    QStringList sorted = many;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
      const int folded = QString::compare(a, b, Qt::CaseInsensitive);
      return folded != 0 ? folded < 0 : a < b;
    });
    EXPECT_EQ(WriteKeyed(us, many.mid(0, 150), false).order.size(), 150);
    {
      std::unique_ptr<te::Table> t = te::Table::Open(kTable, te::OpenOptions{true, {}});
      for (const QString& text : many.mid(150)) t->Add({text, 2});
      t->Close();
    }
    EXPECT_EQ(Column(kTable, 0), sorted);
    enginetest::ExpectIndexMatchesChain(*te::Table::Open(kTable));
  }
  te::ScopedSortOrderRules two(us.id, {Folded(TextOrder::kCaseFolded, true, true), Folded(TextOrder::kCaseFolded, true, false)});
  WriteKeyed(us, {QStringLiteral("a"), QStringLiteral("b")}, false);
  const QByteArray db = layout_.ReadFile("S.DB"), px = layout_.ReadFile("S.PX");
  std::unique_ptr<te::Table> t = te::Table::Open(kTable, te::OpenOptions{true, {}});
  EXPECT_EQ(enginetest::ErrorOf([&] { t->Insert({QStringLiteral("B"), 1}); }), te::kNotSupported);
  t->Close();
  EXPECT_EQ(layout_.ReadFile("S.DB"), db);
  EXPECT_EQ(layout_.ReadFile("S.PX"), px);
}

}  // namespace
