// Sort orders (the language drivers named by header byte 0x29 and the sort
// order name) and what is known of how each one orders Alpha text in keys.
//
// Every other field type is encoded so that its bytes give its order in
// every sort order. How a driver orders text is documented nowhere; what the
// vendor's files show is kept here as a set of rules per sort order: the
// rules that order every key list of those files as the files do
// (tables/engine/README.md names the files). A sort order that no file shows
// keeps every plausible rule. The engine writes an order of keys only where
// all rules of the set agree (key_collation.h).
//
// A set without rules means that nothing is known of the order: keys whose
// order depends on their text are never ordered. That is the case for sort
// order ids not listed and for code pages with characters of two bytes.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace tables::engine {

// How a rule orders the text of one Alpha field.
enum class TextOrder : std::uint8_t {
  // The bytes of the text in the table's code page.
  kBytes,
  // The bytes the text has in code page 850; characters 850 lacks have no
  // place.
  kBytesIn850,
  // Letters of either case as one (each taken as its upper or lower case
  // letter), by the code page's byte of that letter; texts equal so are
  // ordered by the letter case of the first letter where they differ.
  kCaseFolded,
  // Letters as their base letters without accents, case folded as above;
  // texts equal so are ordered by their case-folded letters (accents, by
  // byte), then by letter case.
  kAccentsFolded,
  // The collation that ICU gives for `locale`, at the strength that tells
  // letter case apart.
  kCollator,
};

struct TextRule {
  TextOrder order = TextOrder::kBytes;
  // kCaseFolded, kAccentsFolded: letters are taken as upper case letters
  // (else as lower case ones).
  bool foldToUpper = false;
  // kCaseFolded, kAccentsFolded, kCollator: of two texts that differ only in
  // letter case the one with the upper case letter comes first.
  bool upperFirst = false;
  // kCaseFolded, kAccentsFolded: texts that are equal but for accents or
  // letter case are ordered only when every field of the key is equal so
  // (else before the next field of the key is looked at).
  bool tiesAfterKey = false;
  // kCollator: spaces and punctuation are passed over.
  bool ignorePunctuation = false;
  // kCollator: the ICU locale ("" for the root collation).
  const char* locale = "";
};

// A readable name of the rule, as tables/engine/README.md uses it.
QString RuleName(const TextRule& rule);

struct SortOrder {
  std::uint8_t id = 0;
  const char* name = "";
  // The first rule gives the order that is written; the others must agree.
  std::vector<TextRule> rules;
};

// The sort order with header byte `id`; an id not listed has no rules.
const SortOrder& SortOrderOf(std::uint8_t id);

// Tests: while it lives, sort order `id` has `rules` in place of its own
// (collations made meanwhile keep them).
class ScopedSortOrderRules {
 public:
  ScopedSortOrderRules(std::uint8_t id, std::vector<TextRule> rules);
  ~ScopedSortOrderRules();
  ScopedSortOrderRules(const ScopedSortOrderRules&) = delete;
  ScopedSortOrderRules& operator=(const ScopedSortOrderRules&) = delete;

 private:
  std::uint8_t id_;
};

}  // namespace tables::engine
