#include "packaging/appicon.h"

#include <QSize>
#include <QString>

// The resource lives in a static library: nothing would pull its
// registration into the program unless it is named here.
static void InitResource() { Q_INIT_RESOURCE(appicon); }

namespace appicon {

QIcon ProgramIcon() {
  InitResource();
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/install-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace appicon
