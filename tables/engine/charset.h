// The character set of a table's text: bytes of its code page to and from
// QString, through ICU converters.
//
// Single-byte code pages are turned into two lookup tables once, built from
// the ICU converter, so that decoding and encoding a field costs no converter
// call. Multi-byte code pages (936) go through the converter each time.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tables::engine {

class Charset {
 public:
  // The character set of code page `codePage`; tables without a code page
  // field (version 3 and 4) or with 0 get theirs from the sort-order byte.
  // Returns null when ICU has no converter for it.
  static std::shared_ptr<const Charset> For(unsigned codePage, std::uint8_t sortOrder);
  // The ICU converter name used for a code page, or empty.
  static QString ConverterName(unsigned codePage, std::uint8_t sortOrder);

  ~Charset();
  Charset(const Charset&) = delete;
  Charset& operator=(const Charset&) = delete;

  // Text of `size` bytes, ending at the first NUL byte.
  QString Decode(const std::uint8_t* bytes, int size) const;
  // The bytes of `text`, cut (at a character boundary) to at most `maxBytes`.
  // Characters the code page lacks become "?".
  QByteArray Encode(QStringView text, int maxBytes) const;
  // The index in `text` of the first character the code page lacks, or -1.
  qsizetype Missing(QStringView text) const;
  // Whether every character is one byte.
  bool SingleByte() const { return singleByte_; }

 private:
  explicit Charset(void* converter);
  QByteArray EncodeWithConverter(QStringView text) const;

  void* converter_ = nullptr;  // UConverter, multi-byte code pages only
  bool singleByte_ = false;
  std::array<char16_t, 256> toUnicode_{};
  std::vector<std::uint8_t> fromUnicode_;  // 65536 entries, 0 = unmapped
};

}  // namespace tables::engine
