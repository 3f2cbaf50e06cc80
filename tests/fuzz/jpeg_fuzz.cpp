// The logo's JPEG decoding as the picture does it: the header first (which
// refuses images above app::kMaxJpegPixels), then the full decode, plain or
// quantised to 236 colours as chosen by the last input byte. A failure must
// be EJPEG; the image must have the size the header announced.
#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/jpeg_decoder.h"
#include "app/picture_errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const bool quantize = size > 0 && (data[size - 1] & 1) != 0;
  try {
    const app::JpegHeader header = app::ReadJpegHeader(bytes);
    if (static_cast<long long>(header.width) * header.height > app::kMaxJpegPixels) std::abort();
    const QImage image = app::DecodeJpeg(bytes, quantize);
    if (image.width() != header.width || image.height() != header.height) std::abort();
  } catch (const app::EJPEG&) {
  }
  return 0;
}
