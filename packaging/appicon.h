// The program's icon (the window icon), built into the program from the
// same PNGs that the desktop's icon theme gets on installation.
#pragma once

#include <QIcon>

namespace appicon {

// Every rendered size of the icon, 16 to 256 pixels.
QIcon ProgramIcon();

}  // namespace appicon
