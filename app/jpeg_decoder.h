// JPEG decoding through libjpeg (6b interface), from bytes in memory.
//
// A fatal decoder error becomes EJPEG with the decoder's message number;
// warnings (a truncated scan, extraneous bytes) are ignored, as a damaged
// but readable logo is better than none.
#pragma once

#include <QByteArray>
#include <QImage>

namespace app {

struct JpegHeader {
  int width = 0;
  int height = 0;
};

// Images larger than this many pixels are refused, so that a small damaged
// file cannot ask for gigabytes of memory.
inline constexpr long long kMaxJpegPixels = 64LL * 1024 * 1024;

JpegHeader ReadJpegHeader(const QByteArray& data);

// Full-size decoding with block smoothing. With `quantize`, the colours are
// reduced to 236 (for displays of 8 bits or less) and the image is indexed.
QImage DecodeJpeg(const QByteArray& data, bool quantize);

}  // namespace app
