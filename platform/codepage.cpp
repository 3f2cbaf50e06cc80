#include "platform/codepage.h"

namespace platform {

namespace {

// 0x80..0x9F of 1252; bytes 0xA0..0xFF equal their Latin-1 code points and
// 0x00..0x7F are ASCII. The undefined bytes map to themselves.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

// Characters with a conventional best fit that decomposition does not give.
char BestFitWithoutDecomposition(char16_t unit) {
  switch (unit) {
    case 0x2010: case 0x2011: case 0x2212: return '-';
    case 0x2032: return '\'';
    case 0x00A0: return ' ';
    case 0x0110: return static_cast<char>(0xD0);  // Đ as Ð
    case 0x0111: return 'd';
    case 0x0141: return 'L';  // Ł
    case 0x0142: return 'l';
    case 0x0131: return 'i';  // dotless i
    default: return 0;
  }
}

}  // namespace

QString AnsiToUnicode(QByteArrayView bytes) {
  QString text(bytes.size(), Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    out[i] = (byte >= 0x80 && byte < 0xA0) ? kHigh[byte - 0x80] : char16_t(byte);
  }
  return text;
}

int AnsiByteOf(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == unit) return 0x80 + i;
  }
  return -1;
}

QByteArray UnicodeToAnsi(QStringView text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i].unicode();
    if (const int byte = AnsiByteOf(unit); byte >= 0) {
      bytes.append(static_cast<char>(byte));
      continue;
    }
    // A surrogate pair is one character: one substitute for both halves.
    char32_t code = unit;
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      code = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
      ++i;
    }
    char substitute = code <= 0xFFFF ? BestFitWithoutDecomposition(char16_t(code)) : 0;
    if (substitute == 0) {
      // The first character of the canonical decomposition, when the code
      // page holds it: "ă" gives "a", "Ő" gives "O".
      const QString decomposed = QChar::decomposition(code);
      if (!decomposed.isEmpty() && QChar::decompositionTag(code) == QChar::Canonical) {
        const int byte = AnsiByteOf(decomposed[0].unicode());
        if (byte >= 0) substitute = static_cast<char>(byte);
      }
    }
    bytes.append(substitute != 0 ? substitute : '?');
  }
  return bytes;
}

}  // namespace platform
