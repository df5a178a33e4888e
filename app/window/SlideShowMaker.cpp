// Program start of the desktop window: the application title, the three
// windows in the order main window, delay dialog, building window, and the
// message loop until the main window closes.
#include <QApplication>
#include <QIcon>

#include "app/window/Main.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("slideshow-maker"));
  QApplication::setApplicationDisplayName(QStringLiteral("Pelmora SlideShow Maker"));
  QApplication::setApplicationVersion(QStringLiteral(SLIDESHOW_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("slideshow-maker"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/slideshow-maker.png")));

  DesktopDialogs dialogs;
  SlideShowWindows windows(dialogs);
  windows.FormMain->show();
  return application.exec();
}
