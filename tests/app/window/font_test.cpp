#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include "app/truetype_metrics.h"

namespace {

void Put16(QByteArray& b, int at, int v) {
  b[at] = char(v >> 8);
  b[at + 1] = char(v & 0xFF);
}
void Put32(QByteArray& b, int at, unsigned v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
}
unsigned Get32(const QByteArray& b, int at) {
  unsigned v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | std::uint8_t(b[at + i]);
  return v;
}

// A font skeleton: a table directory with "EBLC" and "OS/2" (78 bytes).
QByteArray Skeleton(int fsSelection) {
  QByteArray font(12 + 2 * 16 + 8 + 80, '\0');
  Put16(font, 4, 2);
  font.replace(12, 4, "EBLC");
  Put32(font, 12 + 8, 44);
  Put32(font, 12 + 12, 8);
  font.replace(28, 4, "OS/2");
  Put32(font, 28 + 8, 52);
  Put32(font, 28 + 12, 78);
  Put16(font, 52 + 62, fsSelection);
  return font;
}

TEST(TrueTypeMetrics, ClearsTypoMetricsAndHidesBitmapStrikes) {
  const QByteArray patched = app::WithWindowsLineMetrics(Skeleton(0xC0));
  EXPECT_EQ(std::uint8_t(patched[52 + 63]), 0x40) << "only USE_TYPO_METRICS is cleared";
  EXPECT_EQ(patched.mid(12, 4), QByteArray("xBLC"));
  // Checksum: the sum of the table's big-endian words, the last one padded.
  unsigned sum = 0;
  QByteArray table = patched.mid(52, 78) + QByteArray(2, '\0');
  for (int i = 0; i < 80; i += 4) sum += Get32(table, i);
  EXPECT_EQ(Get32(patched, 28 + 4), sum);

  const QByteArray notAFont("plain text, not a font");
  EXPECT_EQ(app::WithWindowsLineMetrics(notAFont), notAFont);
  QByteArray truncated = Skeleton(0xC0);
  Put32(truncated, 28 + 12, 4000);  // the OS/2 table runs past the end
  EXPECT_EQ(std::uint8_t(app::WithWindowsLineMetrics(truncated)[52 + 63]), 0xC0);
}

TEST(TrueTypeMetrics, WindowFontHasTheDesignedLineHeight) {
  // The window was designed for Tahoma 8 points with text 13 pixels high.
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  if (!QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
    GTEST_SKIP() << "no Tahoma-compatible font installed";
  }
  EXPECT_EQ(QFontMetrics(font).height(), 13);
}

}  // namespace
