// Field values inside records: decoding to Value and encoding from Value.
//
// Integers (Short, Long, Autoincrement, Date, Time) and Logical: two's
// complement big-endian with the top bit flipped; all-zero bytes are null, so
// the smallest value of each width cannot be stored.
// Doubles (Number, Money, Timestamp): IEEE big-endian; non-negative values
// get the sign bit set, negative values are inverted; all zero is null.
// Date: days with 0001-01-01 (proleptic Gregorian) as day 1. Time:
// milliseconds since midnight. Timestamp: days * 86400000 + milliseconds.
// Logical: 0x80 false, 0x81 true. Alpha: code-page bytes, zero-filled.
// BCD: 17 bytes; byte 0 = sign bit (1 = non-negative) | 0x40 | decimals;
// 32 digit nibbles follow, inverted (15 - d) for negative values.
// Blob fields are left to blobs.h.
#pragma once

#include <cstdint>

#include "tables/engine/charset.h"
#include "tables/engine/value.h"

namespace tables::engine {

// Decodes a non-blob field at `p` (StoredSize(field) bytes).
Value DecodeField(const FieldDef& field, const std::uint8_t* p, const Charset& charset);

// Why a value could not be encoded.
enum class EncodeResult { kOk, kWrongKind, kOutOfRange };

// Encodes `value` for a non-blob field into `p` (StoredSize(field) bytes).
// Alpha text is cut to the field size; a null blob value encodes as zeros.
EncodeResult EncodeField(const FieldDef& field, const Value& value, const Charset& charset,
                         std::uint8_t* p);

// The day numbering of Date fields.
std::int64_t DaysOf(const QDate& date);
QDate DateOfDays(std::int64_t days);

// The plain decimal text of a BCD field, or an empty string for null.
QString DecodeBcd(const std::uint8_t* p);
// Encodes a decimal text with `decimals` digits after the point; false when
// the text is not a number or too large.
bool EncodeBcd(const QString& text, int decimals, std::uint8_t* p);

}  // namespace tables::engine
