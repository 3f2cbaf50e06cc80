#include "textfiles/text_codec.h"

#include <QStringDecoder>

#include "platform/codepage.h"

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
    case FileEncoding::kAnsi: decoded = platform::AnsiToUnicode(body); break;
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

QByteArray EncodeForFile(QStringView text) { return platform::UnicodeToAnsi(text); }

}  // namespace textfiles
