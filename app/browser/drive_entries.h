// The entries of the drive list: one per drive that has a root directory, in
// drive-letter order.
//
//   removable  "a:"                  the medium is never accessed
//   fixed      "c: [label]"          label in the letters' case
//   remote     "n: \\server\share"   the remote name, else as fixed
//   CD-ROM     "d: [label]"
//   RAM disk   "r: [label]"
// Labels are read with the system's critical-error prompts switched off; a
// label that cannot be read counts as empty ("c: []").
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "app/browser/glyphs.h"
#include "platform/environment.h"

namespace browser {

enum class TextCase { kLowerCase, kUpperCase };

struct DriveEntry {
  QString text;
  std::optional<Glyph> glyph;
};

// The drives of `layout`.
std::vector<DriveEntry> BuildDriveEntries(const platform::DriveLayout& layout, TextCase textCase);

}  // namespace browser
