// The program's entry point: the application object does the start-up.
#include <QApplication>
#include <string>
#include <vector>

#include "app/ui/verlunrz_b.h"
#include "platform/ui/qtplatform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("VerlunRZ");
  // Closing the main window ends the program, whatever other windows are open.
  app.setQuitOnLastWindowClosed(false);
  vz::InstallQtPlatform();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!theApp.InitInstance(arguments)) return 0;
  const int rc = app.exec();
  theApp.DeleteMainFrame();
  return rc;
}
