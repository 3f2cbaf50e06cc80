// Program entry of Install: no arguments are read. The window is created
// from its definition, its creation handler runs, and the message loop runs
// until the window is closed.
#include "app/InstallU.h"
#include "app/application.h"

int main(int argc, char** argv) {
  app::TApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(true);
  app::TForm2 form2;
  form2.show();
  // A newly shown main window is the active one, as on the desktop the
  // program was written for; its first focus starts the activation routine.
  form2.activateWindow();
  return application.exec();
}
