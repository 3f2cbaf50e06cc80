/*
 * Builds the drive list's entries by walking the 26 low bits of the layout's logical-drive mask,
 * from a upwards. For each present drive it chooses the text and glyph by the drive's type.
 * Bracketed labels come from reading the volume information under a scoped error mode for critical
 * errors. Any read failure gives an empty label.
 */
#include "app/browser/drive_entries.h"

#include "platform/drives.h"
#include "platform/environment.h"

namespace browser {

namespace {

QString InCase(const QString& text, TextCase textCase) {
  return textCase == TextCase::kLowerCase ? text.toLower() : text.toUpper();
}

QString BracketedLabel(const platform::DriveLayout& layout, QChar letter, TextCase textCase) {
  platform::VolumeInfo info;
  {
    // The error mode is held only within this block, around the read.
    platform::ScopedErrorMode quiet(platform::kSemFailCriticalErrors);
    const QString root = QString(letter) + QStringLiteral(":\\");
    // A failed read leaves an empty label, shown as "[]".
    if (platform::GetVolumeInformation(layout, root, &info) != platform::kOk) info.label.clear();
  }
  return QStringLiteral("[%1]").arg(InCase(info.label, textCase));
}

}  // namespace

std::vector<DriveEntry> BuildDriveEntries(const platform::DriveLayout& layout, TextCase textCase) {
  std::vector<DriveEntry> entries;
  const std::uint32_t mask = platform::GetLogicalDrives(layout);
  for (int bit = 0; bit < 26; ++bit) {
    // Bit 0 is a, bit 1 is b, and so on; a clear bit means the drive is absent.
    if ((mask & (1u << bit)) == 0) continue;
    const QChar lower(static_cast<char16_t>(u'a' + bit));
    const QChar letter = textCase == TextCase::kLowerCase ? lower : lower.toUpper();
    const QString prefix = QString(letter) + u':';
    switch (platform::GetDriveType(layout, letter)) {
      case platform::kDriveRemovable:
        // Removable drives get no label read, so their medium is not touched.
        entries.push_back({prefix, Glyph::kFloppy});
        break;
      case platform::kDriveFixed:
        entries.push_back({prefix + u' ' + BracketedLabel(layout, letter, textCase), Glyph::kHard});
        break;
      case platform::kDriveRemote: {
        QString remote;
        // The remote name is requested with the upper-case letter whatever the text case. When it
        // cannot be read, the entry falls back to the bracketed label.
        if (platform::GetRemoteName(layout, lower.toUpper(), &remote) == platform::kOk) {
          remote = InCase(remote, textCase);
        } else {
          remote = BracketedLabel(layout, letter, textCase);
        }
        entries.push_back({prefix + u' ' + remote, Glyph::kNetwork});
        break;
      }
      case platform::kDriveCdRom:
        entries.push_back({prefix + u' ' + BracketedLabel(layout, letter, textCase), Glyph::kCdRom});
        break;
      case platform::kDriveRamDisk:
        entries.push_back({prefix + u' ' + BracketedLabel(layout, letter, textCase), Glyph::kRam});
        break;
      default:
        break;  // type not determined, or no root directory
    }
  }
  return entries;
}

}  // namespace browser
