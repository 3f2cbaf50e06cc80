// An over-long key text line cut down to what its split needs, fed in
// pieces, so that a line of any length costs a few hundred bytes.
//
// The split (key_line.h) reads two number fields and the first 20
// characters of Vara. What is kept of each part:
// - a number field of up to kShownBytes bytes: all of it;
// - a longer number field that may still be a valid number: its value's
//   text without the blanks and zeros in front that do not count (one blank
//   and at most two zeros stay, so that "00x1" stays invalid and "0x1"
//   valid), which converts exactly as the whole field would;
// - a longer field that cannot be a valid number: its first kShownBytes
//   bytes and "...", which fails the conversion and names the field as far
//   as the failure shows it;
// - Vara: its first kVaraBytes bytes, never ending inside a multi-byte
//   UTF-8 character (20 characters take at most 80 bytes in any encoding
//   the reader decodes);
// - the commas: as many as the line had, up to two.
// SplitKeyLine of the result therefore stores the same record as for the
// whole line, or fails on the same field.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace tables::keytable {

class LongLine {
 public:
  static constexpr qsizetype kShownBytes = 64;
  static constexpr qsizetype kVaraBytes = 80;

  void Reset();
  void Feed(QByteArrayView bytes);
  // The line cut down; valid until the next Reset or Feed.
  QByteArrayView Finish();

 private:
  class NumberField {
   public:
    void Reset();
    void Feed(QByteArrayView bytes);
    // The field as it goes into the cut-down line.
    QByteArray Result() const;

   private:
    void FeedCompact(char c);

    enum class Stage { kBlanks, kSign, kPrefix, kZeros, kRest };
    QByteArray shown_;     // the first kShownBytes bytes
    std::uint64_t length_ = 0;
    QByteArray compact_;   // the value's text (see above)
    Stage stage_ = Stage::kBlanks;
    bool blankKept_ = false;
    bool hex_ = false;
    int zeros_ = 0;        // leading zeros seen, counted up to 2
    qsizetype rest_ = 0;   // bytes after the leading zeros
    bool hopeless_ = false;  // too many significant digits to be valid
  };

  int field_ = 0;  // 0 and 1: the number fields; 2: Vara
  NumberField numbers_[2];
  QByteArray vara_;
  QByteArray line_;
};

}  // namespace tables::keytable
