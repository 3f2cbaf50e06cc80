/*
 * Sets up the application: the window font, the engine's password prompt, and an event dispatch
 * that catches any exception escaping a handler and shows it, so none crosses the event loop.
 */
#include "app/application.h"

#include <QFont>
#include <QFontDatabase>

#include "app/messages/failure_display.h"
#include "app/password_dialog.h"
#include "app/truetype_metrics.h"
#include "platform/files.h"
#include "tables/engine/session.h"

namespace app {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  QFont font(EnsureTahoma());
  font.setPixelSize(11);
  setFont(font);
  tables::engine::Session::Get().SetPasswordPrompt(&AskPassword);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    messages::ShowFailure(std::current_exception());
    // False reports the event as unhandled; the loop goes on.
    return false;
  }
}

QString EnsureTahoma() {
  QString tahoma = QStringLiteral("Tahoma");
  if (QFontDatabase::families().contains(tahoma, Qt::CaseInsensitive)) return tahoma;
  for (const char* path : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/fonts/truetype/wine/tahoma.ttf"}) {
    QByteArray bytes;
    if (platform::ReadHostFileBytes(path, &bytes) != platform::kOk) continue;
    // The font is registered from memory with its line metrics rewritten; when the font database
    // rejects it (an id below zero), the next path is tried.
    const int id = QFontDatabase::addApplicationFontFromData(WithWindowsLineMetrics(bytes));
    if (id < 0) continue;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (!families.isEmpty()) return families.front();
  }
  return tahoma;  // the font system's nearest match
}

}  // namespace app
