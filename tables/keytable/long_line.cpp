/*
 * Shortens an over-long key text line that arrives in pieces. Feed sends bytes to the first number
 * field until a comma, then to the second, then to Vara, which also takes any later commas. Each
 * NumberField keeps its first bytes and a compacted value text, and Result picks one of them.
 * Finish joins the parts with as many commas as were seen, up to two. Call Reset before each line
 * and Finish after its last Feed.
 */
#include "tables/keytable/long_line.h"

#include <algorithm>

#include "platform/strtoint.h"

namespace tables::keytable {

namespace {

// Neither a decimal (10 digits) nor a hexadecimal (8) value has more
// significant characters than this after its leading zeros.
constexpr qsizetype kMostSignificant = 16;

// UTF-8 continuation bytes have the form 10xxxxxx, so a cut placed just before one would split a
// character.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// Assigning a default-constructed field clears every member at once, including the buffers and the
// stage.
void LongLine::NumberField::Reset() { *this = NumberField(); }

void LongLine::NumberField::Feed(QByteArrayView bytes) {
  // Only the room left below kShownBytes is appended: with 60 bytes kept and a 10-byte piece, 4
  // are taken. length_ still counts all 10.
  shown_.append(bytes.first(std::min(bytes.size(), kShownBytes - shown_.size())));
  length_ += static_cast<std::uint64_t>(bytes.size());
  for (const char c : bytes) {
    // Once hopeless, compaction stops, but shown_ and length_ above keep growing.
    if (hopeless_) return;
    FeedCompact(c);
  }
}

// Each character falls through the stages until one takes it. "  +0007" compacts to " +007": one
// blank is kept, then the sign, then two of the three zeros, then the digit.
void LongLine::NumberField::FeedCompact(char c) {
  switch (stage_) {
    case Stage::kBlanks:
      if (c == ' ') {
        if (!blankKept_) compact_.append(c);
        blankKept_ = true;
        return;
      }
      stage_ = Stage::kSign;
      [[fallthrough]];
    case Stage::kSign:
      stage_ = Stage::kPrefix;
      if (c == '+' || c == '-') {
        compact_.append(c);
        return;
      }
      [[fallthrough]];
    case Stage::kPrefix:
      stage_ = Stage::kZeros;
      if (c == '$' || c == 'x' || c == 'X') {
        compact_.append(c);
        hex_ = true;
        return;
      }
      [[fallthrough]];
    case Stage::kZeros:
      if (c == '0') {
        if (zeros_ < 2) {
          compact_.append(c);
          ++zeros_;
        }
        return;
      }
      // "0x" is a prefix only after exactly one zero. zeros_ is reset so that zeros after the
      // prefix are counted again. In "00x1" the x goes to kRest, so the text stays invalid.
      if ((c == 'x' || c == 'X') && !hex_ && zeros_ == 1) {  // the prefix "0x"
        compact_.append(c);
        hex_ = true;
        zeros_ = 0;
        return;
      }
      stage_ = Stage::kRest;
      [[fallthrough]];
    case Stage::kRest:
      // More than kMostSignificant characters after the zeros cannot convert, so this field will
      // end with "...".
      if (++rest_ > kMostSignificant) {
        hopeless_ = true;
        return;
      }
      compact_.append(c);
      return;
  }
}

QByteArray LongLine::NumberField::Result() const {
  if (length_ <= static_cast<std::uint64_t>(kShownBytes)) return shown_;
  // compact_ is used only when it converts. Otherwise the shown bytes plus "..." fail the
  // conversion in the same field.
  if (!hopeless_ && platform::TryStrToInt(compact_)) return compact_;
  return shown_ + "...";
}

void LongLine::Reset() {
  field_ = 0;
  numbers_[0].Reset();
  numbers_[1].Reset();
  vara_.resize(0);
}

void LongLine::Feed(QByteArrayView bytes) {
  while (!bytes.isEmpty()) {
    if (field_ == 2) {
      // The room left is clamped at zero, so once the limit is reached only continuation bytes can
      // follow.
      qsizetype take = std::min(bytes.size(), std::max<qsizetype>(kVaraBytes - vara_.size(), 0));
      // Finish a character that the limit would cut (at most three more bytes).
      while (take < bytes.size() && vara_.size() + take < kVaraBytes + 3 &&
             vara_.size() + take >= kVaraBytes && IsContinuationByte(bytes[take])) {
        // With vara_ at 79 bytes and a 2-byte character next, take grows from 1 to 2. This adds at
        // most three bytes past kVaraBytes.
        ++take;
      }
      vara_.append(bytes.first(take));
      return;
    }
    const qsizetype comma = bytes.indexOf(',');
    // A piece without a comma goes whole into the current field, so pieces may split the line
    // anywhere.
    numbers_[field_].Feed(comma < 0 ? bytes : bytes.first(comma));
    if (comma < 0) return;
    ++field_;
    bytes = bytes.sliced(comma + 1);
  }
}

QByteArrayView LongLine::Finish() {
  line_ = numbers_[0].Result();
  // A comma is written only for a field that was reached.
  if (field_ >= 1) line_ += ',' + numbers_[1].Result();
  if (field_ >= 2) line_ += ',' + vara_;
  return line_;
}

}  // namespace tables::keytable
