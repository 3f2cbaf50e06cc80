// The system's ANSI code page: Windows-1252.
//
// Every byte decodes: the five bytes that 1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) become the control characters of the same value and
// encode back to themselves, so a file read and written unedited keeps its
// bytes. Encoding never fails: a character the code page cannot hold becomes
// its best-fit character (a letter with a diacritic its base letter) where one
// exists, else "?".
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace platform {

inline constexpr unsigned kAnsiCodePage = 1252;

QString AnsiToUnicode(QByteArrayView bytes);
QByteArray UnicodeToAnsi(QStringView text);

// The byte for one UTF-16 unit, or -1 when the code page has none.
int AnsiByteOf(char16_t unit);

}  // namespace platform
