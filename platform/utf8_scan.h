// Telling UTF-8 text from text in the ANSI code page when a file carries no
// byte-order mark.
//
// Text editors on Linux save UTF-8 without a mark. Such a file is taken as
// UTF-8 when all its bytes form valid UTF-8 and at least one character takes
// more than one byte; every other file is in the ANSI code page. A 1252 file
// with Swedish letters is never valid UTF-8 (a letter such as "å", E5, would
// have to be followed by two continuation bytes), so it keeps its reading.
// Validity is strict: no overlong forms, no surrogates, nothing above
// U+10FFFF, no sequence cut off at the end.
#pragma once

#include <QByteArrayView>

namespace platform {

// Fed the bytes of a file in pieces of any size, in order.
class Utf8Scan {
 public:
  void Feed(QByteArrayView bytes);
  // Whether everything fed so far is UTF-8 text by the rule above.
  bool IsUtf8() const { return !invalid_ && pending_ == 0 && multiByte_; }

 private:
  int pending_ = 0;  // continuation bytes still expected
  unsigned char lower_ = 0x80;  // range of the next continuation byte
  unsigned char upper_ = 0xBF;
  bool invalid_ = false;
  bool multiByte_ = false;
};

// The same for a whole text at once.
bool IsUtf8WithoutMark(QByteArrayView bytes);

}  // namespace platform
