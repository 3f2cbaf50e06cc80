/*
 * Converts between a table's stored text bytes and QString. ConverterName picks an ICU converter
 * from the code page, or from the sort order when the code page is 0, and For keeps one shared
 * Charset per converter name. A single-byte page gets two lookup tables at construction, so
 * Decode, Encode and Missing use only table lookups. A multi-byte page goes through the cached
 * converter, reset before each use. Decoding stops at the first zero byte, and characters outside
 * the page encode as "?".
 */
#include "tables/engine/charset.h"

#include <unicode/ucnv.h>

#include <map>
#include <mutex>

#include "tables/engine/format.h"

namespace tables::engine {

namespace {

// Sort-order ids of the language drivers whose text is Windows ANSI; the
// other known ones are DOS code pages.
bool IsWindowsDriver(std::uint8_t sortOrder) {
  switch (sortOrder) {
    case format::kSortAnsii850: case format::kSortDbWinWe0: case format::kSortDbWinUs0: case format::kSortAnsiIntl:
      return true;
    default: return false;
  }
}

}  // namespace

// For example, code page 850 gives "ibm-850", and code page 0 with a Windows driver gives
// "windows-1252". Only 936 and 1250 to 1258 get "windows-" names.
QString Charset::ConverterName(unsigned codePage, std::uint8_t sortOrder) {
  if (codePage == 0) {
    if (sortOrder == format::kSortBlRom800) return QStringLiteral("hp-roman8");
    if (sortOrder == format::kSortChina) return QStringLiteral("windows-936");
    codePage = IsWindowsDriver(sortOrder) ? 1252 : 437;
  }
  if (codePage == 936) return QStringLiteral("windows-936");
  if (codePage >= 1250 && codePage <= 1258) return QStringLiteral("windows-%1").arg(codePage);
  return QStringLiteral("ibm-%1").arg(codePage);
}

// The cache is keyed by converter name, so pairs that resolve to the same name share one Charset.
// A converter that fails to open returns nullptr and is not cached, so a later call tries again.
// The "?" substitute makes unmappable characters encode as "?".
std::shared_ptr<const Charset> Charset::For(unsigned codePage, std::uint8_t sortOrder) {
  static std::mutex mutex;
  static std::map<QString, std::shared_ptr<const Charset>> cache;
  const QString name = ConverterName(codePage, sortOrder);
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(name.toLatin1().constData(), &status);
  if (U_FAILURE(status) || conv == nullptr) return nullptr;
  status = U_ZERO_ERROR;
  ucnv_setSubstChars(conv, "?", 1, &status);
  std::shared_ptr<const Charset> charset(new Charset(conv));
  cache.emplace(name, charset);
  return charset;
}

// Each byte is decoded alone, and one that does not give exactly one UTF-16 unit shows as U+FFFD.
// Byte 0 stays 0, and a 0 in fromUnicode_ means "no byte". When several bytes decode to the same
// unit, the lowest byte wins.
Charset::Charset(void* converter) : converter_(converter) {
  auto* conv = static_cast<UConverter*>(converter);
  singleByte_ = ucnv_getMaxCharSize(conv) == 1;
  if (!singleByte_) return;
  fromUnicode_.assign(65536, 0);
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    UChar out[4];
    UErrorCode status = U_ZERO_ERROR;
    const int n = ucnv_toUChars(conv, out, 4, &byte, 1, &status);
    const char16_t unit = (U_SUCCESS(status) && n == 1) ? out[0] : char16_t{0xFFFD};
    toUnicode_[b] = b == 0 ? char16_t{0} : unit;
    if (b != 0 && unit != 0xFFFD && fromUnicode_[unit] == 0) {
      fromUnicode_[unit] = static_cast<std::uint8_t>(b);
    }
  }
}

Charset::~Charset() {
  if (converter_ != nullptr) ucnv_close(static_cast<UConverter*>(converter_));
}

QString Charset::Decode(const std::uint8_t* bytes, int size) const {
  int n = 0;
  while (n < size && bytes[n] != 0) ++n;
  // An empty or leading-NUL field gives a null QString, as does a conversion failure below.
  if (n == 0) return QString();
  if (singleByte_) {
    QString text(n, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (int i = 0; i < n; ++i) out[i] = toUnicode_[bytes[i]];
    return text;
  }
  std::vector<UChar> out(static_cast<std::size_t>(n) * 2 + 2);
  UErrorCode status = U_ZERO_ERROR;
  // A converter is not safe for concurrent use; tables are used from one
  // thread at a time, and the cached converter is reset before each use.
  auto* conv = static_cast<UConverter*>(converter_);
  ucnv_resetToUnicode(conv);
  const int got = ucnv_toUChars(conv, out.data(), static_cast<int32_t>(out.size()),
                                reinterpret_cast<const char*>(bytes), n, &status);
  if (U_FAILURE(status)) return QString();
  return QString(reinterpret_cast<const QChar*>(out.data()), got);
}

QByteArray Charset::EncodeWithConverter(QStringView text) const {
  auto* conv = static_cast<UConverter*>(converter_);
  ucnv_resetFromUnicode(conv);
  QByteArray out(text.size() * 4 + 4, Qt::Uninitialized);
  UErrorCode status = U_ZERO_ERROR;
  const int n = ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()),
                                reinterpret_cast<const UChar*>(text.utf16()),
                                static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return QByteArray();
  out.truncate(n);
  return out;
}

// Returns the index of the first character the page cannot hold, or -1 when all fit. Surrogates
// never fit a single-byte page. A multi-byte page tests by a round trip, taking the first index
// where the decoded text differs.
qsizetype Charset::Missing(QStringView text) const {
  if (singleByte_) {
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t u = text[i].unicode();
      if (u < 0x80 && toUnicode_[u] == u) continue;
      if (QChar::isSurrogate(u) || fromUnicode_[u] == 0) return i;
    }
    return -1;
  }
  // What comes back unchanged from the code page is in it.
  const QByteArray bytes = EncodeWithConverter(text);
  const QString back = Decode(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<int>(bytes.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (i >= back.size() || back[i] != text[i]) return i;
  }
  return -1;
}

QByteArray Charset::Encode(QStringView text, int maxBytes) const {
  if (singleByte_) {
    // The limit counts input units, and each character gives one byte. For example, with maxBytes
    // 5, "ab", a surrogate pair and "cd" (6 units) give "ab?c".
    const int n = std::min<int>(static_cast<int>(text.size()), maxBytes);
    QByteArray out(n, Qt::Uninitialized);
    int j = 0;
    for (int i = 0; i < n; ++i) {
      const char16_t u = text[i].unicode();
      if (u < 0x80 && toUnicode_[u] == u) {
        out[j++] = static_cast<char>(u);
        continue;
      }
      if (QChar::isHighSurrogate(u)) {
        // One character outside the BMP: one "?" for both units.
        if (i + 1 < static_cast<int>(text.size())) ++i;
        out[j++] = '?';
        continue;
      }
      const std::uint8_t b = fromUnicode_[u];
      out[j++] = b != 0 ? static_cast<char>(b) : '?';
    }
    out.truncate(j);
    return out;
  }
  QByteArray all = EncodeWithConverter(text);
  if (all.size() <= maxBytes) return all;
  // Cut at a character boundary: add whole characters while they fit.
  QByteArray out;
  for (int i = 0; i < text.size();) {
    const int len = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
    const QByteArray piece = EncodeWithConverter(text.mid(i, len));
    if (out.size() + piece.size() > maxBytes) break;
    out += piece;
    i += len;
  }
  return out;
}

}  // namespace tables::engine
