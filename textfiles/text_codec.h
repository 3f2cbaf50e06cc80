// The bytes of a text file and the text the pane holds.
//
// A file's encoding is told by its first bytes, tested in this order:
//
//   FF FE     UTF-16 little-endian, 2 bytes skipped
//   FE FF     UTF-16 big-endian, 2 bytes skipped
//   EF BB BF  UTF-8, 3 bytes skipped
//   else      nothing skipped: UTF-8 when the bytes are UTF-8 text by the
//             rule of platform/utf8_scan.h (as editors on Linux save it),
//             else the ANSI code page (platform/codepage.h)
//
// The mark is not part of the text. UTF-16 takes each 16-bit value as it
// stands (a lone surrogate included) and drops an odd last byte. UTF-8 is
// decoded strictly: overlong forms, surrogates and values above U+10FFFF are
// invalid. ANSI decoding never fails.
//
// The pane's text separates lines by CR LF and by nothing else: LF alone and
// CR alone each become CR LF, so LF CR is two line breaks. Files are written
// back in the ANSI code page without a mark; that direction never fails.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace textfiles {

enum class FileEncoding { kAnsi, kUtf16LittleEndian, kUtf16BigEndian, kUtf8 };

// The encoding of `bytes` and the length of its mark.
FileEncoding DetectEncoding(QByteArrayView bytes, qsizetype* markLength);

// Decodes a whole file's bytes and normalises its line breaks. False only for
// a file with the UTF-8 mark whose rest is not valid UTF-8; `*text` is then
// left alone.
bool DecodeFileBytes(QByteArrayView bytes, QString* text);

// Every line break made CR LF. Returns `text` itself (no copy) when it holds
// only CR LF breaks already.
QString NormalizeLineBreaks(QString text);

// The bytes a file gets for the pane's text: ANSI, no mark, breaks as held.
QByteArray EncodeForFile(QStringView text);

// The same for a text editor's raw text, whose paragraph and line separators
// (U+2029, U+2028) are its line breaks: each is written as CR LF. One pass,
// for large texts.
QByteArray EncodeEditorTextForFile(QStringView raw);

}  // namespace textfiles
