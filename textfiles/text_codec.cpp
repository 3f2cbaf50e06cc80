#include "textfiles/text_codec.h"

#include <QStringDecoder>

#include "platform/codepage.h"
#include "platform/utf8_scan.h"

namespace textfiles {

namespace {

QString DecodeUtf16(QByteArrayView bytes, bool bigEndian) {
  const qsizetype units = bytes.size() / 2;  // an odd last byte is dropped
  QString text(units, Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  for (qsizetype i = 0; i < units; ++i) {
    const unsigned first = in[2 * i];
    const unsigned second = in[2 * i + 1];
    out[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  }
  return text;
}

// Strict UTF-8. A further mark right after the first one is text (U+FEFF),
// hence ConvertInitialBom.
bool DecodeUtf8(QByteArrayView bytes, QString* text) {
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString decoded = decoder.decode(bytes);
  if (decoder.hasError()) return false;
  *text = std::move(decoded);
  return true;
}

}  // namespace

FileEncoding DetectEncoding(QByteArrayView bytes, qsizetype* markLength) {
  const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) {
    *markLength = 2;
    return FileEncoding::kUtf16LittleEndian;
  }
  if (bytes.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) {
    *markLength = 2;
    return FileEncoding::kUtf16BigEndian;
  }
  if (bytes.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
    *markLength = 3;
    return FileEncoding::kUtf8;
  }
  *markLength = 0;
  return FileEncoding::kAnsi;
}

bool DecodeFileBytes(QByteArrayView bytes, QString* text) {
  qsizetype mark = 0;
  const FileEncoding encoding = DetectEncoding(bytes, &mark);
  const QByteArrayView body = bytes.sliced(mark);
  QString decoded;
  switch (encoding) {
    case FileEncoding::kAnsi:
      // Without a mark: UTF-8 as editors on Linux save it, else the code page.
      if (platform::IsUtf8WithoutMark(body)) {
        DecodeUtf8(body, &decoded);
      } else {
        decoded = platform::AnsiToUnicode(body);
      }
      break;
    case FileEncoding::kUtf16LittleEndian: decoded = DecodeUtf16(body, false); break;
    case FileEncoding::kUtf16BigEndian: decoded = DecodeUtf16(body, true); break;
    case FileEncoding::kUtf8:
      if (!DecodeUtf8(body, &decoded)) return false;
      break;
  }
  *text = NormalizeLineBreaks(std::move(decoded));
  return true;
}

QString NormalizeLineBreaks(QString text) {
  const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
  const qsizetype size = text.size();
  // One pass to count the breaks that need a second character; most files
  // have none and are returned as they are.
  qsizetype missing = 0;
  for (qsizetype i = 0; i < size; ++i) {
    if (in[i] == u'\r') {
      if (i + 1 < size && in[i + 1] == u'\n') {
        ++i;
      } else {
        ++missing;
      }
    } else if (in[i] == u'\n') {
      ++missing;
    }
  }
  if (missing == 0) return text;

  QString result(size + missing, Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(result.data());
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = in[i];
    if (c == u'\r' || c == u'\n') {
      *out++ = u'\r';
      *out++ = u'\n';
      if (c == u'\r' && i + 1 < size && in[i + 1] == u'\n') ++i;
    } else {
      *out++ = c;
    }
  }
  return result;
}

namespace {

// The code page's own conversion, with a fast path for the characters that
// are their own byte (ASCII and U+00A0..U+00FF): settings and key texts are
// almost all of those. Everything else, best fit included, is left to it one
// character at a time, so the two can never disagree. With `separatorsAreBreaks`
// U+2029 and U+2028 become CR LF, so the output may be up to twice the input.
QByteArray Encode(QStringView text, bool separatorsAreBreaks) {
  const qsizetype size = text.size();
  // Room for the worst case; pages that are never written are never touched.
  QByteArray bytes(separatorsAreBreaks ? 2 * size : size, Qt::Uninitialized);
  char* out = bytes.data();
  const char16_t* in = text.utf16();
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t unit = in[i];
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
      *out++ = static_cast<char>(unit);
      continue;
    }
    if (separatorsAreBreaks && (unit == 0x2029 || unit == 0x2028)) {
      *out++ = '\r';
      *out++ = '\n';
      continue;
    }
    const qsizetype length =
        QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(in[i + 1]) ? 2 : 1;
    const QByteArray one = platform::UnicodeToAnsi(text.sliced(i, length));
    for (const char byte : one) *out++ = byte;
    i += length - 1;
  }
  bytes.truncate(out - bytes.data());
  return bytes;
}

}  // namespace

QByteArray EncodeForFile(QStringView text) { return Encode(text, false); }

QByteArray EncodeEditorTextForFile(QStringView raw) { return Encode(raw, true); }

}  // namespace textfiles
