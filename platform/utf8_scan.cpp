#include "platform/utf8_scan.h"

namespace platform {

void Utf8Scan::Feed(QByteArrayView bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end && !invalid_) {
    const unsigned char b = *p++;
    if (pending_ > 0) {
      if (b < lower_ || b > upper_) {
        invalid_ = true;
        break;
      }
      --pending_;
      lower_ = 0x80;
      upper_ = 0xBF;
      continue;
    }
    if (b < 0x80) continue;
    multiByte_ = true;
    // The lead byte fixes the length and the range of the first
    // continuation byte (which rules out overlong forms, surrogates and
    // values above U+10FFFF).
    if (b >= 0xC2 && b <= 0xDF) {
      pending_ = 1;
    } else if (b == 0xE0) {
      pending_ = 2;
      lower_ = 0xA0;
    } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
      pending_ = 2;
    } else if (b == 0xED) {
      pending_ = 2;
      upper_ = 0x9F;
    } else if (b == 0xF0) {
      pending_ = 3;
      lower_ = 0x90;
    } else if (b >= 0xF1 && b <= 0xF3) {
      pending_ = 3;
    } else if (b == 0xF4) {
      pending_ = 3;
      upper_ = 0x8F;
    } else {
      invalid_ = true;
    }
  }
}

bool IsUtf8WithoutMark(QByteArrayView bytes) {
  Utf8Scan scan;
  scan.Feed(bytes);
  return scan.IsUtf8();
}

}  // namespace platform
