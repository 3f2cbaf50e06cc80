// The order of keys in a sort order whose text order is not byte order, and
// whether that order is known.
//
// A key is the leading fields of a record, compared field by field. Its
// non-Alpha fields compare by their bytes under every rule; its Alpha fields
// under each rule that the sort order keeps (sort_orders.h). The order of two
// keys is known when every rule puts them the same way, ties included: two
// keys that one rule takes as equal and another orders are of unknown order,
// and so are keys whose order depends on their text when the sort order has
// no rules. Byte-identical keys are equal under every rule.
//
// Every rule is a total order, so a list of keys is in the known order when
// each key and the next are; the engine writes a list only then, in the
// order of the first rule (which need not be byte order: "b" comes before
// "C" when letter case is folded).
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "tables/engine/header.h"
#include "tables/engine/sort_orders.h"
#include "tables/engine/value.h"

namespace tables::engine {

class Charset;

class KeyCollation {
 public:
  enum class Order { kLess, kEqual, kGreater, kUnknown };

  // The order of keys made of `keyFields` (laid out one after the other from
  // the key's start) in the sort order `sortOrder` named `sortName`, with
  // text in `charset`. Null when bytes alone order such keys: the sort order
  // orders text by its bytes ('ascii'), or no key field is an Alpha field.
  // Without `charset` (a code page ICU does not know) only byte order can
  // be evaluated, so only keys that differ first outside their text are
  // ordered.
  static std::shared_ptr<const KeyCollation> For(const std::vector<FieldDef>& keyFields, std::uint8_t sortOrder,
                                                 const QString& sortName, std::shared_ptr<const Charset> charset);
  // The same for the key of a table or index file: its first numKeyFields
  // fields.
  static std::shared_ptr<const KeyCollation> ForKeyOf(const TableHeader& header);

  // Keys ordered by `rules` (tests give their own).
  KeyCollation(const std::vector<FieldDef>& keyFields, std::vector<TextRule> rules, QString sortName,
               std::shared_ptr<const Charset> charset);
  ~KeyCollation();
  KeyCollation(const KeyCollation&) = delete;
  KeyCollation& operator=(const KeyCollation&) = delete;

  // How every rule orders key `a` against key `b`.
  Order Agree(const std::uint8_t* a, const std::uint8_t* b) const;
  // The order written: the first rule's (< 0, 0, > 0); byte order when there
  // is no rule. Only meaningful where Agree knows the order.
  int Compare(const std::uint8_t* a, const std::uint8_t* b) const;
  // Whether Compare is byte order, so that a sort by bytes gives it.
  bool ByteOrder() const;
  std::size_t KeyLength() const { return keyLength_; }

  // The key's values, "(1, 2024-03-01, "Kaffe")".
  QString KeyText(const std::uint8_t* key) const;
  // Why `a` and `b` cannot be put in order: "The order of Alpha values in
  // sort order DBWINWE0 is not known for the keys (...) and (...)."
  QString UnknownOrderText(const std::uint8_t* a, const std::uint8_t* b) const;

 private:
  struct Part {
    FieldDef field;
    int offset;
    int size;
    bool text;
  };
  // Per-byte weights of the folding rules (single-byte code pages only).
  struct Weights;

  int CompareBy(std::size_t rule, const std::uint8_t* a, const std::uint8_t* b) const;
  int CompareFolded(const TextRule& rule, const std::uint8_t* a, const std::uint8_t* b) const;
  int CompareTextLevel(const TextRule& rule, int level, const std::uint8_t* a, const std::uint8_t* b,
                       int size) const;
  int CompareCollated(std::size_t rule, const std::uint8_t* a, const std::uint8_t* b) const;

  std::vector<Part> parts_;
  std::size_t keyLength_ = 0;
  std::vector<TextRule> rules_;
  std::vector<const void*> collators_;  // UCollator per rule, null where none
  QString sortName_;
  std::shared_ptr<const Charset> charset_;
  std::unique_ptr<Weights> weights_;  // null for a code page of two-byte characters
};

// Whether a file whose keys are in order may hold key `b` right after key
// `a`: not when they are equal, nor when `b` comes first by their bytes (no
// collation) or under every rule of `collation`. Where the rules differ the
// vendor's order may be either.
inline bool MayFollow(const KeyCollation* collation, const std::uint8_t* a, const std::uint8_t* b,
                      std::size_t keyLength) {
  if (collation == nullptr) return std::memcmp(a, b, keyLength) < 0;
  const KeyCollation::Order o = collation->Agree(a, b);
  return o == KeyCollation::Order::kLess || o == KeyCollation::Order::kUnknown;
}

}  // namespace tables::engine
