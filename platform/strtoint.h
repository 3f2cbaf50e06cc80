// The integer conversion of text fields (the key text file's numbers, and
// whoever else reads a whole number from the operator's text).
//
// Accepted, in this order: any number of blanks (spaces only, no tabs); at
// most one sign "+" or "-"; then either decimal digits (leading zeros
// allowed) in -2147483648 .. 2147483647, or one to eight significant
// hexadecimal digits (0-9, A-F, a-f) after one of the prefixes "$", "x",
// "X", "0x", "0X". Hexadecimal is a 32-bit pattern (FFFFFFFF is -1), negated
// after a "-"; leading zeros do not count towards the eight. Nothing may
// follow the last digit. Anything else fails with
// EConvertError "''<text>'' is not a valid integer value".
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace platform {

std::int32_t StrToInt(QStringView text);
// The same for text in the ANSI code page (the failure shows it decoded).
std::int32_t StrToInt(QByteArrayView ansiText);
// The value, or nothing for a text that the conversion would refuse.
std::optional<std::int32_t> TryStrToInt(QByteArrayView ansiText);

}  // namespace platform
