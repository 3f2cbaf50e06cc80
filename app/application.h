// The application object: the one place where failures that end a handler
// are caught and shown, the window font's set-up, and the dialog "Enter
// password" as the engine's password prompt.
#pragma once

#include <QApplication>

namespace app {

class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);

  // Dispatches every event; a failure escaping a handler goes to the failure
  // display and the loop goes on. Exceptions never cross the event loop.
  bool notify(QObject* receiver, QEvent* event) override;
};

// Makes the window font "Tahoma" available: when no installed font has that
// name, the Tahoma-compatible file of the Windows-compatible layer's fonts is
// registered with the application, with the line metrics the window was
// designed for (see truetype_metrics.h). Returns the family name to use.
QString EnsureTahoma();

}  // namespace app
