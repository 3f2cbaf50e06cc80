/*
 * Decides how two keys of a non-byte sort order compare and whether every rule of that order
 * agrees. For builds a KeyCollation only when text order matters. The constructor lays out the
 * key's parts, opens an ICU collator for each collator rule through a shared cache, and fills
 * byte-weight tables (Weights) for single-byte code pages. Agree checks the first differing byte,
 * then runs each rule through CompareBy, which dispatches to CompareFolded/CompareTextLevel or
 * CompareCollated. Any rule that cannot place a character answers kNoPlace, which makes the order
 * unknown.
 */
#include "tables/engine/key_collation.h"

#include <unicode/ucol.h>

#include <array>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <span>
#include <string>

#include "tables/engine/charset.h"
#include "tables/engine/codec.h"

namespace tables::engine {

namespace {

// A rule that cannot place one of the characters (or cannot be evaluated at
// all) answers this: the order is then unknown.
constexpr int kNoPlace = INT_MIN;

// Weights at or above this mark characters that code page 850 lacks.
constexpr std::uint16_t kMissingIn850 = 0x100;

// Reduces a comparison result to -1, 0 or 1, so rules that return different magnitudes (memcmp,
// weights, ICU) can be compared for agreement.
int Sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

// One ICU collator per locale and variant, opened once and shared (ICU's
// comparisons on a shared collator are safe from several threads). Null
// when ICU has no collation for the locale.
const UCollator* CollatorFor(const TextRule& rule) {
  static std::mutex mutex;
  // A locale whose collator failed to open is cached as null too, so it is not retried on every
  // comparison.
  static std::map<std::string, std::unique_ptr<UCollator, void (*)(UCollator*)>> cache;
  // The key combines the locale and the two options, so a rule with upper case first gets
  // "<locale>/upper", separate from the plain locale.
  const std::string key = std::string(rule.locale) + (rule.upperFirst ? "/upper" : "") +
                          (rule.ignorePunctuation ? "/shifted" : "");
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open(rule.locale, &status);
  // A failed open may still return an object, so it is closed before the rule is recorded as
  // having no collator.
  if (U_FAILURE(status)) {
    if (collator != nullptr) ucol_close(collator);
    collator = nullptr;
  } else {
    // Tertiary strength makes accents and letter case count as differences, not only base letters.
    ucol_setStrength(collator, UCOL_TERTIARY);
    if (rule.upperFirst) ucol_setAttribute(collator, UCOL_CASE_FIRST, UCOL_UPPER_FIRST, &status);
    if (rule.ignorePunctuation) ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, &status);
  }
  return cache.emplace(key, std::unique_ptr<UCollator, void (*)(UCollator*)>(collator, ucol_close))
      .first->second.get();
}

}  // namespace

// Byte -> weight tables of the folding rules for one single-byte code page.
// A weight is the byte of the character the rule takes in place of the
// byte's own (the byte itself where the code page lacks it); 0 only for the
// zero bytes that pad a text.
struct KeyCollation::Weights {
  // [accents folded][to upper]
  std::array<std::array<std::array<std::uint16_t, 256>, 2>, 2> primary{};
  // The case-folded byte, which orders accents: [to upper]
  std::array<std::array<std::uint16_t, 256>, 2> accent{};
  // Letter case on ties: [upper first]; the first case 1, the other 2.
  std::array<std::array<std::uint16_t, 256>, 2> letterCase{};
  // The code page 850 byte of each character, or 0x100 + the byte when 850 lacks it.
  // CompareTextLevel treats those values as unplaceable.
  std::array<std::uint16_t, 256> in850{};

  explicit Weights(const Charset& charset) {
    std::shared_ptr<const Charset> cp850 = Charset::For(850, 0);
    // Returns the charset's byte for one character, or `otherwise` when the character is not a
    // single UTF-16 unit or the charset cannot encode it.
    const auto byteOf = [&charset](char32_t c, std::uint16_t otherwise) -> std::uint16_t {
      const QString s = QString::fromUcs4(&c, 1);
      if (s.size() != 1 || charset.Missing(s) >= 0) return otherwise;
      return static_cast<std::uint8_t>(charset.Encode(s, 1).at(0));
    };
    // Byte 0 is skipped and keeps weight 0 in every table, since it is the padding that ends a
    // text.
    for (int b = 1; b < 256; ++b) {
      const std::uint8_t byte = static_cast<std::uint8_t>(b);
      const QString text = charset.Decode(&byte, 1);
      // A byte that does not decode to exactly one unit is handled as U+FFFD.
      const char32_t u = text.size() == 1 ? text.at(0).unicode() : 0xFFFD;
      char32_t base = u;
      // For a character with a canonical decomposition, the base is its first code point. For
      // example, an é decomposes to e plus an accent, so its base is e.
      if (QChar::decompositionTag(u) == QChar::Canonical) base = QChar::decomposition(u).toUcs4().value(0, u);
      const auto self = static_cast<std::uint16_t>(b);
      for (int up = 0; up < 2; ++up) {
        const auto fold = [up](char32_t c) { return up != 0 ? QChar::toUpper(c) : QChar::toLower(c); };
        // The case-folded character's byte, or the byte itself when the fold leaves the code page.
        accent[up][b] = byteOf(fold(u), self);
        primary[0][up][b] = accent[up][b];
        // With accents folded, the folded base letter's byte, falling back to the case-folded
        // byte. Under fold to upper, é weighs the same as E.
        primary[1][up][b] = byteOf(fold(base), accent[up][b]);
      }
      // Upper first: lower-case letters get 2 and everything else 1. The other table gives 2 to
      // upper-case letters, so caseless characters always rank first.
      letterCase[1][b] = QChar::isLower(u) ? 2 : 1;  // upper case first
      letterCase[0][b] = QChar::isUpper(u) ? 2 : 1;
      const QString s850 = QString::fromUcs4(&u, 1);
      in850[b] = cp850 && cp850->Missing(s850) < 0 ? static_cast<std::uint8_t>(cp850->Encode(s850, 1).at(0))
                                                   : static_cast<std::uint16_t>(kMissingIn850 + b);
    }
  }
};

// Returns null when the sort order is a single byte-order rule, or when no key field is Alpha,
// because memcmp then gives the order.
std::shared_ptr<const KeyCollation> KeyCollation::For(const std::vector<FieldDef>& keyFields, std::uint8_t sortOrder,
                                                      const QString& sortName, std::shared_ptr<const Charset> charset) {
  const SortOrder& order = SortOrderOf(sortOrder);
  if (order.rules.size() == 1 && order.rules[0].order == TextOrder::kBytes) return nullptr;
  bool text = false;
  for (const FieldDef& fd : keyFields) text = text || fd.type == FieldType::kAlpha;
  if (!text) return nullptr;
  // The name shown in messages is the header's sort name, else the sort order's own name, else its
  // code as two hex digits.
  const QString name = !sortName.isEmpty() ? sortName
                       : *order.name != '\0' ? QString::fromLatin1(order.name)
                                             : QStringLiteral("0x%1").arg(sortOrder, 2, 16, QLatin1Char('0'));
  return std::make_shared<const KeyCollation>(keyFields, order.rules, name, std::move(charset));
}

std::shared_ptr<const KeyCollation> KeyCollation::ForKeyOf(const TableHeader& header) {
  const auto keyFields = static_cast<std::size_t>(header.numKeyFields);
  // A header claiming no key fields, or more key fields than it defines, gets no collation.
  if (keyFields == 0 || keyFields > header.fields.size()) return nullptr;
  return For({header.fields.begin(), header.fields.begin() + static_cast<std::ptrdiff_t>(keyFields)},
             header.sortOrder, header.sortName, Charset::For(header.codePage, header.sortOrder));
}

KeyCollation::KeyCollation(const std::vector<FieldDef>& keyFields, std::vector<TextRule> rules, QString sortName,
                           std::shared_ptr<const Charset> charset)
    : rules_(std::move(rules)), sortName_(std::move(sortName)), charset_(std::move(charset)) {
  // Parts are packed back to back. For example, stored sizes 4 and 20 give offsets 0 and 4 and a
  // key length of 24.
  int at = 0;
  for (const FieldDef& fd : keyFields) {
    const int size = StoredSize(fd);
    parts_.push_back({fd, at, size, fd.type == FieldType::kAlpha});
    at += size;
  }
  keyLength_ = static_cast<std::size_t>(at);
  // Without the code page's characters no rule but byte order can be
  // evaluated; keys are still shown in code page 437.
  const bool characters = charset_ != nullptr;
  // Code page 437 is used only for KeyText. With `characters` false, no collator or weight table
  // is built, so every non-byte rule answers kNoPlace.
  if (!characters) charset_ = Charset::For(437, 0);
  for (const TextRule& rule : rules_) {
    collators_.push_back(characters && rule.order == TextOrder::kCollator ? CollatorFor(rule) : nullptr);
  }
  // Multi-byte code pages get no Weights, so the folding rules answer kNoPlace for them.
  if (characters && charset_->SingleByte()) weights_ = std::make_unique<Weights>(*charset_);
}

KeyCollation::~KeyCollation() = default;

// With no rules, Compare is byte order.
bool KeyCollation::ByteOrder() const { return rules_.empty() || rules_[0].order == TextOrder::kBytes; }

// When the first rule cannot place the characters, memcmp decides, so Compare always returns some
// order.
int KeyCollation::Compare(const std::uint8_t* a, const std::uint8_t* b) const {
  if (!ByteOrder()) {
    const int c = CompareBy(0, a, b);
    if (c != kNoPlace) return c;
  }
  return std::memcmp(a, b, keyLength_);
}

KeyCollation::Order KeyCollation::Agree(const std::uint8_t* a, const std::uint8_t* b) const {
  std::size_t at = 0;
  while (at < keyLength_ && a[at] == b[at]) ++at;
  if (at == keyLength_) return Order::kEqual;
  // Fields before the first differing byte are equal under every rule; a
  // first difference outside the text is decided by its bytes.
  for (const Part& part : parts_) {
    // Skips parts that end at or before the first difference.
    if (at >= static_cast<std::size_t>(part.offset) + static_cast<std::size_t>(part.size)) continue;
    if (!part.text) return a[at] < b[at] ? Order::kLess : Order::kGreater;
    break;
  }
  // The difference lies in text and no rule exists to order it, so the order is unknown.
  if (rules_.empty()) return Order::kUnknown;
  const int first = CompareBy(0, a, b);
  if (first == kNoPlace) return Order::kUnknown;
  for (std::size_t r = 1; r < rules_.size(); ++r) {
    const int c = CompareBy(r, a, b);
    // Agreement is on sign, ties included: if one rule gives 0 and another -1, the order is
    // unknown.
    if (c == kNoPlace || Sign(c) != Sign(first)) return Order::kUnknown;
  }
  return first < 0 ? Order::kLess : (first > 0 ? Order::kGreater : Order::kEqual);
}

int KeyCollation::CompareBy(std::size_t rule, const std::uint8_t* a, const std::uint8_t* b) const {
  const TextRule& r = rules_[rule];
  switch (r.order) {
    case TextOrder::kBytes:
      return std::memcmp(a, b, keyLength_);
    case TextOrder::kBytesIn850:
    case TextOrder::kCaseFolded:
    case TextOrder::kAccentsFolded:
      return weights_ ? CompareFolded(r, a, b) : kNoPlace;
    case TextOrder::kCollator:
      return collators_[rule] != nullptr ? CompareCollated(rule, a, b) : kNoPlace;
  }
  return kNoPlace;
}

// Levels: 1 the folded letters, 2 the accents, 3 the letter case.
int KeyCollation::CompareFolded(const TextRule& rule, const std::uint8_t* a, const std::uint8_t* b) const {
  // Levels per rule: kBytesIn850 compares level 1 only, kCaseFolded levels 1 and 3, and
  // kAccentsFolded levels 1, 2 and 3.
  std::array<int, 3> levelList{1, 2, 3};
  std::size_t count = 1;
  if (rule.order == TextOrder::kAccentsFolded) levelList[count++] = 2;
  if (rule.order != TextOrder::kBytesIn850) levelList[count++] = 3;
  const auto levels = std::span<const int>(levelList.data(), count);
  const auto comparePart = [&](const Part& part, int level) {
    if (part.text) return CompareTextLevel(rule, level, a + part.offset, b + part.offset, part.size);
    return level == 1 ? std::memcmp(a + part.offset, b + part.offset, static_cast<std::size_t>(part.size)) : 0;
  };
  // Level-major order: every part is compared at level 1 before any accent or case difference
  // counts, so case in the first field loses to letters in the second.
  if (rule.tiesAfterKey) {
    for (int level : levels) {
      for (const Part& part : parts_) {
        if (const int c = comparePart(part, level); c != 0) return c;
      }
    }
    return 0;
  }
  // Part-major order: a part is settled at all levels before the next part. A non-text part counts
  // only at level 1, and its bytes are its whole order.
  for (const Part& part : parts_) {
    for (int level : levels) {
      if (const int c = comparePart(part, level); c != 0) return c;
      if (!part.text) break;
    }
  }
  return 0;
}

int KeyCollation::CompareTextLevel(const TextRule& rule, int level, const std::uint8_t* a, const std::uint8_t* b,
                                   int size) const {
  const Weights& w = *weights_;
  const int accents = rule.order == TextOrder::kAccentsFolded ? 1 : 0;
  const int up = rule.foldToUpper ? 1 : 0;
  // Level 3 reads the letter-case table. Level 1 reads primary and level 2 reads accent.
  // kBytesIn850 always reads in850.
  const std::array<std::uint16_t, 256>* table = &w.letterCase[rule.upperFirst ? 1 : 0];
  if (rule.order == TextOrder::kBytesIn850) {
    table = &w.in850;
  } else if (level == 1) {
    table = &w.primary[accents][up];
  } else if (level == 2) {
    table = &w.accent[up];
  }
  for (int i = 0; i < size; ++i) {
    const std::uint8_t ca = a[i], cb = b[i];
    // Both texts end at the same point, so the bytes after it are not compared. If only one text
    // ends, its 0 weight sorts it first.
    if (ca == 0 && cb == 0) return 0;  // both texts end here
    const int wa = ca == 0 ? 0 : (*table)[ca];
    const int wb = cb == 0 ? 0 : (*table)[cb];
    if (wa == wb) continue;
    // Only in850 holds weights of 0x100 and up. Such a difference means code page 850 cannot place
    // one of the characters.
    if (wa >= kMissingIn850 || wb >= kMissingIn850) return kNoPlace;
    return wa < wb ? -1 : 1;
  }
  return 0;
}

// Each part is compared in key order and the first nonzero result wins. Text parts are decoded and
// collated, and all other parts compare by memcmp.
int KeyCollation::CompareCollated(std::size_t rule, const std::uint8_t* a, const std::uint8_t* b) const {
  const auto* collator = static_cast<const UCollator*>(collators_[rule]);
  for (const Part& part : parts_) {
    const std::uint8_t* pa = a + part.offset;
    const std::uint8_t* pb = b + part.offset;
    int c = 0;
    if (part.text) {
      // The whole stored size is decoded. What Decode does with padding zeros decides whether they
      // reach the collator.
      const QString ta = charset_->Decode(pa, part.size);
      const QString tb = charset_->Decode(pb, part.size);
      c = ucol_strcoll(collator, reinterpret_cast<const UChar*>(ta.utf16()), static_cast<std::int32_t>(ta.size()),
                       reinterpret_cast<const UChar*>(tb.utf16()), static_cast<std::int32_t>(tb.size()));
    } else {
      c = std::memcmp(pa, pb, static_cast<std::size_t>(part.size));
    }
    if (c != 0) return c;
  }
  return 0;
}

// Every part is decoded, including non-text fields, and the values are joined in key order inside
// parentheses.
QString KeyCollation::KeyText(const std::uint8_t* key) const {
  QStringList values;
  for (const Part& part : parts_) values << DebugText(DecodeField(part.field, key + part.offset, *charset_));
  return u'(' + values.join(QStringLiteral(", ")) + u')';
}

// Both keys appear in full together with the sort order's name, so a message can show which pair
// blocked the order.
QString KeyCollation::UnknownOrderText(const std::uint8_t* a, const std::uint8_t* b) const {
  return QStringLiteral("The order of Alpha values in sort order %1 is not known for the keys %2 and %3.")
      .arg(sortName_, KeyText(a), KeyText(b));
}

}  // namespace tables::engine
