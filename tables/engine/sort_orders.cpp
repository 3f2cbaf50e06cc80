#include "tables/engine/sort_orders.h"

#include <algorithm>
#include <initializer_list>
#include <map>

#include "tables/engine/format.h"

namespace tables::engine {

namespace f = format;

namespace {

// Every plausible rule for a driver whose text order no file shows: byte
// order; letter case folded, and accents and case folded, each to upper or
// lower case letters, with either case first on ties, ties broken within the
// field or after the whole key; and the collation ICU gives for each of
// `locales` with lower case first, upper case first and punctuation passed
// over.
std::vector<TextRule> OpenRules(std::initializer_list<const char*> locales, bool with850 = false) {
  std::vector<TextRule> rules{TextRule{}};
  for (TextOrder order : {TextOrder::kCaseFolded, TextOrder::kAccentsFolded}) {
    for (bool toUpper : {true, false}) {
      for (bool upperFirst : {true, false}) {
        for (bool afterKey : {false, true}) rules.push_back({order, toUpper, upperFirst, afterKey, false, ""});
      }
    }
  }
  for (const char* locale : locales) {
    rules.push_back({TextOrder::kCollator, false, false, false, false, locale});
    rules.push_back({TextOrder::kCollator, false, true, false, false, locale});
    rules.push_back({TextOrder::kCollator, false, false, false, true, locale});
  }
  if (with850) rules.push_back({TextOrder::kBytesIn850, false, false, false, false, ""});
  return rules;
}

std::vector<SortOrder> MakeSortOrders() {
  return {
      // The vendor's keys in this sort order are in byte order.
      {f::kSortAscii, "ascii", {TextRule{}}},
      // Windows drivers (code page 1252). ANSII850's name suggests the order
      // of code page 850, which joins the open rules.
      {f::kSortAnsii850, "ANSII850", OpenRules({""}, true)},
      {f::kSortDbWinWe0, "DBWINWE0", OpenRules({""})},
      {f::kSortDbWinUs0, "DBWINUS0", OpenRules({"en_US"})},
      {f::kSortAnsiIntl, "ANSIINTL", OpenRules({""})},
      // HP Roman-8.
      {f::kSortBlRom800, "BLROM800", OpenRules({""})},
      // DOS drivers; their ids are known from documents only.
      {f::kSortIntl, "intl", OpenRules({""})},
      {f::kSortNordan, "nordan", OpenRules({"da", "nb"})},
      {f::kSortNordan4, "nordan", OpenRules({"da", "nb"})},
      {f::kSortSwedfin, "swedfin", OpenRules({"sv", "fi"})},
      {f::kSortSpanish, "spanish", OpenRules({"es", "es@collation=traditional"})},
      // Code page 936 has characters of two bytes, which the folding rules
      // do not cover: nothing is known.
      {f::kSortChina, "china", {}},
  };
}

std::map<std::uint8_t, SortOrder>& Replaced() {
  static std::map<std::uint8_t, SortOrder> replaced;
  return replaced;
}

}  // namespace

QString RuleName(const TextRule& rule) {
  const auto caseFirst = [&] {
    return rule.upperFirst ? QStringLiteral("upper case first") : QStringLiteral("lower case first");
  };
  switch (rule.order) {
    case TextOrder::kBytes: return QStringLiteral("bytes");
    case TextOrder::kBytesIn850: return QStringLiteral("bytes in code page 850");
    case TextOrder::kCaseFolded:
    case TextOrder::kAccentsFolded:
      return QStringLiteral("%1 folded to %2, %3, ties %4")
          .arg(rule.order == TextOrder::kCaseFolded ? QStringLiteral("case") : QStringLiteral("accents and case"),
               rule.foldToUpper ? QStringLiteral("upper") : QStringLiteral("lower"), caseFirst(),
               rule.tiesAfterKey ? QStringLiteral("after the key") : QStringLiteral("within the field"));
    case TextOrder::kCollator:
      return QStringLiteral("ICU %1, %2")
          .arg(*rule.locale == '\0' ? QStringLiteral("root") : QString::fromLatin1(rule.locale),
               rule.ignorePunctuation ? QStringLiteral("punctuation ignored") : caseFirst());
  }
  return QString();
}

const SortOrder& SortOrderOf(std::uint8_t id) {
  static const std::vector<SortOrder> known = MakeSortOrders();
  static const SortOrder unknown;
  if (const auto replaced = Replaced().find(id); replaced != Replaced().end()) return replaced->second;
  const auto it = std::find_if(known.begin(), known.end(), [id](const SortOrder& s) { return s.id == id; });
  return it == known.end() ? unknown : *it;
}

ScopedSortOrderRules::ScopedSortOrderRules(std::uint8_t id, std::vector<TextRule> rules) : id_(id) {
  SortOrder order = SortOrderOf(id);
  order.rules = std::move(rules);
  Replaced()[id] = std::move(order);
}

ScopedSortOrderRules::~ScopedSortOrderRules() { Replaced().erase(id_); }

}  // namespace tables::engine
