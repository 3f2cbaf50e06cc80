#include "app/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "app/picture_errors.h"

namespace app {

namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// libjpeg's error interface is C: a fatal error must leave the library by a
// long jump, as no exception may cross its frames.
[[noreturn]] void OnFatalError(j_common_ptr cinfo) {
  std::longjmp(  // NOLINT(cert-err52-cpp)
      reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void OnMessage(j_common_ptr, int) {}  // warnings and trace messages are ignored

// The decompressor and its error manager, released on every way out.
struct Decompressor {
  jpeg_decompress_struct cinfo{};
  ErrorManager errors{};

  Decompressor() {
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnFatalError;
    errors.base.emit_message = OnMessage;
  }
  ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  [[noreturn]] void Fail() const { throw EJPEG(errors.base.msg_code); }
};

// Starts decompression and reads the header. Only C calls between setjmp and
// a possible longjmp, so no destructor is ever skipped.
bool StartAndReadHeader(Decompressor& d, const QByteArray& data) {
  if (setjmp(d.errors.jump) != 0) return false;  // NOLINT(cert-err52-cpp)
  jpeg_create_decompress(&d.cinfo);
  jpeg_mem_src(&d.cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
               static_cast<unsigned long>(data.size()));
  jpeg_read_header(&d.cinfo, TRUE);
  return true;
}

void CheckSize(Decompressor& d) {
  const long long pixels =
      static_cast<long long>(d.cinfo.image_width) * static_cast<long long>(d.cinfo.image_height);
  if (pixels > kMaxJpegPixels) throw EJPEG(JERR_IMAGE_TOO_BIG);
}

bool DecodeInto(Decompressor& d, QImage* image, bool quantize) {
  if (setjmp(d.errors.jump) != 0) return false;  // NOLINT(cert-err52-cpp)
  jpeg_start_decompress(&d.cinfo);
  if (quantize) {
    image->setColorCount(d.cinfo.actual_number_of_colors);
    for (int i = 0; i < d.cinfo.actual_number_of_colors; ++i) {
      const bool gray = d.cinfo.out_color_components == 1;
      const int r = d.cinfo.colormap[0][i];
      const int g = gray ? r : d.cinfo.colormap[1][i];
      const int b = gray ? r : d.cinfo.colormap[2][i];
      image->setColor(i, qRgb(r, g, b));
    }
  }
  while (d.cinfo.output_scanline < d.cinfo.output_height) {
    JSAMPROW row = image->scanLine(static_cast<int>(d.cinfo.output_scanline));
    jpeg_read_scanlines(&d.cinfo, &row, 1);
  }
  jpeg_finish_decompress(&d.cinfo);
  return true;
}

}  // namespace

JpegHeader ReadJpegHeader(const QByteArray& data) {
  Decompressor d;
  if (!StartAndReadHeader(d, data)) d.Fail();
  CheckSize(d);
  return JpegHeader{static_cast<int>(d.cinfo.image_width), static_cast<int>(d.cinfo.image_height)};
}

QImage DecodeJpeg(const QByteArray& data, bool quantize) {
  Decompressor d;
  if (!StartAndReadHeader(d, data)) d.Fail();
  CheckSize(d);
  const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
  d.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  d.cinfo.do_block_smoothing = TRUE;
  d.cinfo.scale_num = 1;
  d.cinfo.scale_denom = 1;
  if (quantize && !cmyk) {
    d.cinfo.quantize_colors = TRUE;
    d.cinfo.desired_number_of_colors = 236;
  }
  const bool indexed = quantize && !cmyk;
  QImage image(static_cast<int>(d.cinfo.image_width), static_cast<int>(d.cinfo.image_height),
               indexed ? QImage::Format_Indexed8
                       : (cmyk ? QImage::Format_RGB32 : QImage::Format_RGB888));
  if (image.isNull()) throw EJPEG(JERR_OUT_OF_MEMORY);
  if (!DecodeInto(d, &image, indexed)) d.Fail();
  if (cmyk) {
    // Four bytes C, M, Y, K per pixel, inverted as Adobe writes them.
    for (int y = 0; y < image.height(); ++y) {
      uchar* bytes = image.scanLine(y);
      auto* pixels = reinterpret_cast<QRgb*>(bytes);
      for (int x = 0; x < image.width(); ++x) {
        const int c = bytes[4 * x], m = bytes[4 * x + 1], ye = bytes[4 * x + 2], k = bytes[4 * x + 3];
        pixels[x] = qRgb(c * k / 255, m * k / 255, ye * k / 255);
      }
    }
  }
  return image;
}

}  // namespace app
