/*
 * Tests TPicture and the JPEG reader. The error kinds must produce their message texts, and a JPEG
 * must give its size at load and real pixels through Image(). The decoder must reduce colours when
 * asked, every failed load must leave the previous picture in place, and a header claiming an
 * oversized frame must be refused. Files are written into a temporary layout and loaded by bare
 * name; a missing file is reported under C:\.
 */
#include "app/picture.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include "app/jpeg_decoder.h"
#include "app/picture_errors.h"
#include "platform/exceptions.h"
#include "tests/app/window/fixtures.h"
#include "tests/support/temp_layout.h"

namespace {

TEST(PictureFailures, TextsOfEachKind) {
  // The numeric error code is written into the message after "#".
  EXPECT_EQ(app::EJPEG(42).Message(), QStringLiteral("JPEG error #42"));
  EXPECT_EQ(app::EInvalidGraphic::UnknownExtension(QStringLiteral("gif")).Message(),
            QStringLiteral("Unknown picture file extension (.gif)"));
}

TEST(Picture, JpegHeaderAtLoadPixelsAtFirstDraw) {
  testsupport::TempLayout layout;
  layout.WriteFile("LOGO.JPG", fixtures::LogoJpeg());
  app::TPicture picture;
  // The file was written as LOGO.JPG, so this load only succeeds if the lookup ignores letter
  // case.
  picture.LoadFromFile(QStringLiteral("Logo.jpg"));  // found under another letter case
  EXPECT_EQ(picture.Width(), 497);
  EXPECT_EQ(picture.Height(), 89);
  const QImage& image = picture.Image();
  EXPECT_EQ(image.size(), QSize(497, 89));
  // Two sample points must differ, so an image that is blank or filled with one colour fails.
  EXPECT_NE(image.pixel(2, 2), image.pixel(300, 40)) << "the logo is not one colour";
}

TEST(Picture, QuantisedFor8BitDisplays) {
  // With quantize set, the result is an 8-bit indexed image with between 17 and 236 palette
  // entries.
  const QImage image = app::DecodeJpeg(fixtures::LogoJpeg(), /*quantize=*/true);
  EXPECT_EQ(image.format(), QImage::Format_Indexed8);
  EXPECT_LE(image.colorCount(), 236);
  EXPECT_GT(image.colorCount(), 16);
}

TEST(Picture, FailuresKeepTheOldPicture) {
  testsupport::TempLayout layout;
  layout.WriteFile("good.jpg", fixtures::LogoJpeg());
  layout.WriteFile("bad.jpeg", fixtures::DamagedJpeg());
  layout.WriteFile("empty.jpg", QByteArray());
  // Starts with the BMP signature "BM" but is not a valid bitmap, so the BMP reader itself must
  // refuse it.
  layout.WriteFile("bad.bmp", "BMnot really");
  layout.WriteFile("logo.gif", "GIF89a");
  QImage bmp(4, 3, QImage::Format_RGB32);
  bmp.fill(Qt::red);
  QByteArray bmpBytes;
  QBuffer buffer(&bmpBytes);
  buffer.open(QIODevice::WriteOnly);
  bmp.save(&buffer, "BMP");
  // A real 4x3 bitmap saved with an uppercase extension and later loaded as small.bmp, so both the
  // name lookup and the extension check must ignore case.
  layout.WriteFile("small.BMP", bmpBytes);

  const struct {
    const char* name;
    const char* message;  // prefix of the failure text
  } cases[] = {
      {"bad.jpeg", "JPEG error #"},
      {"empty.jpg", "JPEG error #"},
      {"bad.bmp", "Bitmap image is not valid"},
      {"logo.gif", "Unknown picture file extension (.gif)"},
      {"missing.jpg", "Cannot open file \"C:\\missing.jpg\". The file cannot be found"},
      {"noext", "Unknown picture file extension (.)"},
  };
  app::TPicture picture;
  // A good picture is loaded first so that each failing case can show the 497-pixel width
  // surviving.
  picture.LoadFromFile(QStringLiteral("good.jpg"));
  for (const auto& c : cases) {
    try {
      picture.LoadFromFile(QString::fromUtf8(c.name));
      // ADD_FAILURE lets the loop go on to the remaining cases.
      ADD_FAILURE() << c.name << " loaded";
    } catch (const platform::Exception& e) {
      // Only the start of the message is compared, since the JPEG error number and the tail of the
      // missing-file text may vary.
      EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.message)))
          << c.name << ": " << e.Message().toStdString();
    }
    EXPECT_EQ(picture.Width(), 497) << c.name;
  }
  picture.LoadFromFile(QStringLiteral("small.bmp"));
  EXPECT_EQ(picture.Image().size(), QSize(4, 3));
}

TEST(Picture, OversizedImagesAreRefusedBeforeDecoding) {
  // A frame header claiming 65000 x 65000 pixels in a few hundred bytes.
  QByteArray bytes = fixtures::LogoJpeg();
  // The SOF0 marker's position; the length follows at +2 and +3, the precision at +4, the height
  // at +5 and +6, and the width at +7 and +8.
  const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
  // SOF0: length(2) precision(1) height(2) width(2)
  bytes[sof + 5] = char(0xFD);
  bytes[sof + 6] = char(0xE8);
  bytes[sof + 7] = char(0xFD);
  // Height and width both become 0xFDE8 big-endian, which is 65000.
  bytes[sof + 8] = char(0xE8);
  try {
    // Only the header is read, so the refusal must come from the claimed size and not from a
    // failed pixel decode.
    app::ReadJpegHeader(bytes);
    ADD_FAILURE() << "accepted";
  } catch (const app::EJPEG& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("JPEG error #")));
  }
}

}  // namespace
